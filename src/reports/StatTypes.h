#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::reports {

// One facility and one period, both days included.
struct StatPeriod
{
    QString facilityIcz;
    QDate from;
    QDate to;
};

// Which procedures the workload counts.
enum class KorkoMode
{
    ByBatchDate,       // by the date of the batch that took them
    PerformedAll,      // by the date performed
    PerformedBilled,   // performed and already in a batch
    PerformedUnbilled, // performed and not yet in a batch
};

// Which referrals the statistical report counts.
enum class ReferralState
{
    All,
    Closed,
    Open
};

// The workload figures: the norm is staff x working days x hours a day.
struct KorkoFigures
{
    int staffHundredths = 0; // "Fyzický počet pracovníků" kept in hundredths (1.5 staff = 150)
    int workingDays = 0;
    int hoursPerDay = 0;
    std::int64_t workedMinutes = 0;

    // Minutes of the norm times 100, exact whatever the staff fraction.
    std::int64_t normMinutesTimes100() const
    {
        return std::int64_t(staffHundredths) * workingDays * hoursPerDay * 60;
    }
    // The coefficient in thousandths, rounded half up; 0 without a norm.
    std::int64_t korkoThousandths() const
    {
        const std::int64_t norm = normMinutesTimes100();
        return norm > 0 ? (workedMinutes * 100 * 1000 * 2 + norm) / (2 * norm) : 0;
    }
};

struct StatGroupRow
{
    QString code; // "LTV", "KR", "FT", "" for the rest
    QString name;
    std::int64_t count = 0;
};

struct StatDiagRow
{
    QString from;
    QString to;
    QString line;
    QString name;
    std::int64_t men = 0;
    std::int64_t women = 0;
    std::int64_t fresh = 0;
    std::int64_t total = 0;
};

struct StatisticalFigures
{
    std::vector<StatGroupRow> groups;
    std::vector<StatDiagRow> diagnoses;
    std::int64_t groupsTotal = 0;    // every group
    std::int64_t selectedGroups = 0; // the groups with a code
    std::int64_t patients = 0;
    std::int64_t men = 0;
    std::int64_t women = 0;
    std::int64_t fresh = 0;
    std::int64_t total = 0;
};

} // namespace velmora::reports
