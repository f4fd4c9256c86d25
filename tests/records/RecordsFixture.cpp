/*
 * Builds the practice every records test starts from: a test database with insurers, a doctor, a
 * diagnosis, two staff members and the procedure codes in use, plus one adult patient with a
 * referral. Helpers write patients, referrals and procedures straight to the database, or prepare
 * a ProcedureEntry as the card would for a new or an edited procedure, and read single rows or
 * counts back. Each helper reports a failed database call through an EXPECT and returns an empty
 * or zero value, so the calling test runs on to its own checks.
 */
#include "RecordsFixture.h"

#include "records/ProcedureRules.h"

namespace velmora::records::test {

const QDate Practice::kToday(2026, 3, 15);

void Practice::SetUp()
{
    VELMORA_REQUIRE_ENGINE();
    // t exists only from here on, after the engine check, so db() must not be called earlier.
    t.emplace();
    const char* rows[] = {
        "update ZdrPoj set KcMaxRc=1000 where KodZP='111'",
        "insert into ZdrPoj (KodZP, Zkratka, Nazev, HodBodu, KcMaxRc) values ('900', 'SAMO', 'Samoplátci', "
        "1.00, 0)",
        "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Platnost) values ('12345678', 'MUDr.', 'NOVÁK', "
        "'Jan', 0)",
        "insert into Diagnozy (KodDiag, Nazev) values ('M545', 'Bolest zad')",
        "insert into Pracov (Kod, Prijmeni, Jmeno, UzP) values ('01', 'SVOBODOVÁ', 'Eva', 'U'), "
        "('02', 'DVOŘÁK', 'Petr', 'A')",
        "insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz) "
        "values "
        "('21111', '902', 30, 100, 1, 1, 'D', 0, 0, ' ', 'FT '), "
        "('21113', '902', 20, 60, 2, 1, 'T', 0, 0, ' ', 'FT '), "
        "('21115', '902', 20, 60, 1, 1, 'D', 2, 1, 'T', 'FT '), "
        "('21001', '902', 10, 40, 0, 0, ' ', 0, 0, ' ', 'FT '), "
        "('09555', '902', 30, 150, 0, 0, ' ', 0, 0, ' ', 'KR '), "
        "('09556', '902', 30, 150, 0, 0, ' ', 0, 0, ' ', 'KR '), "
        "('09557', '902', 30, 150, 0, 0, ' ', 0, 0, ' ', 'KR '), "
        "('21211', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
        "('21213', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
        "('21215', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
        "('21217', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
        "('21221', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
        "('21219', '902', 15, 50, 1, 1, 'D', 0, 0, ' ', 'LTV'), "
        "('99999', '999', 60, 0, 0, 0, ' ', 0, 0, ' ', '   ')",
        "insert into VykZakaz (KodZP, Vykon) values ('205', '21001')",
    };
    for (const char* sql : rows)
        ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok()) << sql << db().lastError().text().toStdString();
    adult = addPatient(QStringLiteral("8001011234"), QDate(1980, 1, 1));
    adultReferral = addReferral(adult);
}

int Practice::addPatient(const QString& rc, const QDate& born, const QString& kodZP)
{
    auto id = db().scalar(
        QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, DatNar, KodZP, TypPoj) values "
                       "(:rc, 'TESTOVÁ', 'Jana', :dn, :zp, '1') returning IDPacienta"),
        {{QStringLiteral(":rc"), rc}, {QStringLiteral(":dn"), born}, {QStringLiteral(":zp"), kodZP}});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    return id.valueOr(0).toInt();
}

Referral Practice::addReferral(int patientId, const QString& kodZP, const QDate& issued)
{
    Referral r;
    r.patientId = patientId;
    // The birth number is copied from the stored patient, so the patient must be written first.
    r.rc = patient(patientId).rc;
    r.kodZP = kodZP;
    r.lekarICZ = QStringLiteral("12345678");
    r.garantICZ = QStringLiteral("12345678");
    r.datumZad = issued;
    r.diagZakl = QStringLiteral("M545");
    r.kodPrac = QStringLiteral("01");
    // Doctor 12345678, diagnosis M545 and staff 01 are the rows SetUp inserted. The referral is
    // returned even if the write failed.
    const Status s = writeReferral(db(), r);
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
    return r;
}

int Practice::addProcedure(const Referral& r, const QString& code, const QDate& date, int count, int porD,
                           const QString& davka, int pkDavky, const QString& doklad)
{
    Procedure p;
    p.patientId = r.patientId;
    p.referralId = r.id;
    p.kodZP = r.kodZP;
    // The order number is the referral's next free one, padded to three digits, so 1 becomes
    // "001"; 1 is used when nextPoradi fails.
    p.poradi =
        QStringLiteral("%1").arg(ProcedureRules::nextPoradi(db(), r.id).valueOr(1), 3, 10, QLatin1Char('0'));
    p.datum = date;
    p.vykon = code;
    p.pocet = count;
    // Minutes and points are fixed at 30 and 100 whatever the code, rather than taken from
    // VykUziv.
    p.jMinuty = 30;
    p.jBody = 100;
    p.rhPrac = QStringLiteral("01");
    p.porD = porD;
    p.davka = davka;
    p.pkDavky = pkDavky;
    p.doklad = doklad;
    const Status s = writeProcedure(db(), p);
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
    return p.id;
}

ProcedureEntry Practice::newEntry(const Referral& r, const QString& code, const QDate& date, int count)
{
    // No existing procedure is passed; the entry is started for staff 01 on kToday, and its code,
    // date and count are overwritten afterwards.
    auto started = ProcedureRules::start(db(), r, std::nullopt, QStringLiteral("01"), kToday);
    EXPECT_TRUE(started.ok() && started->refusal.passed());
    ProcedureEntry e;
    e.row = started.ok() ? started->row : Procedure{};
    e.row.vykon = code;
    e.row.datum = date;
    e.row.pocet = count;
    return e;
}

ProcedureEntry Practice::editEntry(int id)
{
    auto p = loadProcedure(db(), id);
    EXPECT_TRUE(p.ok()) << p.message().toStdString();
    ProcedureEntry e;
    e.row = p.valueOr({});
    e.mode = EntryMode::Edit;
    // The stored fields keep the values as loaded, beside e.row, which the test may change.
    e.storedDatum = e.row.datum;
    e.storedVykon = e.row.vykon;
    e.storedPocet = e.row.pocet;
    return e;
}

Patient Practice::patient(int id)
{
    auto p = loadPatient(db(), id);
    EXPECT_TRUE(p.ok()) << p.message().toStdString();
    return p.valueOr({});
}

int Practice::count(const QString& sql, const SqlParams& params)
{
    auto n = db().scalar(sql, params);
    EXPECT_TRUE(n.ok()) << n.message().toStdString();
    return n.valueOr(0).toInt();
}

} // namespace velmora::records::test
