/*
 * Tests DemoPractice, which fills an empty database with a generated practice shaped by its
 * Options (patient count, years, seed, today) and returns a Summary of the rows made. fingerprint
 * reduces seven tables to row counts and hashes, so two databases can be compared: the same seed
 * must give the same digest and another seed a different one. GeneratedPracticeTest builds one
 * 60-patient practice per suite and shares it among its tests, which check the rows against the
 * record rules, the billing totals, the birth numbers and the key sequences. The one test that
 * inserts a row does so inside a transaction that is rolled back.
 */
#include "data/Database.h"
#include "data/SqlValue.h"
#include "records/PatientRecord.h"
#include "records/ProcedureRules.h"
#include "records/RecordStore.h"
#include "records/ReferralRules.h"
#include "service/DemoPractice.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <set>

using namespace velmora;
using namespace velmora::records;
using velmora::test::TestDatabase;

namespace {

// A fixed today makes the generated dates, and so the digests, independent of when the tests run.
const QDate kToday(2026, 3, 18);
// The months before this one are billed, the last two are not.
const QDate kUnbilledFrom(2026, 2, 1);

// Thirty patients over one year keep generation quick; the seed is the only thing the determinism
// test varies.
DemoPractice::Options smallPractice(quint64 seed)
{
    DemoPractice::Options o;
    o.patients = 30;
    o.years = 1;
    o.seed = seed;
    o.today = kToday;
    return o;
}

// Row counts and a digest of what the practice holds, in key order.
QString fingerprint(Database& db)
{
    // Each statement orders by key, so the digest does not depend on the order in which the engine
    // returns rows.
    const char* statements[] = {
        "select RC, Titul, Prijmeni, Jmeno, Ulice, Misto, PSC, DatNar, KodZP, TypPoj from Pacienti order by IDPacienta",
        "select PKPacienta, KodZP, LekarICZ, GarantICZ, DatumZad, DiagZakl, Diag1, KodPrac, ZacatekReh, UzavDne "
        "from Zadanky order by IDZadanky",
        "select PKZadanky, Poradi, Datum, Vykon, Pocet, JBody, RHPrac, Davka from Vykony order by IDVykonu",
        "select ICZ, Davka, KodZP, TypPoj, Vykony, Body, HodBodu, CisFa from DavkyZP order by IDDavky",
        "select CisFa, Davka, CelkBody, Celkem, DatumVyst from Faktury order by IDFaktury",
        "select ICZ, Prijmeni, Jmeno, Odbornost from Lekari order by ICZ",
        "select SmlZariz, SmlPrac, Faktura from Param order by IDParam",
    };
    QString result;
    for (const char* sql : statements) {
        auto q = db.query(QString::fromLatin1(sql));
        EXPECT_TRUE(q) << q.message().toStdString();
        // A failed query records a test failure and ends the fingerprint with an empty string.
        if (!q)
            return {};
        // Each table gets its own SHA-1 over every value's text followed by '|', so "ab","c" and
        // "a","bc" hash differently; the entry is "rows:first 12 hex digits ".
        QCryptographicHash hash(QCryptographicHash::Sha1);
        int rows = 0;
        while (q->next()) {
            for (int c = 0; c < q->record().count(); ++c)
                hash.addData(q->value(c).toString().toUtf8() + '|');
            ++rows;
        }
        result += QStringLiteral("%1:%2 ").arg(rows).arg(QString::fromLatin1(hash.result().toHex().left(12)));
    }
    return result;
}

// A failed query passes its status on; otherwise the single value is converted to an int.
Result<int> count(Database& db, const QString& sql, const SqlParams& params = {})
{
    auto n = db.scalar(sql, params);
    if (!n)
        return n.status();
    return n->toInt();
}

class DemoPracticeTest : public ::testing::Test
{
protected:
    void SetUp() override { VELMORA_REQUIRE_ENGINE(); }
};

TEST_F(DemoPracticeTest, TheSameSeedMakesTheSamePracticeAndAnotherSeedAnother)
{
    TestDatabase first, second, third;
    QStringList progress;
    // Only the first run collects progress, which must be reported at least once.
    auto made = DemoPractice(first.db(), smallPractice(11), [&](const QString& s) { progress << s; }).create();
    ASSERT_TRUE(made) << made.message().toStdString();
    auto again = DemoPractice(second.db(), smallPractice(11)).create();
    ASSERT_TRUE(again) << again.message().toStdString();
    auto other = DemoPractice(third.db(), smallPractice(12)).create();
    ASSERT_TRUE(other) << other.message().toStdString();

    EXPECT_EQ(made->patients, 30);
    EXPECT_GT(made->referrals, 30);
    EXPECT_GT(made->procedures, made->referrals);
    EXPECT_GT(made->batches, 0);
    EXPECT_EQ(made->invoices, made->batches); // only regular batches are made, each invoiced
    EXPECT_FALSE(progress.isEmpty());
    const QString digest = fingerprint(first.db());
    EXPECT_EQ(digest, fingerprint(second.db()));
    EXPECT_NE(digest, fingerprint(third.db()));
    // The summary's procedure count must match the rows actually stored.
    EXPECT_EQ(made->procedures, count(first.db(), QStringLiteral("select count(*) from Vykony")).valueOr(-1));
}

TEST_F(DemoPracticeTest, RefusesADatabaseThatHoldsPatients)
{
    TestDatabase t;
    ASSERT_TRUE(t.db().exec(QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, TypPoj) "
                                           "values ('8001010008', 'Stará', 'Jana', '111', '1')")));
    // One existing patient is enough to refuse: the error is the fixed notEmptyMessage, the
    // patient stays, and no doctor or parameter row is written.
    auto made = DemoPractice(t.db(), smallPractice(1)).create();
    ASSERT_FALSE(made);
    EXPECT_EQ(made.message(), DemoPractice::notEmptyMessage());
    EXPECT_EQ(count(t.db(), QStringLiteral("select count(*) from Pacienti")).valueOr(-1), 1);
    EXPECT_EQ(count(t.db(), QStringLiteral("select count(*) from Lekari")).valueOr(-1), 0);
    EXPECT_EQ(count(t.db(), QStringLiteral("select count(*) from Param")).valueOr(-1), 0);
}

