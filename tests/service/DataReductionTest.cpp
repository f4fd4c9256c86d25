/*
 * Tests DataReduction: deletionAllowed and latestCutoff decide whether a cut-off date may be used,
 * and reduce deletes the data older than it in numbered steps. reduce reports each step to a
 * progress callback and returns the rows deleted per step. Each test starts from the same rows
 * built in SetUp: one doctor, three patients, four referrals, three procedures, two batches and
 * two invoices, with a fixed today so that the three-year limit falls on a known date. rows()
 * gives the counts as Vykony/Zadanky/Pacienti/DavkyZP/Faktury, "3/4/3/2/2" straight after SetUp.
 */
#include "data/Database.h"
#include "service/DataReduction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// A fixed today keeps the limit independent of when the tests run; the latest allowed cut-off is
// 2023-06-15.
const QDate kToday(2026, 6, 15);

// Three patients: A with only an old referral and its procedures, B with an old referral with a procedure
// and yesterday's referral without any yet, C with an old referral that never got a procedure; an old and
// a recent batch and invoice.
class DataReductionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        database.emplace();
        // This doctor serves as both the ordering and the guarantor doctor of every referral made
        // below.
        exec("insert into Lekari (ICZ, Prijmeni, Odbornost, Platnost) values ('12345678', 'Černý', '001', 0)");
        const int a = patient("8001011234");
        const int b = patient("8102021234");
        const int c = patient("8203031234");
        const int oldA = referral(a, QDate(2022, 1, 10));
        procedure(a, oldA, QDate(2022, 1, 12));
        procedure(a, oldA, QDate(2022, 1, 14));
        const int oldB = referral(b, QDate(2023, 1, 5));
        procedure(b, oldB, QDate(2023, 1, 6));
        // Dated 2026-06-14 and never given a procedure; its id is kept to check that it survives.
        yesterdays = referral(b, kToday.addDays(-1));
        referral(c, QDate(2022, 3, 1));
        // The batch and invoice from 2022 are older than the cut-offs used below; those from 2025
        // are newer and must stay.
        exec("insert into DavkyZP (ICZ, Davka, KodZP, Druh, Datum) values ('11223344', '202201', '111', '1', "
             ":d)",
             {{QStringLiteral(":d"), QDate(2022, 2, 1)}});
        exec("insert into DavkyZP (ICZ, Davka, KodZP, Druh, Datum) values ('11223344', '202501', '111', '1', "
             ":d)",
             {{QStringLiteral(":d"), QDate(2025, 2, 1)}});
        exec("insert into Faktury (CisFa, Davka, KodZP, DatumVyst) values ('000001', '202201', '111', :d)",
             {{QStringLiteral(":d"), QDate(2022, 2, 3)}});
        exec("insert into Faktury (CisFa, Davka, KodZP, DatumVyst) values ('000002', '202501', '111', :d)",
             {{QStringLiteral(":d"), QDate(2025, 2, 3)}});
    }

    Database& db() { return database->db(); }
    // ASSERT_TRUE in a void helper only leaves the helper; the test goes on after recording the
    // failure.
    void exec(const char* sql, const SqlParams& params = {})
    {
        auto r = db().exec(QString::fromUtf8(sql), params);
        ASSERT_TRUE(r.ok()) << r.message().toStdString() << sql;
    }
    // The inserts end with "returning", so scalar yields the new key; on failure a test failure is
    // recorded and 0 returned.
    int insertId(const QString& sql, const SqlParams& params)
    {
        auto id = db().scalar(sql, params);
        EXPECT_TRUE(id.ok()) << id.message().toStdString();
        return id.valueOr(0).toInt();
    }
    int patient(const char* rc)
    {
        return insertId(QStringLiteral("insert into Pacienti (RC, Prijmeni, KodZP, TypPoj) values (:rc, 'Nový', "
                                       "'111', '1') returning IDPacienta"),
                        {{QStringLiteral(":rc"), QString::fromLatin1(rc)}});
    }
    int referral(int patientId, const QDate& issued)
    {
        return insertId(QStringLiteral("insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DatumZad, "
                                       "DiagZakl) values (:p, '', '111', '12345678', '12345678', :d, 'M545') "
                                       "returning IDZadanky"),
                        {{QStringLiteral(":p"), patientId}, {QStringLiteral(":d"), issued}});
    }
    void procedure(int patientId, int referralId, const QDate& date)
    {
        // The procedure key is not needed, so the result is dropped.
        insertId(QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                                "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad) values (:p, :z, '111', "
                                "'001', :d, '21001', 1, 30, 100, '01', 0, 0, '000000', '0000000') returning "
                                "IDVykonu"),
                 {{QStringLiteral(":p"), patientId}, {QStringLiteral(":z"), referralId},
                  {QStringLiteral(":d"), date}});
    }
    // Rows per table: Vykony/Zadanky/Pacienti/DavkyZP/Faktury.
    QString rows()
    {
        QStringList counts;
        for (const char* table : {"Vykony", "Zadanky", "Pacienti", "DavkyZP", "Faktury"})
            counts << db().scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table))
                          .valueOr({})
                          .toString();
        return counts.join(u'/');
    }

    std::optional<TestDatabase> database;
    int yesterdays = 0;
};

