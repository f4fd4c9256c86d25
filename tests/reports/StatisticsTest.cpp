/*
 * Checks the workload figures of Workload and the report of StatisticalReport and StatisticsPrint
 * against a first quarter whose results are worked out by hand in the comments. SetUp adds three
 * patients, six referrals and seven procedures, two of them put into batches dated inside and
 * after the period, so that each KorkoMode selects a different subset. Several tests compare the
 * combined computeWithMonths with compute, monthly and monthlyGroups to keep the one-pass figures
 * equal to the separate ones. Others cover refused input, a zero coefficient, the item list, the
 * printout and storing and resetting the report tables.
 */
#include "StatisticsFixture.h"

#include "reports/StatisticalReport.h"
#include "reports/StatisticsPrint.h"
#include "reports/Workload.h"

using namespace velmora;
using namespace velmora::reports;

namespace {

// kFrom to kTo is the first quarter of 2025, 63 working days.
const QDate kFrom(2025, 1, 1);
const QDate kTo(2025, 3, 31);

// The first quarter of 2025: a man, a woman with two referrals and a man born after 2004 (month + 20),
// with procedures of every group, one private, one of another facility's staff and one outside.
class StatisticsTest : public velmora::reports::test::StatisticsFixture
{
protected:
    void SetUp() override
    {
        StatisticsFixture::SetUp();
        if (IsSkipped())
            return;
        const int man = addPatient(QStringLiteral("8001011234"));
        const int woman = addPatient(QStringLiteral("8551021234"));
        const int young = addPatient(QStringLiteral("0421011234"));
        // manBack is fresh and closed, womanKnee neither, womanOther fresh and open, and
        // youngNerve fresh and closed on the last day of the period.
        const int manBack = addReferral(man, QStringLiteral("M545"), QDate(2025, 1, 3), true, true);
        const int womanKnee = addReferral(woman, QStringLiteral("S420"), QDate(2025, 2, 1), false, false);
        const int womanOther = addReferral(woman, QStringLiteral("Z000"), QDate(2025, 2, 5), true, false);
        const int youngNerve = addReferral(young, QStringLiteral("G20"), QDate(2025, 3, 31), true, true);
        // These two must not count: the first is of staff 03 of the other facility, the second
        // lies before the period.
        addReferral(man, QStringLiteral("M545"), QDate(2025, 1, 10), true, true, QStringLiteral("03"));
        addReferral(young, QStringLiteral("M545"), QDate(2024, 12, 31), true, true);

        // p1 is 2 x 30 = 60 minutes, billed in a batch dated 20.3., inside the period.
        const int p1 =
            addProcedure(manBack, QStringLiteral("21111"), QDateTime(QDate(2025, 1, 6), QTime()), 2, 30, 100);
        // p2 is 20 minutes at 3/2, that is 30, billed in a batch dated 2.4., after the period.
        const int p2 = addProcedure(womanKnee, QStringLiteral("21221"), QDateTime(QDate(2025, 2, 3), QTime()),
                                    1, 20, 100);
        // Performed at 15:30 on 31.3., so the period must take in the whole last day, not only its
        // midnight.
        addProcedure(youngNerve, QStringLiteral("21113"), QDateTime(QDate(2025, 3, 31), QTime(15, 30)), 1, 45,
                     100);
        addProcedure(manBack, QStringLiteral("21999"), QDateTime(QDate(2025, 1, 7), QTime()), 5, 60, 100);
        // Of staff 03, so it is left out for kFacility.
        addProcedure(manBack, QStringLiteral("21111"), QDateTime(QDate(2025, 1, 8), QTime()), 1, 30, 100,
                     QStringLiteral("03"));
        // 10 minutes at 1/3 give 3.33, which the whole-minute totals below take in only as part of
        // 138 and 48.
        addProcedure(womanOther, QStringLiteral("21415"), QDateTime(QDate(2025, 2, 10), QTime()), 1, 10, 100);
        // Before the period; it counts only in the wider range that begins on 15.12.2024.
        addProcedure(manBack, QStringLiteral("21111"), QDateTime(QDate(2024, 12, 31), QTime()), 1, 30, 100);
        putIntoBatch(p1, addBatch(QDate(2025, 3, 20)));
        putIntoBatch(p2, addBatch(QDate(2025, 4, 2)));
    }
    StatPeriod period() const { return {kFacility, kFrom, kTo}; }
};

TEST_F(StatisticsTest, WorkedMinutesByMode)
{
    // 60 (21111) + 20 x 3/2 (21221) + 45 (21113, at 15:30 of the last day) + 10 x 1/3 (21415); the private
    // 21999 and the other facility's procedure never count.
    struct Case
    {
        KorkoMode mode;
        std::int64_t minutes;
    };
    // PerformedBilled takes only batched lines (p1 and p2), PerformedUnbilled the rest, and
    // ByBatchDate only lines whose batch date lies in the period, here p1.
    const Case cases[] = {{KorkoMode::PerformedAll, 138},     // 138.33
                          {KorkoMode::PerformedBilled, 90},   // 60 + 30
                          {KorkoMode::PerformedUnbilled, 48}, // 45 + 3.33
                          {KorkoMode::ByBatchDate, 60}};      // the batch of 2.4. lies outside
    for (const Case& c : cases) {
        const auto minutes = Workload::workedMinutes(db(), period(), c.mode);
        ASSERT_TRUE(minutes.ok()) << minutes.message().toStdString();
        // int(c.mode) names the failing case.
        EXPECT_EQ(*minutes, c.minutes) << int(c.mode);
    }
}

TEST_F(StatisticsTest, KorkoOfThePeriodUsesTheFacilitysOwnStaff)
{
    // 8 is the hours per day; staffHundredths 200 is the 2.00 of Param.
    const auto f = Workload::compute(db(), period(), KorkoMode::PerformedAll, 8);
    ASSERT_TRUE(f.ok()) << f.message().toStdString();
    EXPECT_EQ(f->staffHundredths, 200);
    EXPECT_EQ(f->workingDays, 63); // 22 + 20 + 21
    EXPECT_EQ(f->workedMinutes, 138);
    // The norm is 2 x 63 x 8 x 60 = 60 480 minutes; 138 / 60 480 = 0.00228, which gives 2
    // thousandths.
    EXPECT_EQ(f->korkoThousandths(), 2); // 138 / 60480

    // kBareFacility has no Param row, so compute must fail with a message naming the facility.
    const auto bare = Workload::compute(db(), {kBareFacility, kFrom, kTo}, KorkoMode::PerformedAll, 8);
    ASSERT_FALSE(bare.ok());
    EXPECT_TRUE(bare.message().contains(kBareFacility)) << bare.message().toStdString();
}

TEST_F(StatisticsTest, ZeroKfjStopsWithTheProcedureNamed)
{
    // KfJ divides the minutes (20 x 3/2), so a zero must stop the computation with the code and
    // the field named.
    run(QStringLiteral("update VykUziv set KfJ=0 where Vykon='21221'"));
    const auto minutes = Workload::workedMinutes(db(), period(), KorkoMode::PerformedAll);
    ASSERT_FALSE(minutes.ok());
    EXPECT_TRUE(minutes.message().contains(QStringLiteral("21221"))) << minutes.message().toStdString();
    EXPECT_TRUE(minutes.message().contains(QStringLiteral("KfJ")));
}

TEST_F(StatisticsTest, OnePassGivesWhatThePeriodAndTheMonthsGiveAlone)
{
    // The windows read the period and the chart's months from one pass over a wider range; each figure
    // must equal its own computation, at the turn of a year and with a time of day on the last day.
    struct Case
    {
        QDate from;
        QDate to;
        std::int64_t minutes; // KORKO, by date performed
    };
    // The second case crosses the turn of the year; the third is a single day holding only the
    // 15:30 procedure.
    const Case cases[] = {{kFrom, kTo, 138},
                          {QDate(2024, 12, 15), QDate(2025, 2, 10), 123}, // 30 + 60 + 30 + 3.33
                          {QDate(2025, 3, 31), QDate(2025, 3, 31), 45}};
    for (const Case& c : cases) {
        const StatPeriod p{kFacility, c.from, c.to};
        for (const KorkoMode mode : {KorkoMode::PerformedAll, KorkoMode::ByBatchDate}) {
            const auto both = Workload::computeWithMonths(db(), p, mode, 8);
            const auto alone = Workload::compute(db(), p, mode, 8);
            // monthly is asked for c.from's year, so the case starting in December 2024 compares
            // the months of 2024.
            const auto months = Workload::monthly(db(), kFacility, c.from.year(), mode, 8);
            ASSERT_TRUE(both.ok() && alone.ok() && months.ok()) << both.message().toStdString();
            EXPECT_EQ(both->period.workedMinutes, alone->workedMinutes) << c.from.toString().toStdString();
            EXPECT_EQ(both->period.workingDays, alone->workingDays);
            ASSERT_EQ(both->months.size(), 12u);
            for (std::size_t m = 0; m < 12; ++m)
                EXPECT_EQ(both->months[m].workedMinutes, months->at(m).workedMinutes) << m;
            // Only the date-performed mode has hand-worked totals.
            if (mode == KorkoMode::PerformedAll) {
                EXPECT_EQ(both->period.workedMinutes, c.minutes) << c.from.toString().toStdString();
            }
        }
        // The report gets the same check: group counts of the period and counts per month must
        // match the separate calls.
        const auto report = StatisticalReport::computeWithMonths(db(), p, ReferralState::All);
        const auto reportAlone = StatisticalReport::compute(db(), p, ReferralState::All);
        const auto groupMonths = StatisticalReport::monthlyGroups(db(), p, ReferralState::All);
        ASSERT_TRUE(report.ok() && reportAlone.ok() && groupMonths.ok());
        ASSERT_EQ(report->figures.groups.size(), reportAlone->groups.size());
        for (std::size_t g = 0; g < report->figures.groups.size(); ++g)
            EXPECT_EQ(report->figures.groups[g].count, reportAlone->groups[g].count) << g;
        ASSERT_EQ(report->months.size(), groupMonths->size());
        for (std::size_t m = 0; m < report->months.size(); ++m)
            EXPECT_EQ(report->months[m].counts, groupMonths->at(m).counts) << m;
    }
}

TEST_F(StatisticsTest, AMonthThatCannotBeComputedLeavesTheChartOutNotThePeriod)
{
    // 21221 of 3.2. cannot be converted; January alone still can.
    run(QStringLiteral("update VykUziv set KfJ=0 where Vykon='21221'"));
    // January ends on 31.1., so the bad 21221 of 3.2. lies only in the months of the year; the
    // period is computed and the months come back empty.
    const auto january =
        Workload::computeWithMonths(db(), {kFacility, kFrom, QDate(2025, 1, 31)}, KorkoMode::PerformedAll, 8);
    ASSERT_TRUE(january.ok()) << january.message().toStdString();
    EXPECT_EQ(january->period.workedMinutes, 60);
    EXPECT_TRUE(january->months.empty());
    // For the quarter the bad line lies inside the period itself, so the whole call fails.
    EXPECT_FALSE(Workload::computeWithMonths(db(), period(), KorkoMode::PerformedAll, 8).ok());
}

TEST_F(StatisticsTest, BadInputIsRefused)
{
    // A to date before the from date is refused with this message; an invalid from date is refused
    // too.
    EXPECT_EQ(Workload::checkPeriod(kTo, kFrom).message(), QStringLiteral("Špatný rozsah datumů Od-Do."));
    EXPECT_FALSE(Workload::checkPeriod(QDate(), kTo).ok());
    // Hours must be a whole number from 1 to 24: zero, 25, decimals with either separator and
    // empty text are refused, while surrounding spaces are allowed.
    for (const char* hours : {"0", "25", "7,5", "7.5", ""})
        EXPECT_FALSE(Workload::parseHours(QString::fromLatin1(hours)).ok()) << hours;
    EXPECT_EQ(Workload::parseHours(QStringLiteral(" 24 ")).valueOr(0), 24);
}

TEST_F(StatisticsTest, ItemListShowsTheCountedProcedures)
{
    Dataset items(db());
    // PerformedBilled lists only p1 and p2; Minuty holds 2 x 30 = 60 and the 20 minutes of 21221
    // before its coefficients.
    const Status opened = Workload::openItems(items, period(), KorkoMode::PerformedBilled);
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    QStringList rows;
    for (int row = 0; row < items.recordCount(); ++row) {
        const Record r = items.record(row);
        rows << r.trimmed(QStringLiteral("Vykon")) + QLatin1Char('/') + QString::number(r.integer(QStringLiteral("Minuty")));
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("21111/60"), QStringLiteral("21221/20")}));
}

