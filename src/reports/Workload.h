#pragma once

#include "data/Database.h"
#include "data/Dataset.h"
#include "reports/StatTypes.h"

#include <vector>

namespace velmora::reports {

// The workload coefficient "KORKO": worked minutes of the facility's procedures against the norm of its
// staff. Private procedures (specialty "999") never count.
class Workload
{
public:
    static constexpr int kDefaultHoursPerDay = 10;

    // Both dates given and in order; the Czech message otherwise.
    static Status checkPeriod(const QDate& from, const QDate& to);
    // Hours of a working day as typed: a whole number from 1 to 24.
    static Result<int> parseHours(const QString& text);
    // The staff count of the facility's own parameters row, in hundredths.
    static Result<int> staffHundredths(Database& db, const QString& facilityIcz);

    // Count times unit minutes times KfC / KfJ of each procedure, summed exactly and rounded to a whole
    // minute. A procedure in use with an empty or zero KfJ (or an empty KfC) stops with its code named.
    static Result<std::int64_t> workedMinutes(Database& db, const StatPeriod& period, KorkoMode mode);

    // The procedures the minutes come from, for the item list: RC, Vykon, Datum_V, Davka, Datum_D, Minuty
    // (count times unit minutes, without the coefficients), by date performed; read-only.
    static Status openItems(Dataset& items, const StatPeriod& period, KorkoMode mode);
    static SqlParams bind(const StatPeriod& period);

    // "I.Q/2024" when the period is exactly one calendar quarter of one year, else empty.
    static QString quarterLabel(const QDate& from, const QDate& to);
    // The facility's name from its parameters row; empty when it has none.
    static QString facilityName(Database& db, const QString& facilityIcz);
    // The selection row afresh: one row with no working days, 10 hours a day, no minutes, and the codes
    // of the reported groups for the printout.
    static Status resetSelection(Database& db);
    // The period and the workload into the selection row.
    static Status store(Database& db, const StatPeriod& period, const KorkoFigures& figures);

    // The whole workload of a period: working days of the calendar, the staff of the facility.
    static Result<KorkoFigures> compute(Database& db, const StatPeriod& period, KorkoMode mode,
                                        int hoursPerDay);
    // The same for every month of `year` (for the chart), January first.
    static Result<std::vector<KorkoFigures>> monthly(Database& db, const QString& facilityIcz, int year,
                                                     KorkoMode mode, int hoursPerDay);

    // The workload of the period and of every month of its first year, from one pass over the
    // procedures. `months` stays empty when one of them cannot be computed (the chart is then left out).
    struct WithMonths
    {
        KorkoFigures period;
        std::vector<KorkoFigures> months;
    };
    static Result<WithMonths> computeWithMonths(Database& db, const StatPeriod& period, KorkoMode mode,
                                                int hoursPerDay);

private:
    // Count times unit minutes of one procedure code on one day, with the code's coefficients.
    struct DayMinutes
    {
        QDate day;
        QString code;
        QVariant kfc;
        QVariant kfj;
        std::int64_t minutes = 0;
    };
    static Result<std::vector<DayMinutes>> minutesByDay(Database& db, const StatPeriod& range, KorkoMode mode);
    // The worked minutes of the days from `from` to `to` out of `days`.
    static Result<std::int64_t> sumMinutes(const std::vector<DayMinutes>& days, const QDate& from,
                                           const QDate& to);
    static Result<KorkoFigures> figures(const StatPeriod& period, int staffHundredths, int hoursPerDay,
                                        const std::vector<DayMinutes>& days);
    static QString conditions(KorkoMode mode);
    static QString periodConditions(KorkoMode mode);
};

} // namespace velmora::reports
