#pragma once

#include "data/Database.h"
#include "reports/StatTypes.h"

#include <vector>

namespace velmora::reports {

// The statistical report "Statistický výkaz": procedures by statistical group (`StatVyk`) and referrals
// by diagnosis range (`StatDiag`) split into men, women, new and all, with the number of patients.
// The rows of both tables come with the database; only their counts change.
class StatisticalReport
{
public:
    // Every count of both tables back to 0.
    static Status reset(Database& db);
    static Result<StatisticalFigures> compute(Database& db, const StatPeriod& period, ReferralState state);
    // Writes the counts into `StatVyk`, `StatDiag` and the selection row, all or nothing.
    static Status store(Database& db, const StatisticalFigures& figures);

    // Procedures of each group (in the order of `compute`'s groups) in every month the period touches.
    struct Month
    {
        QDate first;
        std::vector<std::int64_t> counts;
    };
    static Result<std::vector<Month>> monthlyGroups(Database& db, const StatPeriod& period,
                                                    ReferralState state);

    // The report and its monthly groups from one pass over the period's procedures.
    struct WithMonths
    {
        StatisticalFigures figures;
        std::vector<Month> months;
    };
    static Result<WithMonths> computeWithMonths(Database& db, const StatPeriod& period, ReferralState state);

    // The codes of the procedures in use of the three reported groups, for the printed report's footnote.
    static Result<QString> groupCodesText(Database& db);

private:
    // Procedures of one group code performed on one day.
    struct DayCount
    {
        QDate day;
        QString code;
        std::int64_t count = 0;
    };
    static Result<std::vector<StatGroupRow>> groupRows(Database& db);
    static Result<std::vector<DayCount>> groupsByDay(Database& db, const StatPeriod& period,
                                                     ReferralState state);
    // The counts of `days` from `from` to `to` into `groups`.
    static void countGroups(const std::vector<DayCount>& days, const QDate& from, const QDate& to,
                            std::vector<StatGroupRow>& groups);
    static std::vector<Month> months(const StatPeriod& period, const std::vector<StatGroupRow>& groups,
                                     const std::vector<DayCount>& days);
    // Everything but the procedure groups: the referrals by diagnosis and the patients.
    static Status countReferrals(Database& db, const StatPeriod& period, ReferralState state,
                                 StatisticalFigures& f);
};

} // namespace velmora::reports
