/*
 * Runs the admin command-line entry point against a fixture database and checks its printed output
 * and exit codes. The fixture holds one patient, one referral and two procedures. SetUp seeds that
 * data and then writes the facility, insurer and the two yearly date ranges into the settings
 * table. Each test calls admin(), which empties the captured streams and runs AdminCommands with
 * the program directory put first. Because of that reset, out and err hold only the output of the
 * most recent call.
 */
#include "StatisticsFixture.h"

#include "service/AdminCommands.h"

using namespace velmora;

namespace {

// One patient with 320 x 30 minutes of 21111 in January 2025 and 110 points of it in 2025, 100 in 2024.
class AdminStatsTest : public reports::test::StatisticsFixture
{
protected:
    void SetUp() override
    {
        StatisticsFixture::SetUp();
        // When the base fixture has marked the test skipped, nothing is seeded and t is never
        // used.
        if (IsSkipped())
            return;
        // The update at the end has no where clause, so it sets the facility, insurer and both
        // ranges on every settings row present at that point.
        t->writeSettings();
        const int patient = addPatient(QStringLiteral("8001011234"));
        const int referral = addReferral(patient, QStringLiteral("M545"), QDate(2024, 1, 3), true, true);
        // A count of 320 at 30 minutes each gives the 9 600 worked minutes that the stats test
        // expects for January 2025.
        addProcedure(referral, QStringLiteral("21111"), QDateTime(QDate(2025, 1, 6), QTime()), 320, 30, 1);
        // This procedure is dated 2024, so it lies in the SHB_DatOdRo to SHB_DatDoRo range set
        // below and outside the January 2025 stats window.
        addProcedure(referral, QStringLiteral("21111"), QDateTime(QDate(2024, 1, 6), QTime()), 1, 30, 100);
        run(QStringLiteral("update UlozPar1 set SHB_ICZ='11111111', SHB_ZP='111', SHB_DatOdRo='2024-01-01', "
                           "SHB_DatDoRo='2024-12-31', SHB_DatOdHo='2025-01-01', SHB_DatDoHo='2025-12-31'"));
    }

    // Splitting with SkipEmptyParts keeps repeated spaces from producing empty arguments; the
    // returned value is the command's exit code.
    int admin(const QString& line)
    {
        out.clear();
        err.clear();
        // The streams flush into out and err when they are destroyed at the end of admin, so both
        // strings are complete by the time the caller reads them.
        QTextStream o(&out), e(&err);
        return AdminCommands(o, e).run(QStringList{QStringLiteral("--dir"), t->programDir()} +
                                           line.split(QLatin1Char(' '), Qt::SkipEmptyParts),
                                       QString());
    }

    QString out;
    QString err;
};

TEST_F(AdminStatsTest, StatsPrintsTheWorkloadAndTheReport)
{
    ASSERT_EQ(admin(QStringLiteral("stats --facility 11111111 --from 2025-01-01 --to 2025-01-31 --hours 8")),
              0)
        << err.toStdString();
    // January 2025: 22 working days; 2 staff x 22 x 8 h = 21 120 minutes; 9 600 worked.
    EXPECT_TRUE(out.contains(QStringLiteral("Pracovní dny: 22\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Odpracovaný počet minut: 9600\n")));
    // 9 600 / 21 120 = 0.4545…, printed to three places with a decimal comma.
    EXPECT_TRUE(out.contains(QStringLiteral("KORKO: 0,455\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("Skupina LTV Léčebná tělesná výchova: 320\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("Počet pacientů: 0\n"))) << "the referral dates from 2024";

    // No --hours is given here, and the worked minutes stay the same under another mode.
    ASSERT_EQ(admin(QStringLiteral("stats --facility 11111111 --from 2025-01-01 --to 2025-01-31 --mode 4")),
              0);
    EXPECT_TRUE(out.contains(QStringLiteral("Odpracovaný počet minut: 9600\n")));
}

TEST_F(AdminStatsTest, BadInputGetsCzechMessages)
{
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"stats --facility 11111111 --from 2025-02-01 --to 2025-01-01", "Špatný rozsah datumů Od-Do."},
        {"stats --facility 11111111 --from 2025-01-01", "Chybí datum --to"},
        {"stats --facility 33333333 --from 2025-01-01 --to 2025-01-31", "33333333"},
        {"stats --facility 11111111 --from 2025-01-01 --to 2025-01-31 --hours 0", "od 1 do 24"},
        {"stats --facility 11111111 --from 2025-01-01 --to 2025-01-31 --hours 25", "od 1 do 24"},
        {"stats --facility 11111111 --from 2025-01-01 --to 2025-01-31 --hours 7,5", "od 1 do 24"},
        {"stats --facility 11111111 --from 2025-01-01 --to 2025-01-31 --mode 5", "--mode"},
        {"limit --facility 11111111 --insurer 999 --type 1", "999"},
        {"limit --facility 33333333 --insurer 111 --type 1", "33333333"},
        {"limit --facility 11111111 --insurer 111 --type 8", "1 až 7"},
    };
    // Each case must fail with a nonzero code and leave its fragment in err; the three --hours
    // cases show that zero, 25 and a comma decimal all get the same range message.
    for (const auto& c : cases) {
        EXPECT_NE(admin(QString::fromUtf8(c.line)), 0) << c.line;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << c.line << ": " << err.toStdString();
    }
}

TEST_F(AdminStatsTest, LimitPrintsTheFiguresOfTheStoredPeriods)
{
    ASSERT_EQ(admin(QStringLiteral("limit --facility 11111111 --insurer 111 --type 7")), 0)
        << err.toStdString();
    // 2019 UV: PUROo 0.81 x 100 = 81.00; one 21111 of 320 is KN1-free: s1 = 0 < 0.5 gives 0.01; K = 1.05.
    EXPECT_TRUE(out.contains(QStringLiteral("PUROo = 81,00 Kč\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("MaxUhr = 85,05 Kč\n")));
    // 259,20 / 85,05 = 3.0476, shown as 304,76 %.
    EXPECT_TRUE(out.contains(QStringLiteral("AktUhr = 259,20 Kč (304,76 %)\n")));
}

} // namespace
