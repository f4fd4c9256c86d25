/*
 * Checks UnbilledOverview against the Practice fixture. Procedures are added around the first
 * recent day, and one of them is put into a batch. olderThanRecent must then return only this
 * facility's procedures that are in no batch and dated before that day, sorted by insurer and then
 * by date.
 */
#include "BillingFixture.h"

#include "billing/UnbilledOverview.h"

using namespace velmora;
using namespace velmora::billing;

namespace {

using Overview = billing::test::Practice;

// Cut-off 31 March 2026: the recent months begin on 29 December 2025.
TEST_F(Overview, ListsTheFacilitysProceduresInNoBatchFromBeforeTheRecentMonths)
{
    EXPECT_EQ(UnbilledOverview::firstRecentDay(kCutoff), QDate(2025, 12, 29));
    addProcedure(cpzp, QDate(2025, 12, 28), 1, 40, QStringLiteral("02"));      // the last old day
    addProcedure(vzp, QDate(2025, 12, 29), 1, 50);                             // recent
    // Count 2 with 60 points and 20 minutes each is reported as 120 points and 40 minutes.
    addProcedure(vzp, QDate(2025, 11, 3), 2, 60, QStringLiteral("01"), 1, 20); // released for correction
    // Staff 03 works at the other facility, so this procedure is left out.
    addProcedure(vzp, QDate(2025, 10, 1), 1, 70, QStringLiteral("03"));        // another facility's staff
    const int billed = addProcedure(vzp, QDate(2025, 10, 2), 1, 80);
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Davka='251001', PKDavky=1, PorD=1 where IDVykonu=:id"),
                          {{QStringLiteral(":id"), billed}})
                    .ok());

    const auto rows = UnbilledOverview::olderThanRecent(db(), kFacility, kCutoff);
    ASSERT_TRUE(rows.ok()) << rows.message().toStdString();
    ASSERT_EQ(rows->size(), 2u);
    // By insurer, then date.
    const UnbilledProcedure& first = (*rows)[0];
    EXPECT_EQ(first.kodZP, QStringLiteral("111"));
    EXPECT_EQ(first.date, QDate(2025, 11, 3));
    EXPECT_EQ(first.facilityIcz, kFacility);
    EXPECT_EQ(first.birthNumber, QStringLiteral("8001011234"));
    EXPECT_EQ(first.insuranceType, QStringLiteral("1"));
    EXPECT_EQ(first.referralDate, QDate(2026, 1, 5));
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(first.minutes, 40);
    EXPECT_EQ(first.points, 120);
    EXPECT_EQ(first.staff, QStringLiteral("01"));
    EXPECT_EQ(first.porD, 1);
    EXPECT_EQ((*rows)[1].kodZP, QStringLiteral("205"));
    EXPECT_EQ((*rows)[1].date, QDate(2025, 12, 28));

    // An invalid cut-off yields no rows. Because the failure fallback is a list with one default
    // row, an empty result also shows that the call succeeded.
    EXPECT_TRUE(UnbilledOverview::olderThanRecent(db(), kFacility, QDate()).valueOr({{}}).empty());
}

} // namespace
