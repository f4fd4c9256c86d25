/*
 * Fills a fresh test database before each overview test with the small practice that the header
 * describes. Practice parameters, staff, doctors, batches and invoices go in as literal SQL.
 * Patients, referrals and procedures follow through parameterised inserts whose returning clauses
 * hand each new key on to the next table. Birth dates are computed from today, so the ages stay
 * the same whenever the tests run. column() flattens one field of a page into a sorted list of
 * texts, so tests can compare pages regardless of row order.
 */
#include "OverviewFixture.h"

#include "data/Dataset.h"
#include "data/SqlValue.h"

namespace velmora::test {

namespace {

// Far enough from a birthday that days / 365 gives the whole years on any day of the run.
QDate bornYearsAgo(int years)
{
    // Subtracts 365 days per year, one leap day per four years and 20 days of margin. For 40 years
    // that is 14600 + 10 + 20 = 14630 days, and 14630 / 365 gives 40 whole years.
    return QDate::currentDate().addDays(-(years * 365 + years / 4 + 20));
}

} // namespace

QVariant OverviewPractice::insert(const QString& sql, const SqlParams& params)
{
    // Each statement ends with a returning clause, so its single scalar is the new row's key.
    const auto id = db().scalar(sql, params);
    EXPECT_TRUE(id.ok()) << sql.toStdString() << ": " << id.message().toStdString();
    // A failed insert is recorded but does not stop the test; it returns an empty QVariant, which
    // later inserts then bind as their foreign key.
    return id.valueOr(QVariant());
}

void OverviewPractice::SetUp()
{
    VELMORA_REQUIRE_ENGINE();
    // A fresh TestDatabase for each test; db() dereferences it, so it must be created first.
    t.emplace();
    // Fixed rows with no generated keys. The batches and invoices use the same numbers as the
    // procedures below; for example, invoice 000001 belongs to batch 000101, with 500 points x
    // 1.05 = 525.00.
    const char* rows[] = {
        "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura) values "
        "('Rehabilitace Lipová', '11111111', '11111112', '902', '000001')",
        "insert into Pracov (Kod, Prijmeni, Jmeno, ICZ, UzP) values ('01', 'SVOBODOVÁ', 'Eva', '11111111', 'A'), "
        "('02', 'DVOŘÁK', 'Petr', '22222222', 'U')",
        "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost) values "
        "('12345678', 'MUDr.', 'NOVÁK', 'Jan', '201', 1), ('87654321', 'MUDr.', 'ČERNÁ', 'Olga', '301', 1)",
        "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, Faktura, CisFa) "
        "values ('11111111', '000101', '111', '1', '1', '2026-01-31', 5, 150, 500, 1.05, 1, '000001'), "
        "('22222222', '000102', '111', '1', '9', '2026-02-28', 1, 30, 100, 1.05, 0, '')",
        "insert into Faktury (CisFa, Davka, ICZ, KodZP, ZkratZP, DatumVyst, DatumOdes, DatumSplat, CelkBody, HodBodu, "
        "Celkem, Uhrada) values "
        "('000001', '000101', '11111111', '111', 'VZP', '2026-02-01', '2026-02-02', '2026-02-15', 500, 1.05, 525.00, 0), "
        "('000002', '000999', '11111111', '205', 'VoZP', '2026-03-01', '2026-03-02', '2026-03-15', 100, 0.98, 98.00, 1)",
    };
    // The texts hold UTF-8 diacritics, hence fromUtf8, and the first failing statement stops
    // SetUp.
    for (const char* sql : rows)
        ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok()) << sql << db().lastError().text().toStdString();

    const QString patient = QStringLiteral(
        "insert into Pacienti (RC, Prijmeni, Jmeno, Titul, KodZP, TypPoj, DatNar) values (:rc, :prijmeni, :jmeno, '', "
        ":zp, :typ, :nar) returning IDPacienta");
    // Codes are plain ASCII and go through QLatin1String, while surnames with diacritics need
    // fromUtf8.
    auto addPatient = [&](const char* rc, const char* surname, const char* zp, const char* type, int age) {
        return insert(patient, {{QStringLiteral(":rc"), QLatin1String(rc)},
                                {QStringLiteral(":prijmeni"), QString::fromUtf8(surname)},
                                {QStringLiteral(":jmeno"), QStringLiteral("Jana")},
                                {QStringLiteral(":zp"), QLatin1String(zp)},
                                {QStringLiteral(":typ"), QLatin1String(type)},
                                {QStringLiteral(":nar"), bornYearsAgo(age)}});
    };
    // The returned keys tie referrals and procedures to these patients; the fourth patient's key
    // is not kept because nothing refers to it.
    const QVariant man = addPatient("8001011234", "NOVÁK", "111", "1", 40);
    const QVariant woman = addPatient("8552023456", "ŽLUŤOUČKÁ", "205", "1", 70);
    const QVariant young = addPatient("0071010005", "O'BRIEN", "111", "2", 25);
    addPatient("9001015555", "BEZ ŽÁDANKY", "111", "1", 35);

