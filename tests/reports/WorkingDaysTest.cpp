/*
 * Checks WorkingDays, the count of working days in an inclusive date range with its Easter
 * computation, and the KorkoFigures arithmetic that turns staff in hundredths, days, hours and
 * worked minutes into a ratio in thousandths.
 */
#include "reports/WorkingDays.h"
#include "reports/StatTypes.h"

#include <gtest/gtest.h>

using velmora::reports::KorkoFigures;
using velmora::reports::WorkingDays;

// The years span three centuries, including 22 March 2285.
TEST(WorkingDays, EasterSundayByTheComputus)
{
    const QDate cases[] = {QDate(2000, 4, 23), QDate(2016, 3, 27), QDate(2019, 4, 21), QDate(2024, 3, 31),
                           QDate(2030, 4, 21), QDate(2031, 4, 13), QDate(2038, 4, 25), QDate(2285, 3, 22)};
    for (const QDate& easter : cases)
        EXPECT_EQ(WorkingDays::easterSunday(easter.year()), easter) << easter.year();
}

TEST(WorkingDays, CountsPeriods)
{
    struct Case
    {
        QDate from;
        QDate to;
        int days;
        const char* what;
    };
    // Easter Monday 2031 must be found as well, so it cannot rest on a list of years; Good Friday
    // counts as a holiday in 2016 but not in 2015, and a reversed period gives 0.
    const Case cases[] = {
        {QDate(2024, 4, 1), QDate(2024, 4, 1), 0, "Easter Monday 2024"},
        {QDate(2031, 4, 14), QDate(2031, 4, 14), 0, "Easter Monday 2031, past any table"},
        {QDate(2031, 4, 15), QDate(2031, 4, 15), 1, "the Tuesday after it"},
        {QDate(2015, 4, 3), QDate(2015, 4, 3), 1, "Good Friday 2015 was still worked"},
        {QDate(2016, 3, 25), QDate(2016, 3, 25), 0, "Good Friday 2016 is a holiday"},
        {QDate(2024, 6, 5), QDate(2024, 6, 5), 1, "one working day"},
        {QDate(2024, 6, 8), QDate(2024, 6, 8), 0, "one Saturday"},
        {QDate(2024, 12, 23), QDate(2025, 1, 3), 6, "Christmas and New Year across the year boundary"},
        {QDate(2024, 1, 1), QDate(2024, 12, 31), 252, "the year 2024"},
        {QDate(2024, 5, 1), QDate(2024, 5, 10), 6, "1 and 8 May on Wednesdays"},
        {QDate(2024, 3, 2), QDate(2024, 3, 1), 0, "a period upside down"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkingDays::count(c.from, c.to), c.days) << c.what;
}

TEST(Korko, NormAndCoefficient)
{
    // The norm 2 x 20 x 8 x 60 = 19 200 minutes is kept times 100 so that hundredths of staff stay
    // whole numbers.
    KorkoFigures f{200, 20, 8, 9600};
    EXPECT_EQ(f.normMinutesTimes100(), 19200 * 100);
    EXPECT_EQ(f.korkoThousandths(), 500);

    f.workedMinutes = 1; // 1/19200 = 0.0000521: below half a thousandth
    EXPECT_EQ(f.korkoThousandths(), 0);
    f = KorkoFigures{150, 1, 1, 45}; // 1.5 staff, one hour: 45 of 90 minutes
    EXPECT_EQ(f.korkoThousandths(), 500);

    // Zero staff or zero days gives 0 instead of a division by zero.
    EXPECT_EQ((KorkoFigures{0, 20, 8, 9600}.korkoThousandths()), 0) << "no staff";
    EXPECT_EQ((KorkoFigures{200, 0, 8, 9600}.korkoThousandths()), 0) << "no working days";
}
