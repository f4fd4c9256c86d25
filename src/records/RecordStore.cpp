#include "records/RecordStore.h"

#include <QSqlRecord>

namespace velmora::records {

namespace {

QString text(const QSqlQuery& q, const char* column)
{
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

QVariant dateTimeOrNull(const QDateTime& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDateTime));
}

} // namespace

Result<Patient> loadPatient(Database& db, int id)
{
    auto q = db.query(
        QStringLiteral("select IDPacienta, RC, DatNar, KodZP, TypPoj from Pacienti where IDPacienta=:id"),
        {{QStringLiteral(":id"), id}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Patient>::failure(QStringLiteral("Pacient nebyl nalezen."));
    Patient p;
    p.id = q->value(0).toInt();
    p.rc = text(*q, "RC");
    p.datNar = dateOf(q->value(2));
    p.kodZP = text(*q, "KodZP");
    p.typPoj = text(*q, "TypPoj");
    return p;
}

Result<Referral> loadReferral(Database& db, int id)
{
    auto q = db.query(
        QStringLiteral("select IDZadanky, PKPacienta, RC, Novy, KodZP, LekarICZ, GarantICZ, DatumZad, "
                       "DiagZakl, Diag1, Diag2, Diag3, KodPrac, ZacatekReh, PristiReh, KontrolaDL, "
                       "KonecReh, UzavDne, Uzavrena, UzavTisk, PopisDL, DoporDL, KomentRP "
                       "from Zadanky where IDZadanky=:id"),
        {{QStringLiteral(":id"), id}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Referral>::failure(QStringLiteral("Žádanka nebyla nalezena."));
    Referral r;
    r.id = q->value(0).toInt();
    r.patientId = q->value(1).toInt();
    r.rc = text(*q, "RC");
    r.novy = q->value(3).toInt() != 0;
    r.kodZP = text(*q, "KodZP");
    r.lekarICZ = text(*q, "LekarICZ");
    r.garantICZ = text(*q, "GarantICZ");
    r.datumZad = dateOf(q->value(7));
    r.diagZakl = text(*q, "DiagZakl");
    r.diag1 = text(*q, "Diag1");
    r.diag2 = text(*q, "Diag2");
    r.diag3 = text(*q, "Diag3");
    r.kodPrac = text(*q, "KodPrac");
    r.zacatekReh = dateOf(q->value(13));
    r.pristiReh = dateTimeOf(q->value(14));
    r.kontrolaDL = dateOf(q->value(15));
    r.konecReh = dateOf(q->value(16));
    r.uzavDne = dateOf(q->value(17));
    r.uzavrena = q->value(18).toInt() != 0;
    r.uzavTisk = q->value(19).toInt() != 0;
    r.popisDL = q->value(20).toString();
    r.doporDL = q->value(21).toString();
    r.komentRP = q->value(22).toString();
    return r;
}

Result<Procedure> loadProcedure(Database& db, int id)
{
    auto q =
        db.query(QStringLiteral("select IDVykonu, PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                                "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad, Poznamka, Koment "
                                "from Vykony where IDVykonu=:id"),
                 {{QStringLiteral(":id"), id}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Procedure>::failure(QStringLiteral("Výkon nebyl nalezen."));
    Procedure p;
    p.id = q->value(0).toInt();
    p.patientId = q->value(1).toInt();
    p.referralId = q->value(2).toInt();
    p.kodZP = text(*q, "KodZP");
    p.poradi = text(*q, "Poradi");
    p.datum = dateOf(q->value(5));
    p.vykon = text(*q, "Vykon");
    p.pocet = q->value(7).toInt();
    p.jMinuty = q->value(8).toInt();
    p.jBody = q->value(9).toInt();
    p.rhPrac = text(*q, "RHPrac");
    p.pkDavky = q->value(11).toInt();
    p.porD = q->value(12).toInt();
    p.davka = text(*q, "Davka");
    p.doklad = text(*q, "Doklad");
    p.poznamka = q->value(15).toString();
    p.koment = q->value(16).toString();
    return p;
}

Status writeProcedure(Database& db, Procedure& p)
{
    SqlParams params{{QStringLiteral(":pac"), p.patientId},
                     {QStringLiteral(":zad"), p.referralId},
                     {QStringLiteral(":zp"), p.kodZP},
                     {QStringLiteral(":por"), p.poradi},
                     {QStringLiteral(":dat"), dateOrNull(p.datum)},
                     {QStringLiteral(":vyk"), p.vykon},
                     {QStringLiteral(":poc"), p.pocet},
                     {QStringLiteral(":min"), p.jMinuty},
                     {QStringLiteral(":bod"), p.jBody},
                     {QStringLiteral(":prac"), p.rhPrac},
                     {QStringLiteral(":pkd"), p.pkDavky},
                     {QStringLiteral(":pord"), p.porD},
                     {QStringLiteral(":dav"), p.davka},
                     {QStringLiteral(":dok"), p.doklad},
                     {QStringLiteral(":pozn"), p.poznamka},
                     {QStringLiteral(":kom"), p.koment}};
    if (p.id == 0) {
        // PorD and Doklad are written explicitly: a new procedure is unbilled whatever the column defaults.
        auto id = db.scalar(
            QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                           "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad, Poznamka, Koment) values "
                           "(:pac, :zad, :zp, :por, :dat, :vyk, :poc, :min, :bod, :prac, :pkd, :pord, :dav, "
                           ":dok, :pozn, :kom) returning IDVykonu"),
            params);
        if (!id)
            return id.status();
        p.id = id->toInt();
        return {};
    }
    params.insert(QStringLiteral(":id"), p.id);
    auto r = db.exec(
        QStringLiteral("update Vykony set PKPacienta=:pac, PKZadanky=:zad, KodZP=:zp, Poradi=:por, "
                       "Datum=:dat, Vykon=:vyk, Pocet=:poc, JMinuty=:min, JBody=:bod, RHPrac=:prac, "
                       "PKDavky=:pkd, PorD=:pord, Davka=:dav, Doklad=:dok, Poznamka=:pozn, Koment=:kom "
                       "where IDVykonu=:id"),
        params);
    if (!r)
        return r.status();
    if (*r == 0)
        return Status::failure(QStringLiteral("Výkon mezitím smazal jiný uživatel."));
    return {};
}

Status writeReferral(Database& db, Referral& r)
{
    SqlParams params{{QStringLiteral(":pac"), r.patientId},
                     {QStringLiteral(":rc"), r.rc},
                     {QStringLiteral(":novy"), r.novy},
                     {QStringLiteral(":zp"), r.kodZP},
                     {QStringLiteral(":lek"), r.lekarICZ},
                     {QStringLiteral(":gar"), r.garantICZ},
                     {QStringLiteral(":datz"), dateOrNull(r.datumZad)},
                     {QStringLiteral(":dz"), r.diagZakl},
                     {QStringLiteral(":d1"), r.diag1},
                     {QStringLiteral(":d2"), r.diag2},
                     {QStringLiteral(":d3"), r.diag3},
                     {QStringLiteral(":prac"), r.kodPrac},
                     {QStringLiteral(":zac"), dateOrNull(r.zacatekReh)},
                     {QStringLiteral(":pri"), dateTimeOrNull(r.pristiReh)},
                     {QStringLiteral(":kon"), dateOrNull(r.kontrolaDL)},
                     {QStringLiteral(":kreh"), dateOrNull(r.konecReh)},
                     {QStringLiteral(":uzd"), dateOrNull(r.uzavDne)},
                     {QStringLiteral(":uz"), r.uzavrena},
                     {QStringLiteral(":uzt"), r.uzavTisk},
                     {QStringLiteral(":pop"), r.popisDL},
                     {QStringLiteral(":dop"), r.doporDL},
                     {QStringLiteral(":kom"), r.komentRP}};
    if (r.id == 0) {
        auto id = db.scalar(
            QStringLiteral("insert into Zadanky (PKPacienta, RC, Novy, KodZP, LekarICZ, GarantICZ, DatumZad, "
                           "DiagZakl, Diag1, Diag2, Diag3, KodPrac, ZacatekReh, PristiReh, KontrolaDL, "
                           "KonecReh, UzavDne, Uzavrena, UzavTisk, PopisDL, DoporDL, KomentRP) values "
                           "(:pac, :rc, :novy, :zp, :lek, :gar, :datz, :dz, :d1, :d2, :d3, :prac, :zac, "
                           ":pri, :kon, :kreh, :uzd, :uz, :uzt, :pop, :dop, :kom) returning IDZadanky"),
            params);
        if (!id)
            return id.status();
        r.id = id->toInt();
        return {};
    }
    params.insert(QStringLiteral(":id"), r.id);
    auto res = db.exec(
        QStringLiteral("update Zadanky set PKPacienta=:pac, RC=:rc, Novy=:novy, KodZP=:zp, LekarICZ=:lek, "
                       "GarantICZ=:gar, DatumZad=:datz, DiagZakl=:dz, Diag1=:d1, Diag2=:d2, Diag3=:d3, "
                       "KodPrac=:prac, ZacatekReh=:zac, PristiReh=:pri, KontrolaDL=:kon, KonecReh=:kreh, "
                       "UzavDne=:uzd, Uzavrena=:uz, UzavTisk=:uzt, PopisDL=:pop, DoporDL=:dop, "
                       "KomentRP=:kom where IDZadanky=:id"),
        params);
    if (!res)
        return res.status();
    if (*res == 0)
        return Status::failure(QStringLiteral("Žádanku mezitím smazal jiný uživatel."));
    return {};
}

} // namespace velmora::records