    const QString referral = QStringLiteral(
        "insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DatumZad, DiagZakl, Diag2, Novy, Uzavrena, "
        "UzavTisk, KodPrac, PristiReh) values (:pac, :rc, :zp, :lekar, '87654321', :datum, :diag, :diag2, :novy, "
        ":uzavrena, 0, :prac, :pristi) returning IDZadanky");
    auto addReferral = [&](const QVariant& pac, const char* rc, const char* zp, const char* doctor, QDate date,
                           const char* diag, const char* diag2, int isNew, int closed, const char* staff,
                           const QVariant& next) {
        return insert(referral, {{QStringLiteral(":pac"), pac},
                                 {QStringLiteral(":rc"), QLatin1String(rc)},
                                 {QStringLiteral(":zp"), QLatin1String(zp)},
                                 {QStringLiteral(":lekar"), QLatin1String(doctor)},
                                 {QStringLiteral(":datum"), date},
                                 {QStringLiteral(":diag"), QLatin1String(diag)},
                                 {QStringLiteral(":diag2"), QLatin1String(diag2)},
                                 {QStringLiteral(":novy"), isNew},
                                 {QStringLiteral(":uzavrena"), closed},
                                 {QStringLiteral(":prac"), QLatin1String(staff)},
                                 {QStringLiteral(":pristi"), next}});
    };
    // Only r1 has a next visit; the other referrals bind a null QVariant.
    const QVariant r1 = addReferral(man, "8001011234", "111", "12345678", QDate(2026, 1, 5), "M5400", "", 1, 0, "01",
                                    QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    const QVariant r2 =
        addReferral(man, "8001011234", "111", "87654321", QDate(2026, 2, 10), "S8300", "M5%1", 0, 1, "02", QVariant());
    const QVariant r3 =
        addReferral(woman, "8552023456", "205", "12345678", QDate(2026, 1, 20), "G4400", "", 0, 0, "01", QVariant());
    // This referral's key is not kept because no procedure uses it.
    addReferral(young, "0071010005", "111", "12345678", QDate(2026, 2, 15), "M5400", "", 0, 0, "01", QVariant());

    const QString procedure = QStringLiteral(
        "insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
        "PKDavky, PorD, Davka, Doklad) values (:pac, :zad, :zp, '001', :datum, :vykon, :pocet, :min, :body, :prac, 0, "
        ":pord, :davka, :doklad) returning IDVykonu");
    auto addProcedure = [&](const QVariant& pac, const QVariant& zad, const char* zp, QDate date, const char* code,
                            int count, int minutes, int points, const char* staff, int porD, const char* batch,
                            const char* document) {
        insert(procedure, {{QStringLiteral(":pac"), pac},
                           {QStringLiteral(":zad"), zad},
                           {QStringLiteral(":zp"), QLatin1String(zp)},
                           {QStringLiteral(":datum"), date},
                           {QStringLiteral(":vykon"), QLatin1String(code)},
                           {QStringLiteral(":pocet"), count},
                           {QStringLiteral(":min"), minutes},
                           {QStringLiteral(":body"), points},
                           {QStringLiteral(":prac"), QLatin1String(staff)},
                           {QStringLiteral(":pord"), porD},
                           {QStringLiteral(":davka"), QLatin1String(batch)},
                           {QStringLiteral(":doklad"), QLatin1String(document)}});
    };
    // Only the first and third procedures belong to batches, 000101 and 000102 with order numbers
    // 1 and 2; the rest carry batch 000000 and order 0.
    addProcedure(man, r1, "111", QDate(2026, 1, 10), "21221", 2, 30, 100, "01", 1, "000101", "0000011");
    addProcedure(man, r1, "111", QDate(2026, 1, 12), "21111", 1, 20, 50, "01", 0, "000000", "0000000");
    addProcedure(man, r2, "111", QDate(2026, 2, 12), "21221", 1, 30, 100, "02", 2, "000102", "0000012");
    addProcedure(woman, r3, "205", QDate(2026, 1, 25), "21221", 3, 30, 100, "01", 0, "000000", "0000000");
    // Same patient, referral and code as the line above, but one unit at -100 points.
    addProcedure(woman, r3, "205", QDate(2026, 1, 26), "21221", 1, 30, -100, "01", 0, "000000", "0000000");
}

QStringList OverviewPractice::column(Dataset* page, const QString& field)
{
    QStringList values;
    // A null page gives an empty list.
    if (!page)
        return values;
    for (int row = 0; row < page->recordCount(); ++row) {
        const QVariant v = page->record(row).value(field);
        // Fields whose names start with Dat go through dateOf and print as ISO dates; other values
        // have their padding trimmed.
        values << (field.startsWith(QLatin1String("Dat")) ? dateOf(v).toString(Qt::ISODate) : v.toString().trimmed());
    }
    // Sorted, so comparisons do not depend on the page's row order.
    values.sort();
    return values;
}

} // namespace velmora::test
