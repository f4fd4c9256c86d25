/*
 * Seeds a hand-written practice into a fresh TestDatabase and offers helpers that each insert one
 * patient, referral, procedure or batch and return the new row's id. SetUp builds t and then fills
 * Param, Pracov, Lekari and VykUziv; derived SetUp methods call it first and return on IsSkipped
 * before using the helpers. addReferral copies the patient's id and RC from Pacienti and
 * addProcedure copies patient and insurer from Zadanky, so each row must be added after the one it
 * refers to. Each helper reports a failed insert through a non-fatal expectation and then returns
 * 0.
 */
#include "StatisticsFixture.h"

namespace velmora::reports::test {

void StatisticsFixture::SetUp()
{
    // If this check ends SetUp, t is never emplaced.
    VELMORA_REQUIRE_ENGINE();
    t.emplace();
    // Param gives facility 11111111 a staff count of 2.00; staff 03 belongs to 33333333, which has
    // no Param row. VykUziv gives each code its minutes, the coefficients KfC and KfJ and its
    // Vykaz group: 21221 has 3 and 2, 21415 has 1 and 3, and 21999 is under 999, not the
    // facility's 902.
    const char* rows[] = {
        "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, PocetPrac) values "
        "('Rehabilitace Lipová', '11111111', '11111112', '902', 2.00)",
        "insert into Pracov (Kod, Prijmeni, Jmeno, ICZ, UzP) values ('01', 'SVOBODOVÁ', 'Eva', '11111111', "
        "'A'), "
        "('02', 'DVOŘÁK', 'Petr', '11111111', 'U'), ('03', 'NOVÁ', 'Ida', '33333333', 'U')",
        "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Platnost) values ('12345678', 'MUDr.', 'NOVÁK', "
        "'Jan', 0)",
        "insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ, Vykaz) values "
        "('21111', '902', 30, 100, 1, 1, 'LTV'), ('21113', '902', 45, 100, 1, 1, 'KR '), "
        "('21221', '902', 20, 100, 3, 2, 'FT '), ('21415', '902', 10, 100, 1, 3, '   '), "
        "('21999', '999', 60, 100, 1, 1, 'LTV'), ('21115', '902', 30, 100, 1, 1, 'LTV'), "
        "('21315', '902', 30, 100, 1, 1, 'LTV')",
    };
    // The statements run in this order; run reports a failure with the statement text.
    for (const char* sql : rows)
        run(QString::fromUtf8(sql));
}

void StatisticsFixture::run(const QString& sql, const SqlParams& params)
{
    // ASSERT_TRUE here returns from run only, so the caller goes on after a failed statement.
    const auto r = db().exec(sql, params);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.message().toStdString();
}

int StatisticsFixture::addPatient(const QString& rc, const QString& type)
{
    // returning IDPacienta lets scalar give the generated id from the insert itself; names and
    // insurer 111 are fixed, only rc and the insurance type vary.
    const auto id =
        db().scalar(QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, TypPoj) values "
                                   "(:rc, 'TESTOVÁ', 'Jana', '111', :typ) returning IDPacienta"),
                    {{QStringLiteral(":rc"), rc}, {QStringLiteral(":typ"), type}});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    // valueOr(0) yields 0 for a failed insert after the expectation has recorded the failure.
    return id.valueOr(0).toInt();
}

int StatisticsFixture::addReferral(int patient, const QString& diagnosis, const QDate& date, bool fresh,
                                   bool closed, const QString& staff, const QString& insurer)
{
    // The referral takes id and RC from the patient selected by :pac; the referring doctor is
    // always 12345678, the one inserted in SetUp.
    const auto id = db().scalar(
        QStringLiteral(
            "insert into Zadanky (PKPacienta, RC, Novy, KodZP, LekarICZ, DatumZad, DiagZakl, KodPrac, "
            "Uzavrena) select IDPacienta, RC, :novy, :zp, '12345678', :datum, :diag, :prac, :uz "
            "from Pacienti where IDPacienta=:pac returning IDZadanky"),
        {{QStringLiteral(":pac"), patient},
         {QStringLiteral(":novy"), fresh ? 1 : 0},
         {QStringLiteral(":zp"), insurer},
         {QStringLiteral(":datum"), date},
         {QStringLiteral(":diag"), diagnosis},
         {QStringLiteral(":prac"), staff},
         {QStringLiteral(":uz"), closed ? 1 : 0}});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    return id.valueOr(0).toInt();
}

int StatisticsFixture::addProcedure(int referral, const QString& code, const QDateTime& when, int count,
                                    int minutes, int points, const QString& staff)
{
    // The procedure takes patient and insurer from its referral and starts outside any batch
    // (PKDavky 0, Davka 000000) with order 001, which putIntoBatch later overwrites.
    const auto id = db().scalar(
        QStringLiteral(
            "insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, "
            "RHPrac, PKDavky, PorD, Davka, Doklad) select PKPacienta, IDZadanky, KodZP, '001', :datum, "
            ":vykon, "
            ":pocet, :min, :body, :prac, 0, 0, '000000', '0000000' from Zadanky where IDZadanky=:zad "
            "returning IDVykonu"),
        {{QStringLiteral(":zad"), referral},
         {QStringLiteral(":datum"), when},
         {QStringLiteral(":vykon"), code},
         {QStringLiteral(":pocet"), count},
         {QStringLiteral(":min"), minutes},
         {QStringLiteral(":body"), points},
         {QStringLiteral(":prac"), staff}});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    return id.valueOr(0).toInt();
}

int StatisticsFixture::addBatch(const QDate& date)
{
    // Every batch gets the same facility, number 000001 and insurer 111; only the date varies, so
    // batches differ by id alone.
    const auto id =
        db().scalar(QStringLiteral("insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum) values "
                                   "('11111111', '000001', '111', '1', '1', :datum) returning IDDavky"),
                    {{QStringLiteral(":datum"), date}});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    return id.valueOr(0).toInt();
}

void StatisticsFixture::putIntoBatch(int procedure, int batch)
{
    // Links the procedure to the batch id and gives it the number 000001 and position 1, matching
    // what addBatch always writes.
    run(QStringLiteral("update Vykony set PKDavky=:b, Davka='000001', PorD=1 where IDVykonu=:v"),
        {{QStringLiteral(":b"), batch}, {QStringLiteral(":v"), procedure}});
}

} // namespace velmora::reports::test