TEST_F(StatisticsTest, StatisticalReportOfAllReferrals)
{
    const auto f = StatisticalReport::compute(db(), period(), ReferralState::All);
    ASSERT_TRUE(f.ok()) << f.message().toStdString();
    // Returns -1 for a group the report lacks, so a missing group fails any count check.
    auto group = [&](const QString& code) {
        for (const StatGroupRow& g : f->groups)
            if (g.code == code)
                return g.count;
        return std::int64_t(-1);
    };
    // Counts are items, not lines: p1's two items of 21111 make LTV 2, while the private 21999,
    // the line of staff 03 and the 2024 line are left out; the four groups add up to groupsTotal
    // 5.
    EXPECT_EQ(group(QStringLiteral("LTV")), 2);
    EXPECT_EQ(group(QStringLiteral("KR")), 1);
    EXPECT_EQ(group(QStringLiteral("FT")), 1);
    EXPECT_EQ(group(QString()), 1);
    EXPECT_EQ(f->groupsTotal, 5);
    EXPECT_EQ(f->selectedGroups, 4);

    // Formats a diagnosis line as men/women/fresh/total, or an empty string when the line is
    // missing.
    auto line = [&](const QString& radek) {
        for (const StatDiagRow& r : f->diagnoses)
            if (r.line == radek)
                return QStringLiteral("%1/%2/%3/%4").arg(r.men).arg(r.women).arg(r.fresh).arg(r.total);
        return QString();
    };
    EXPECT_EQ(line(QStringLiteral("12")), QStringLiteral("1/0/1/1")); // M545, the man
    EXPECT_EQ(line(QStringLiteral("18")), QStringLiteral("0/1/0/1")); // S420, the woman
    EXPECT_EQ(line(QStringLiteral("06")), QStringLiteral("1/0/1/1")); // G20, born 2004: month + 20 is a man
    EXPECT_EQ(line(QStringLiteral("19")), QStringLiteral("0/1/1/1")); // Z000 lies in no range
    EXPECT_EQ(line(QStringLiteral("01")), QStringLiteral("0/0/0/0"));
    // The four counted referrals: two of men, two of the woman, three fresh; patients counts three
    // people.
    EXPECT_EQ(f->men, 2);
    EXPECT_EQ(f->women, 2);
    EXPECT_EQ(f->fresh, 3);
    EXPECT_EQ(f->total, 4);
    EXPECT_EQ(f->patients, 3);
}

