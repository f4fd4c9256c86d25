#pragma once

#include "data/Database.h"

#include <QDate>

namespace velmora::reports {

// The point-value check "SHB": compared with a reference period, how many points the practice may bill
// in the evaluated period for the patients it treats (OpZp = PbRo x PoHo / PoRo) before the insurer
// lowers the point value.
class PointValueCheck
{
public:
    struct Counts
    {
        std::int64_t patients = 0; // distinct patients
        std::int64_t points = 0;
    };
    enum class Tone
    {
        Reserve,
        Border,
        Over
    };
    struct Verdict
    {
        std::int64_t opZp = 0;
        std::int64_t difference = 0; // OpZp - PbHo
        std::int64_t fulfilment = 0; // whole percent, cut
        Tone tone = Tone::Border;
        QString text; // the lines of the result label
    };

    static Result<Counts> count(Database& db, const QString& facilityIcz, const QString& insurer,
                                const QDate& from, const QDate& to);
    // Fails when there are no reference patients (the divisor PoRo is 0).
    static Result<Verdict> verdict(std::int64_t pbRo, std::int64_t poRo, std::int64_t poHo,
                                   std::int64_t pbHo);
    // 1234567 -> "1 234 567"
    static QString groupThousands(std::int64_t value);
};

} // namespace velmora::reports
