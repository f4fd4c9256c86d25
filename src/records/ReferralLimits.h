#pragma once

#include <QDate>
#include <QString>

#include <vector>

namespace velmora {
class Settings;
}

namespace velmora::records {

// The time limits of a physiotherapy referral under the rules in force on its issue date.
struct ReferralLimit
{
    QDate issuedFrom;     // the rules govern referrals issued from this day on
    int bookingDays = 0;  // the patient books within this many days of issue
    int startDays = 0;    // the first therapy within this many days of issue; 0: no such limit
    int careMonths = 0;   // all care within this many months of issue

    bool operator==(const ReferralLimit&) const = default;
};

// The table of referral limits, keyed by the issue date. It comes from the settings ([Zadanky] Lhuty1,
// Lhuty2, ...: "from, booking days, start days, care months"), so a change of the rules is a change of
// the settings file. Every deadline is the last day still within its limit.
class ReferralLimits
{
public:
    // The rules the program was written for; used when the settings hold no readable row.
    static ReferralLimits builtIn();
    // Rows that cannot be read are left out.
    static ReferralLimits fromSettings(const Settings& settings);

    const std::vector<ReferralLimit>& rows() const { return m_rows; }
    // The row with the latest start not after `issued`; an issue date before every row takes the first.
    const ReferralLimit& forIssueDate(const QDate& issued) const;

    QDate bookingDeadline(const QDate& issued) const;
    QDate startDeadline(const QDate& issued) const; // invalid when the rules set no start limit
    QDate careDeadline(const QDate& issued) const;
    // The care limit has passed by `today`.
    bool careEnded(const QDate& issued, const QDate& today) const;

    // The warning about a referral inserted `today` that should have been booked earlier; empty if none.
    QString bookingWarning(const QDate& issued, const QDate& today) const;
    // The warning about a procedure on `date` on a referral issued on `issued` (`first`: no procedure
    // of the referral is earlier); empty if the date is within the limits.
    QString procedureWarning(const QDate& issued, const QDate& date, bool first) const;

private:
    explicit ReferralLimits(std::vector<ReferralLimit> rows);
    std::vector<ReferralLimit> m_rows; // ordered by issuedFrom, never empty
};

} // namespace velmora::records
