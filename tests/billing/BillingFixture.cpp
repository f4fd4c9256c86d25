/*
 * Builds a small hand-written practice in a fresh test database and offers helpers that insert
 * patients and procedures and read back single values. SetUp must run first. It creates the
 * database, sets two insurers' point values, and inserts two facilities, their staff and a
 * referring doctor. It then adds three patients through addPatient, which stores each patient's
 * referral id and insurer code in two maps keyed by patient id. addProcedure reads those maps, so
 * it can only link a procedure to a referral and an insurer for a patient that addPatient created.
 */
#include "BillingFixture.h"

namespace velmora::billing::test {

void Practice::SetUp()
{
    VELMORA_REQUIRE_ENGINE();
    // This creates the test database; db() dereferences t, so every helper depends on this line
    // having run.
    t.emplace();
    const char* rows[] = {
        "update ZdrPoj set HodBodu=1.05 where KodZP='111'",
        "update ZdrPoj set HodBodu=0.98 where KodZP='205'",
        "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura) values "
        "('Rehabilitace Lipová', '11111111', '11111112', '902', '000001'), "
        "('Rehabilitace Dubová', '33333333', '33333334', '902', '000001')",
        "insert into Pracov (Kod, Prijmeni, Jmeno, ICZ, UzP) values ('01', 'SVOBODOVÁ', 'Eva', '11111111', "
        "'A'), "
        "('02', 'DVOŘÁK', 'Petr', '11111111', 'U'), ('03', 'NOVÁ', 'Ida', '33333333', 'U')",
        "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Platnost) values ('12345678', 'MUDr.', 'NOVÁK', "
        "'Jan', 0)",
    };
    // ASSERT_TRUE returns from SetUp at the first failing statement, so no later rows or patients
    // are added; the message carries the SQL and the database's last error.
    for (const char* sql : rows)
        ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok()) << sql << db().lastError().text().toStdString();
    // contract shares insurer 111 with vzp and differs only in birth number and insurance type 2.
    vzp = addPatient(QStringLiteral("8001011234"), QStringLiteral("111"), QStringLiteral("1"));
    cpzp = addPatient(QStringLiteral("8502023456"), QStringLiteral("205"), QStringLiteral("1"));
    contract = addPatient(QStringLiteral("9003034567"), QStringLiteral("111"), QStringLiteral("2"));
}

int Practice::addPatient(const QString& rc, const QString& kodZP, const QString& type)
{
    const SqlParams p = {
        {QStringLiteral(":rc"), rc}, {QStringLiteral(":zp"), kodZP}, {QStringLiteral(":typ"), type}};
    const auto patient =
        db().scalar(QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, TypPoj) values "
                                   "(:rc, 'TESTOVÁ', 'Jana', :zp, :typ) returning IDPacienta"),
                    p);
    // EXPECT_TRUE is used because the function returns a value; if the insert fails, the id falls
    // back to 0 and the referral insert still runs with :pac bound to 0.
    EXPECT_TRUE(patient.ok()) << patient.message().toStdString();
    // Copying p keeps :rc and :zp bound for the referral insert, and the new patient id is added
    // as :pac.
    SqlParams r = p;
    r.insert(QStringLiteral(":pac"), patient.valueOr(0));
    const auto referral =
        db().scalar(QStringLiteral("insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, DatumZad) "
                                   "values (:pac, :rc, :zp, '12345678', '2026-01-05') "
                                   "returning IDZadanky"),
                    r);
    EXPECT_TRUE(referral.ok()) << referral.message().toStdString();
    // This id is the key that addProcedure later uses to find the patient's referral and insurer.
    const int id = patient.valueOr(0).toInt();
    m_referral[id] = referral.valueOr(0).toInt();
    m_insurer[id] = kodZP;
    return id;
}

int Practice::addProcedure(int patient, const QDate& date, int count, int points, const QString& staff,
                           int porD, int minutes)
{
    // Each procedure starts with PKDavky 0 and batch '000000'; the overview test puts a procedure
    // into a batch by overwriting those columns. For an unknown patient, QMap::value yields
    // referral 0 and an empty insurer code.
    const auto id = db().scalar(
        QStringLiteral(
            "insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, "
            "RHPrac, PKDavky, PorD, Davka, Doklad) values (:pac, :zad, :zp, '001', :datum, '21111', :pocet, "
            ":min, :body, :prac, 0, :pord, '000000', '0000000') returning IDVykonu"),
        {{QStringLiteral(":pac"), patient},
         {QStringLiteral(":zad"), m_referral.value(patient)},
         {QStringLiteral(":zp"), m_insurer.value(patient)},
         {QStringLiteral(":datum"), date},
         {QStringLiteral(":pocet"), count},
         {QStringLiteral(":min"), minutes},
         {QStringLiteral(":body"), points},
         {QStringLiteral(":prac"), staff},
         {QStringLiteral(":pord"), porD}});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    return id.valueOr(0).toInt();
}

int Practice::count(const QString& sql, const SqlParams& params)
{
    const auto v = db().scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString() << ": " << v.message().toStdString();
    // A failed query still counts as a test failure, but the caller gets 0 and the test goes on.
    return v.valueOr(0).toInt();
}

QString Practice::text(const QString& sql, const SqlParams& params)
{
    const auto v = db().scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString() << ": " << v.message().toStdString();
    // On failure the null QVariant becomes an empty string.
    return v.valueOr(QVariant()).toString().trimmed();
}

} // namespace velmora::billing::test
