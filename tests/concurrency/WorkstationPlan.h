#pragma once

#include <QDate>
#include <QString>

// What the workstations of the several-workstations test work on, shared by the worker and the test that
// prepares the practice and checks the result.
namespace velmora::concurrency {

inline const QString kFacility = QStringLiteral("11111111");

// Procedures are dated on one of kDays days spread over the last three months, ending a few days before
// today. Batches bill up to the end of one of those months (yesterday for the current one), so batches of
// one month are made by every workstation and numbered from the same sequence.
constexpr int kDays = 20;
inline QDate procedureDay(const QDate& today, int index)
{
    return today.addDays(-6 - 4 * index);
}
inline QDate cutoff(const QDate& today, int monthsBack)
{
    if (monthsBack == 0)
        return today.addDays(-1);
    const QDate first(today.year(), today.month(), 1);
    return first.addMonths(-monthsBack + 1).addDays(-1);
}

// The codes entered, by weight: limits of one day (21111 once, 21113 twice in two days), the exercise
// group with 21215, the age codes that exclude the exercise codes on the same day for every patient, and
// one code without limits.
inline QString pickCode(int percent)
{
    static const struct
    {
        int upTo;
        const char* code;
    } weights[] = {{22, "21111"}, {40, "21113"}, {55, "21001"}, {65, "21215"},
                   {75, "21211"}, {82, "21221"}, {91, "09556"}, {100, "09557"}};
    for (const auto& w : weights)
        if (percent < w.upTo)
            return QString::fromLatin1(w.code);
    return QStringLiteral("21001");
}

// The texts a workstation writes into patients and referrals begin with its own mark.
inline QString streetOf(const QString& staff)
{
    return QStringLiteral("Stanice ") + staff;
}

} // namespace velmora::concurrency