TEST_F(StatisticsTest, ClosedReferralsOnlyAndStoring)
{
    // Closed keeps only manBack and youngNerve, of two patients.
    const auto f = StatisticalReport::compute(db(), period(), ReferralState::Closed);
    ASSERT_TRUE(f.ok()) << f.message().toStdString();
    EXPECT_EQ(f->selectedGroups, 3); // 21111 x 2 and 21113 on the closed referrals
    EXPECT_EQ(f->total, 2);
    EXPECT_EQ(f->patients, 2);

    // Vyber is left with exactly one row before store, and the stored totals are read back from
    // it.
    run(QStringLiteral("delete from Vyber"));
    run(QStringLiteral("insert into Vyber (KPrDny, KHodDen, KSumMin) values (0, 10, 0)"));
    ASSERT_TRUE(StatisticalReport::store(db(), *f).ok());
    EXPECT_EQ(db().scalar(QStringLiteral("select sum(Pocet) from StatVyk")).valueOr(0).toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("select CPocet from StatDiag where Radek='06'")).valueOr(0).toInt(),
              1);
    EXPECT_EQ(db().scalar(QStringLiteral("select SPPac from Vyber")).valueOr(0).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select SVVyk from Vyber")).valueOr(0).toInt(), 3);

    // reset zeroes the StatDiag counts; valueOr(-1) keeps a failed query apart from a zero sum.
    ASSERT_TRUE(StatisticalReport::reset(db()).ok());
    EXPECT_EQ(db().scalar(QStringLiteral("select sum(CPocet) from StatDiag")).valueOr(-1).toInt(), 0);
}