TEST_F(DataReductionTest, OnlyDataThreeYearsOldGoes)
{
    // The cases are: 30 days ahead, two years back, one day after the latest cut-off, the latest
    // cut-off itself, and an invalid date. Only the exact latest cut-off is allowed.
    const struct
    {
        QDate cutoff;
        bool allowed;
    } cases[] = {{kToday.addDays(30), false},
                 {kToday.addYears(-2), false},
                 {DataReduction::latestCutoff(kToday).addDays(1), false},
                 {DataReduction::latestCutoff(kToday), true},
                 {QDate(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(DataReduction::deletionAllowed(c.cutoff, kToday), c.allowed) << c.cutoff.toString().toStdString();
    EXPECT_EQ(DataReduction::latestCutoff(kToday), QDate(2023, 6, 15)); // 1096 days: three years with a leap day
}

TEST_F(DataReductionTest, ARecentOrFutureCutoffOnlyShrinks)
{
    // Both a future cut-off and one only two years back pass the whole check.
    for (const QDate& cutoff : {kToday.addDays(1), kToday.addYears(-2)}) {
        QStringList told;
        QList<int> steps;
        auto r = DataReduction::reduce(
            db(), cutoff, kToday, [&](int step, const QString&) { steps << step; },
            [&](MessageKind, const QString& t) { told << t; });
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
        // The refused reduction still succeeds: it deletes nothing and returns no steps, tells the
        // single warning, and reports only step 6 to the progress callback.
        EXPECT_TRUE(r->isEmpty());
        EXPECT_EQ(told, QStringList{QStringLiteral("Mohou být smazána jen data starší tří let!")});
        EXPECT_EQ(steps, QList<int>{6});
        EXPECT_EQ(rows(), QStringLiteral("3/4/3/2/2"));
    }
}

TEST_F(DataReductionTest, OldDataGoesAndYesterdaysReferralStays)
{
    // A history row from before the cut-off goes; the history written since (the deletions too) stays.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Historie (Tabulka, Klic, Akce, Kdo, Cas) values "
                                         "('Vykony', 1, 'U', 'admin', :cas)"),
                          {{QStringLiteral(":cas"), QDateTime(QDate(2021, 3, 1), QTime(10, 0))}})
                    .ok());
    QList<int> steps;
    // 2023-06-01 is before the latest cut-off 2023-06-15, so this deletion is allowed.
    auto r = DataReduction::reduce(db(), QDate(2023, 6, 1), kToday, [&](int step, const QString&) { steps << step; });
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    // Step 5 is reported twice because the invoices and the change history share the number.
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5, 5, 6}));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from Historie where Cas<'2023-06-01'")).valueOr({}).toInt(), 0);
    // The deletions write history rows with Akce 'D', and these are newer than the cut-off, so
    // they stay.
    EXPECT_GT(db().scalar(QStringLiteral("select count(*) from Historie where Akce='D'")).valueOr({}).toInt(), 0);
    QStringList deleted;
    for (const DataReduction::Step& s : *r)
        deleted << s.title + u'=' + QString::number(s.rows);
    // Traced: the three procedures are all from 2022 or early 2023; referrals A, B-old and C go;
    // patients A and C go; one batch, one invoice and the 2021 history row go. The shrink step
    // deletes no rows.
    EXPECT_EQ(deleted, (QStringList{QStringLiteral("1. Mazání výkonů=3"), QStringLiteral("2. Mazání žádanek=3"),
                                    QStringLiteral("3. Mazání pacientů=2"), QStringLiteral("4. Mazání dávek ZP=1"),
                                    QStringLiteral("5. Mazání faktur=1"), QStringLiteral("5. Mazání historie změn=1"),
                                    QStringLiteral("6. Redukce souboru=0")}));
    // Patient B keeps his record through yesterday's referral, which has no procedure yet.
    EXPECT_EQ(rows(), QStringLiteral("0/1/1/1/1"));
    EXPECT_EQ(db().scalar(QStringLiteral("select IDZadanky from Zadanky")).valueOr({}).toInt(), yesterdays);
    EXPECT_EQ(db().scalar(QStringLiteral("select RC from Pacienti")).valueOr({}).toString().trimmed(),
              QStringLiteral("8102021234"));
    // Run again: nothing more goes.
    auto again = DataReduction::reduce(db(), QDate(2023, 6, 1), kToday);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(rows(), QStringLiteral("0/1/1/1/1"));
}

} // namespace
