/*
 * Tests the prints and the code-to-name lookup of the overview over the small practice. The first
 * test confirms criteria on an OverviewEngine and checks three things: which summary report is
 * picked, that the print follows the engine's summary order, and that the visits plan is refused
 * until the criteria name a day of next visits. It also checks that an engine without full access
 * cannot print the summary. The second test looks up display names for codes of several criteria,
 * including empty, unknown and quoted codes.
 */
#include "OverviewFixture.h"

#include "reports/overview/OverviewEngine.h"
#include "reports/overview/OverviewNames.h"
#include "reports/overview/OverviewPrints.h"

using namespace velmora;
using velmora::test::OverviewPractice;

namespace {

using OverviewPrintsTest = OverviewPractice;

OverviewCriteria criteria(const char* text)
{
    // A text that fails to parse falls back to the initial criteria, so a mistyped case quietly
    // tests the defaults instead of failing.
    return OverviewCriteria::parse(QString::fromUtf8(text)).valueOr(OverviewCriteria::initial());
}

TEST_F(OverviewPrintsTest, TheSummaryPrintFollowsItsOrderAndTheVisitsPlanNeedsADay)
{
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(criteria("Pocet=0")).ok());
    EXPECT_EQ(OverviewPrints::summaryReport(engine), QStringLiteral("SumZad"));
    auto report = OverviewPrints::summary(t->programDir(), engine);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_LT(report->html.indexOf(QStringLiteral("NOVÁK Jana")), report->html.indexOf(QStringLiteral("ŽLUŤOUČKÁ Jana")));
    // Sorting the summary by birth number switches the report name, and the next print carries
    // that name.
    ASSERT_TRUE(engine.sortSummary(SummaryOrder::ByBirthNumber).ok());
    EXPECT_EQ(OverviewPrints::summaryReport(engine), QStringLiteral("SumZadB"));
    report = OverviewPrints::summary(t->programDir(), engine);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_EQ(report->name, QStringLiteral("SumZadB"));

    // The criteria confirmed so far name no visit day, so the plan is refused with the engine's
    // own message.
    const auto refused = OverviewPrints::visits(t->programDir(), engine);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), OverviewPrints::noVisitDayMessage());

    ASSERT_TRUE(engine.confirm(criteria("DatPokr=2026-03-10")).ok());
    const auto visits = OverviewPrints::visits(t->programDir(), engine);
    ASSERT_TRUE(visits.ok()) << visits.message().toStdString();
    EXPECT_TRUE(visits->html.contains(QStringLiteral("10.03.2026")));
    EXPECT_TRUE(visits->html.contains(QStringLiteral("09:30")));
    EXPECT_TRUE(visits->html.contains(QStringLiteral("8001011234")));

    OverviewEngine restricted(db(), false);
    ASSERT_TRUE(restricted.confirm(OverviewCriteria::initial()).ok());
    EXPECT_FALSE(OverviewPrints::summary(t->programDir(), restricted).ok());
}

TEST_F(OverviewPrintsTest, NamesBesideTheCodes)
{
    // An empty workplace code and an unknown one both give the whole-practice name; a code
    // containing a quote gives an empty name.
    const struct
    {
        const char* criterion;
        const char* code;
        QString name;
    } cases[] = {
        {"ICZOL", "87654321", QStringLiteral("MUDr. ČERNÁ Olga")},
        {"RCPac", "8552023456", QStringLiteral("ŽLUŤOUČKÁ Jana")},
        {"RhP", "02", QStringLiteral("DVOŘÁK Petr")},
        {"ICZ", "11111111", QStringLiteral("Rehabilitace Lipová")},
        {"ICZ", "", OverviewNames::wholePractice()},
        {"ICZ", "99999999", OverviewNames::wholePractice()},
        {"ICZGL", "1234'678", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverviewNames::of(db(), QLatin1String(c.criterion), QLatin1String(c.code)), c.name) << c.criterion;
}

} // namespace