// One practice for the checks of its rows.
class GeneratedPracticeTest : public DemoPracticeTest
{
protected:
    // Runs once before the suite's tests. When PostgreSQL is the engine but unavailable it returns
    // early, leaving practice null and made at its initial failure; SetUp then skips before
    // asserting made.
    static void SetUpTestSuite()
    {
        if (velmora::test::testEngine() == Engine::PostgreSQL && !velmora::test::postgresAvailable())
            return;
        practice = new TestDatabase();
        auto o = smallPractice(3);
        o.patients = 60;
        // Sixty patients instead of thirty, with seed 3, give every check more rows to cover.
        made = DemoPractice(practice->db(), o).create();
    }
    static void TearDownTestSuite()
    {
        // Runs once after the suite; deleting a null pointer does nothing.
        delete practice;
        practice = nullptr;
    }
    void SetUp() override
    {
        DemoPracticeTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(made) << made.message().toStdString();
    }
    Database& db() { return practice->db(); }

    static TestDatabase* practice;
    static Result<DemoPractice::Summary> made;
};
TestDatabase* GeneratedPracticeTest::practice = nullptr;
// Starts as a failure so that, without generation, the assertion in SetUp fails rather than
// reading an unset result.
Result<DemoPractice::Summary> GeneratedPracticeTest::made = Status::failure(QStringLiteral("not made"));

TEST_F(GeneratedPracticeTest, EveryProcedureAndReferralPassesTheCardsChecks)
{
    auto q = db().query(QStringLiteral("select IDVykonu from Vykony order by IDVykonu"));
    ASSERT_TRUE(q);
    std::vector<int> ids;
    while (q->next())
        ids.push_back(q->value(0).toInt());
    ASSERT_EQ(int(ids.size()), made->procedures);
    std::set<int> referralsSeen;
    for (int id : ids) {
        // Each procedure is loaded with its patient and referral and checked as an edit that keeps
        // its own code and count.
        auto p = loadProcedure(db(), id);
        ASSERT_TRUE(p);
        auto patient = loadPatient(db(), p->patientId);
        auto referral = loadReferral(db(), p->referralId);
        ASSERT_TRUE(patient && referral);
        ProcedureEntry e{*p, EntryMode::Edit, p->vykon, p->pocet};
        auto check = ProcedureRules::checkBeforeSave(db(), e, *patient, *referral, kToday);
        ASSERT_TRUE(check);
        EXPECT_TRUE(check->passed()) << "procedure " << id << " " << p->vykon.toStdString() << " on "
                                     << p->datum.toString(Qt::ISODate).toStdString() << ":"
                                     << check->message.toStdString();
        // The stored minutes and points are those of the code.
        EXPECT_EQ(e.row.jBody, p->jBody);
        EXPECT_EQ(e.row.jMinuty, p->jMinuty);
        EXPECT_EQ(p->kodZP, referral->kodZP);
        EXPECT_LE(p->datum, kToday);
        // A procedure may not fall after the referral's end of rehabilitation when one is set, and
        // the first procedure ("001") must be on its start date.
        if (referral->konecReh.isValid()) {
            EXPECT_LE(p->datum, referral->konecReh);
        }
        if (p->poradi == QLatin1String("001")) {
            EXPECT_EQ(referral->zacatekReh, p->datum);
        }
        // insert reports true only the first time, so each referral is checked once, when its
        // first procedure is met.
        if (referralsSeen.insert(referral->id).second) {
            auto r = ReferralRules::checkBeforeSave(db(), *referral);
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->passed()) << "referral " << referral->id << ": " << r->message.toStdString();
        }
    }
}