TEST_F(StatisticsTest, MonthlyGroupsForTheChart)
{
    const auto months = StatisticalReport::monthlyGroups(db(), period(), ReferralState::All);
    ASSERT_TRUE(months.ok()) << months.message().toStdString();
    // One entry per month of the quarter.
    ASSERT_EQ(months->size(), 3u);
    // groups in table order: LTV, KR, FT, the rest
    EXPECT_EQ(months->at(0).counts, (std::vector<std::int64_t>{2, 0, 0, 0}));
    // February holds 21221 in FT and 21415 in the last group; March holds only 21113 in KR.
    EXPECT_EQ(months->at(1).counts, (std::vector<std::int64_t>{0, 0, 1, 1}));
    EXPECT_EQ(months->at(2).counts, (std::vector<std::int64_t>{0, 1, 0, 0}));
}

TEST_F(StatisticsTest, PrintoutCarriesTheFiguresAndCharts)
{
    const auto f = StatisticalReport::compute(db(), period(), ReferralState::All);
    ASSERT_TRUE(f.ok());
    // The figures of 2.00 staff, 20 days, 8 hours and 9 600 minutes give 0.500, which the HTML
    // must show.
    StatisticsPrint::Input in{
        period(), QStringLiteral("Rehabilitace Lipová"), KorkoFigures{200, 20, 8, 9600},
        *f,       QStringLiteral("(LTV - 21111)\n"),     {QStringLiteral("/tmp/graf1.png")}};
    const auto report = StatisticsPrint::report(t->programDir(), in);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_TRUE(report->html.contains(QStringLiteral("Statistický výkaz I.Q/2025")));
    EXPECT_TRUE(report->html.contains(QStringLiteral("0,500")));
    // Either text passes, so this does not fix how the Z000 line is printed.
    EXPECT_TRUE(report->html.contains(QStringLiteral("Z000")) ||
                report->html.contains(QStringLiteral("Ostatní diagnózy")));
    // Image paths must appear in the HTML as file URLs.
    EXPECT_TRUE(report->html.contains(QStringLiteral("file:///tmp/graf1.png")));
}

} // namespace
