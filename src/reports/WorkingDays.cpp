/*
 * Decides Czech public holidays and working days, and counts working days in an inclusive period.
 * isHoliday checks the fixed month-day table first, then the two Easter-based days derived from
 * easterSunday, and isWorkingDay adds the weekday test.
 */
#include "reports/WorkingDays.h"

namespace velmora::reports {

namespace {

// Good Friday became a public holiday in 2016.
constexpr int kFirstGoodFridayHoliday = 2016;

bool isFixedHoliday(const QDate& day)
{
    static constexpr int fixed[][2] = {{1, 1},   {5, 1},   {5, 8},   {7, 5},   {7, 6},  {9, 28},
                                       {10, 28}, {11, 17}, {12, 24}, {12, 25}, {12, 26}};
    for (const auto& [month, dayOfMonth] : fixed)
        if (day.month() == month && day.day() == dayOfMonth)
            return true;
    return false;
}

} // namespace

// Example for 2024: a=10, b=20, c=24, h=4, l=5, m=0, so h+l-7m+114=123, giving month 123/31=3 and
// day 123%31+1=31, that is 31 March 2024.
QDate WorkingDays::easterSunday(int year)
{
    // The anonymous Gregorian computus (Meeus/Jones/Butcher).
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int dayOfMonth = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, dayOfMonth);
}

bool WorkingDays::isHoliday(const QDate& day)
{
    if (isFixedHoliday(day))
        return true;
    const QDate easter = easterSunday(day.year());
    // Easter Monday counts in every year, but Good Friday only from the threshold year on; for
    // 2024 these are 1 April and 29 March.
    if (day == easter.addDays(1))
        return true;
    return day.year() >= kFirstGoodFridayHoliday && day == easter.addDays(-2);
}

bool WorkingDays::isWorkingDay(const QDate& day)
{
    // Qt numbers the days from Monday 1 to Sunday 7, so "below Saturday" means Monday to Friday.
    return day.dayOfWeek() < Qt::Saturday && !isHoliday(day);
}

int WorkingDays::count(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return 0;
    int days = 0;
    for (QDate day = from; day <= to; day = day.addDays(1))
        if (isWorkingDay(day))
            ++days;
    return days;
}

} // namespace velmora::reports
