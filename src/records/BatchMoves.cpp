#include "records/BatchMoves.h"

#include "records/ProcedureRules.h"
#include "records/RecordStore.h"

namespace velmora::records::BatchMoves {

namespace {

Status writeJournal(Database& db, const Procedure& p, const Patient& patient, const Referral& r,
                    const QString& kdo, const QDateTime& now)
{
    auto res = db.exec(
        QStringLiteral(
            "insert into VykOpr (IDVykonu, PKPacienta, PKZadanky, RC, KodZP, TypPoj, LekarICZ, GarantICZ, "
            "DiagZakl, Diag1, Diag2, Poradi, Vykon, Datum, Pocet, JMinuty, JBody, RHPrac, PKDavky, PorD, "
            "Davka, Doklad, Zmena, Kdo) values (:id, :pac, :zad, :rc, :zp, :tp, :lek, :gar, :dz, :d1, :d2, "
            ":por, :vyk, :dat, :poc, :min, :bod, :prac, :pkd, :pord, :dav, :dok, :zmena, :kdo)"),
        {{QStringLiteral(":id"), p.id},          {QStringLiteral(":pac"), p.patientId},
         {QStringLiteral(":zad"), p.referralId}, {QStringLiteral(":rc"), patient.rc},
         {QStringLiteral(":zp"), p.kodZP},       {QStringLiteral(":tp"), patient.typPoj},
         {QStringLiteral(":lek"), r.lekarICZ},   {QStringLiteral(":gar"), r.garantICZ},
         {QStringLiteral(":dz"), r.diagZakl},    {QStringLiteral(":d1"), r.diag1},
         {QStringLiteral(":d2"), r.diag2},       {QStringLiteral(":por"), p.poradi},
         {QStringLiteral(":vyk"), p.vykon},      {QStringLiteral(":dat"), p.datum},
         {QStringLiteral(":poc"), p.pocet},      {QStringLiteral(":min"), p.jMinuty},
         {QStringLiteral(":bod"), p.jBody},      {QStringLiteral(":prac"), p.rhPrac},
         {QStringLiteral(":pkd"), p.pkDavky},    {QStringLiteral(":pord"), p.porD},
         {QStringLiteral(":dav"), p.davka},      {QStringLiteral(":dok"), p.doklad},
         {QStringLiteral(":zmena"), now},        {QStringLiteral(":kdo"), kdo}});
    return res.status();
}

// The batch columns of the row the card holds, as read, against the row as stored now.
bool sameBatchState(const Dataset& v, const Procedure& stored)
{
    const auto text = [&v](const char* column) {
        return v.storedValue(QLatin1String(column)).toString().trimmed();
    };
    return v.storedValue(QStringLiteral("PKDavky")).toInt() == stored.pkDavky &&
           v.storedValue(QStringLiteral("PorD")).toInt() == stored.porD && text("Davka") == stored.davka &&
           text("Doklad") == stored.doklad;
}

} // namespace

Buttons enabled(const Procedure& p, const QString& right)
{
    const bool user = right.trimmed() == QLatin1String("U");
    if (p.porD != 0 && p.inBatch() && !user)
        return {true, true};
    if (p.porD != 0 && right.trimmed() == QLatin1String("A"))
        return {false, true};
    return {};
}

Result<Moved> release(Kind kind, Dataset& v, const Patient& patient, const Referral& referral,
                      const QString& staff, const QDateTime& now)
{
    const bool corrective = kind == Kind::Corrective;
    Moved m;
    Database& db = v.database();
    const int id = v.value(QStringLiteral("IDVykonu")).toInt();
    Transaction t(db);
    if (!t.status().ok())
        return t.status();
    // Lock the row before reading it: the journal keeps the procedure as stored before the move, and
    // another workstation must not move or bill it in between.
    if (auto lock = db.exec(QStringLiteral("update Vykony set PorD=PorD where IDVykonu=:id"),
                            {{QStringLiteral(":id"), id}});
        !lock)
        return lock.status();
    auto stored = loadProcedure(db, id);
    if (!stored)
        return stored.status();
    if (stored->porD <= 0) {
        m.refusal =
            Check::fail(QStringLiteral("Kofliktní situace stavu položky.\nNelze pokračovat!"), {}, true);
        return m;
    }
    // The user chose the move on the batch state the card shows; when another workstation has billed or
    // moved the procedure since, the choice no longer stands. Otherwise the journal would keep the stored
    // batch while the write, changing nothing of a row shown as released, was never compared and left the
    // procedure in the batch.
    if (!sameBatchState(v, *stored)) {
        m.refusal = Check::fail(Dataset::defaultConflictMessage(), {}, true);
        return m;
    }
    if (Status j = writeJournal(db, *stored, patient, referral,
                                (corrective ? QStringLiteral("O") : QStringLiteral("B")) + staff, now);
        !j)
        return j;
    if (!v.isEditing())
        if (Status s = v.edit(); !s)
            return s;
    // The row's own write, with every check of a save; a row whose batch state changed since it was
    // read is refused there.
    Procedure moved = procedureOf(v);
    moved.davka = kNoBatch;
    moved.pkDavky = 0;
    moved.doklad = kNoDocument;
    moved.porD = corrective ? stored->porD : 0;
    Status posted = assignProcedure(v, moved, true);
    if (posted)
        posted = v.post();
    if (!posted) {
        // Nothing was written: the row stays in editing with the batch state it was read with.
        for (const QString& column : batchColumns())
            v.setValue(column, v.storedValue(column));
        m.refusal = verdictOf(v, posted);
        m.saveRefused = true;
        return m; // rolled back: no journal row without the change
    }
    if (Status c = t.commit(); !c)
        return c;
    m.done = true;
    return m;
}

Result<Moved> moveRow(Kind kind, Dataset& v, const Patient& patient, const Referral& referral,
                      const QString& staff, const QDateTime& now, const AskFn& ask, const MessageFn& tellUser)
{
    const bool corrective = kind == Kind::Corrective;
    const Question q{
        corrective ? QStringLiteral("Převod do opravné dávky !") : QStringLiteral("Převod do běžné dávky !"),
        corrective ? QStringLiteral("Výkon bude vyřazen z původní dávky.\nPo opravě bude zařazen do "
                                    "OPRAVNÉ dávky.")
                   : QStringLiteral("Výkon bude vyřazen z původní dávky.\nBude ! ZNOVU ! zařazen do "
                                    "BĚŽNÉ dávky."),
        false, true};
    if (!ask || !ask(q)) {
        Moved m;
        m.asked = false;
        return m;
    }
    auto m = release(kind, v, patient, referral, staff, now);
    if (m && m->done)
        tell(tellUser, corrective ? QStringLiteral("Výkon bude zařazen do příští opravné dávky.")
                                  : QStringLiteral("Výkon bude zařazen do příští běžné dávky."));
    return m;
}

Result<Moved> move(Database& db, Kind kind, ProcedureEntry& e, const Patient& patient,
                   const Referral& referral, const QString& staff, const QDate& today, const QDateTime& now,
                   const AskFn& ask, const MessageFn& tellUser)
{
    auto d = editProcedure(db, e.row.id);
    if (!d)
        return d.status();
    if (Status s = assignProcedure(**d, e.row, false); !s)
        return s;
    (*d)->setBeforePost(
        [&](Dataset& v) { return ProcedureRules::checkRow(v, patient, referral, today); });
    (*d)->setAfterWrite(ProcedureRules::afterWrite);
    auto m = moveRow(kind, **d, patient, referral, staff, now, ask, tellUser);
    e.row = procedureOf(**d);
    e.mode = EntryMode::Edit;
    e.storedVykon = (*d)->storedValue(QStringLiteral("Vykon")).toString().trimmed();
    e.storedPocet = (*d)->storedValue(QStringLiteral("Pocet")).toInt();
    return m;
}

} // namespace velmora::records::BatchMoves
