#pragma once

#include <QDate>

namespace velmora::reports {

// Czech working days: Monday to Friday without the public holidays. The movable holidays come from
// Easter Sunday of the Gregorian calendar, so any year counts right.
class WorkingDays
{
public:
    static QDate easterSunday(int year);
    static bool isHoliday(const QDate& day);
    static bool isWorkingDay(const QDate& day);
    // Days from `from` to `to`, both included; 0 when the period ends before it begins.
    static int count(const QDate& from, const QDate& to);
};

} // namespace velmora::reports
