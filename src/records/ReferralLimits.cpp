/*
 * Builds the referral-limit table from the settings rows, or from the built-in rows when none can
 * be read, and answers deadline and warning questions for an issue date. Every question goes
 * through forIssueDate, which relies on the constructor having sorted the rows and on the table
 * holding at least one row, since both factories only ever pass a non-empty list.
 */
#include "records/ReferralLimits.h"

#include "app/Settings.h"

#include <algorithm>
#include <optional>

namespace velmora::records {

namespace {

const QString kSection = QStringLiteral("Zadanky");
// Only the keys Lhuty1 to Lhuty99 are read.
constexpr int kMaxRows = 99;

QString shown(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// "2026-01-01, 14, 40, 5"
std::optional<ReferralLimit> parseRow(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // A row needs exactly four comma-separated parts; a fifth part or a missing one drops the
    // whole row.
    if (parts.size() != 4)
        return std::nullopt;
    ReferralLimit row;
    row.issuedFrom = QDate::fromString(parts[0].trimmed(), Qt::ISODate);
    bool ok[3] = {};
    row.bookingDays = parts[1].trimmed().toInt(&ok[0]);
    row.startDays = parts[2].trimmed().toInt(&ok[1]);
    row.careMonths = parts[3].trimmed().toInt(&ok[2]);
    // Booking and care limits must be at least 1, while a start limit of 0 is allowed and means no
    // start limit.
    if (!row.issuedFrom.isValid() || !ok[0] || !ok[1] || !ok[2] || row.bookingDays < 1 || row.startDays < 0 ||
        row.careMonths < 1)
        return std::nullopt;
    return row;
}

} // namespace

ReferralLimits::ReferralLimits(std::vector<ReferralLimit> rows) : m_rows(std::move(rows))
{
    // Stable sort: rows with the same start date keep their settings order, so forIssueDate picks
    // the one listed last.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const ReferralLimit& a, const ReferralLimit& b) { return a.issuedFrom < b.issuedFrom; });
}

ReferralLimits ReferralLimits::builtIn()
{
    // The same rows as the shipped settings file.
    return ReferralLimits({{QDate(2000, 1, 1), 7, 0, 3}, {QDate(2026, 1, 1), 14, 40, 5}});
}

ReferralLimits ReferralLimits::fromSettings(const Settings& settings)
{
    std::vector<ReferralLimit> rows;
    for (int i = 1; i <= kMaxRows; ++i) {
        const QString text = settings.value(kSection, QStringLiteral("Lhuty%1").arg(i)).trimmed();
        // The first empty key ends the list, but an unreadable row is only skipped and reading
        // goes on.
        if (text.isEmpty())
            break;
        if (auto row = parseRow(text))
            rows.push_back(*row);
    }
    return rows.empty() ? builtIn() : ReferralLimits(std::move(rows));
}

const ReferralLimit& ReferralLimits::forIssueDate(const QDate& issued) const
{
    // upper_bound finds the first row starting after `issued`; the row before it governs. With the
    // built-in rows, a referral issued on the second row's start date takes the second row, one
    // issued the day before takes the first.
    auto after = std::upper_bound(m_rows.begin(), m_rows.end(), issued,
                                  [](const QDate& d, const ReferralLimit& row) { return d < row.issuedFrom; });
    return after == m_rows.begin() ? m_rows.front() : *(after - 1);
}

QDate ReferralLimits::bookingDeadline(const QDate& issued) const
{
    return issued.addDays(forIssueDate(issued).bookingDays);
}

QDate ReferralLimits::startDeadline(const QDate& issued) const
{
    const int days = forIssueDate(issued).startDays;
    // For the first built-in row (start limit 0) this gives an invalid date, which
    // procedureWarning treats as no start limit.
    return days > 0 ? issued.addDays(days) : QDate();
}

QDate ReferralLimits::careDeadline(const QDate& issued) const
{
    // A month later on the same day, or the month's last day when it is shorter (31.1. -> 30.6.).
    return issued.addMonths(forIssueDate(issued).careMonths);
}

bool ReferralLimits::careEnded(const QDate& issued, const QDate& today) const
{
    return issued.isValid() && today > careDeadline(issued);
}

QString ReferralLimits::bookingWarning(const QDate& issued, const QDate& today) const
{
    if (!issued.isValid() || today <= bookingDeadline(issued))
        return {};
    return QStringLiteral("Žádanka je starší %1 dnů !").arg(forIssueDate(issued).bookingDays);
}

QString ReferralLimits::procedureWarning(const QDate& issued, const QDate& date, bool first) const
{
    if (!issued.isValid() || !date.isValid())
        return {};
    // The care limit is checked before the start limit, so a first procedure past both gets only
    // the care warning.
    if (date > careDeadline(issued))
        return QStringLiteral("Péče na žádanku měla skončit nejpozději %1 !").arg(shown(careDeadline(issued)));
    const QDate start = startDeadline(issued);
    // Under the second built-in row, a referral issued 10 January must start by 19 February; a
    // first procedure on 20 February gets this warning, a later one does not.
    if (first && start.isValid() && date > start)
        return QStringLiteral("Terapie na žádanku měla být zahájena nejpozději %1 !").arg(shown(start));
    return {};
}

} // namespace velmora::records