TEST_F(GeneratedPracticeTest, PastMonthsAreBilledAndTheLastTwoAreNot)
{
    const SqlParams from = {{QStringLiteral(":from"), kUnbilledFrom}};
    // Every procedure before February 2026 belongs to a batch (PKDavky not 0), none from then on
    // does, and some such later procedures exist.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from Vykony where Datum<:from and PKDavky=0"), from).valueOr(-1), 0);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from Vykony where Datum>=:from and PKDavky<>0"), from).valueOr(-1),
              0);
    EXPECT_GT(count(db(), QStringLiteral("select count(*) from Vykony where Datum>=:from"), from).valueOr(-1), 0);
    // Every batch holds what its procedures add up to, and its invoice bills the same points.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from DavkyZP d where d.Body<>(select sum(v.Pocet*v.JBody) "
                                         "from Vykony v where v.PKDavky=d.IDDavky) or d.Faktura=0"))
                  .valueOr(-1),
              0);
    // Invoices are joined to batches by the Davka number, and their points must equal the batch's.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from Faktury f join DavkyZP d on d.Davka=f.Davka "
                                         "where f.CelkBody<>d.Body"))
                  .valueOr(-1),
              0);
    // Both facilities and a private payer's contract insurance were billed.
    EXPECT_EQ(count(db(), QStringLiteral("select count(distinct ICZ) from DavkyZP")).valueOr(-1), 2);
    EXPECT_GT(count(db(), QStringLiteral("select count(*) from DavkyZP where TypPoj='2'")).valueOr(-1), 0);
}

TEST_F(GeneratedPracticeTest, BirthNumbersAreValidAndAgreeWithTheBirthDates)
{
    auto q = db().query(QStringLiteral("select RC, DatNar, Prijmeni from Pacienti"));
    ASSERT_TRUE(q);
    int nineDigits = 0, women = 0;
    while (q->next()) {
        // The value is trimmed, since the stored birth number may carry trailing spaces.
        const QString rc = q->value(0).toString().trimmed();
        const QDate born = dateOf(q->value(1));
        EXPECT_FALSE(PatientRecord::rcIsFaulty(rc)) << rc.toStdString();
        const BirthDate read = PatientRecord::birthDateFromRc(rc, born, kToday);
        EXPECT_EQ(read.mark, QLatin1Char(' ')) << rc.toStdString();
        EXPECT_EQ(read.date, born) << rc.toStdString();
        // Nine-digit birth numbers appear exactly for those born before 1954; a third digit of 5
        // or more counts as a woman.
        EXPECT_EQ(rc.size() == 9, born.year() < 1954) << rc.toStdString();
        nineDigits += rc.size() == 9;
        women += rc.mid(2, 1).toInt() >= 5;
    }
    // At least one old-style number and one woman must have been generated.
    EXPECT_GT(nineDigits, 0);
    EXPECT_GT(women, 0);
}

TEST_F(GeneratedPracticeTest, RowsAddedLaterGetFreshKeys)
{
    // The generated keys run 1..n without gaps; the next row entered takes n + 1.
    const std::pair<const char*, const char*> keys[] = {
        {"Pacienti", "IDPacienta"}, {"Zadanky", "IDZadanky"}, {"Vykony", "IDVykonu"}};
    // Per table the largest key must equal the row count; the fallbacks -1 and -2 differ so that
    // two failed queries cannot compare equal.
    for (const auto& [table, key] : keys)
        EXPECT_EQ(count(db(), QStringLiteral("select max(%1) from %2").arg(QLatin1String(key), QLatin1String(table)))
                      .valueOr(-1),
                  count(db(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).valueOr(-2))
            << table;
    Transaction t(db()); // rolled back: the practice stays as generated for the other tests
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, TypPoj) "
                                         "values ('0001010006', 'Nová', 'Eva', '111', '1')")));
    // With 60 patients generated, the new row must take key 61.
    EXPECT_EQ(count(db(), QStringLiteral("select IDPacienta from Pacienti where RC='0001010006'")).valueOr(-1),
              made->patients + 1);
}

} // namespace
