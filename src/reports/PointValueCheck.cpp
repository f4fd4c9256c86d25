/*
 * Counts the patients and points a facility billed to one insurer in a period. It then turns the
 * reference and evaluated figures into OpZp, the gap to it, and a verdict of several lines with a
 * tone for the result label. count yields the pairs that verdict takes as PbRo/PoRo and PbHo/PoHo.
 * verdict is arithmetic only, and groupThousands formats the gap.
 */
#include "reports/PointValueCheck.h"

#include "reports/Ratio.h"

namespace velmora::reports {

Result<PointValueCheck::Counts> PointValueCheck::count(Database& db, const QString& facilityIcz,
                                                       const QString& insurer, const QDate& from,
                                                       const QDate& to)
{
    // Procedures reach the facility through their staff code. Points are count times unit points,
    // and coalesce turns an empty period into 0 rather than null. The upper bound is the day after
    // `to` with a strict less-than, so the whole last day counts even when Datum carries a time.
    auto q = db.query(
        QStringLiteral("select count(distinct Vykony.PKPacienta), coalesce(sum(Vykony.Pocet*Vykony.JBody),0) "
                       "from Vykony join Pracov on Vykony.RHPrac=Pracov.Kod "
                       "where Pracov.ICZ=:icz and Vykony.KodZP=:zp "
                       "and Vykony.Datum>=:od and Vykony.Datum<:po"),
        {{QStringLiteral(":icz"), facilityIcz},
         {QStringLiteral(":zp"), insurer.trimmed()},
         {QStringLiteral(":od"), from},
         {QStringLiteral(":po"), to.addDays(1)}});
    if (!q)
        return q.status();
    Counts c;
    // An aggregate query gives one row; without one, Counts stays 0 and 0.
    if (q->next()) {
        c.patients = q->value(0).toLongLong();
        c.points = q->value(1).toLongLong();
    }
    return c;
}

QString PointValueCheck::groupThousands(std::int64_t value)
{
    // Works on the magnitude and inserts a space every three digits from the right. "1234567" gets
    // one at 4 and then at 1, giving "1 234 567"; the sign is added back in front.
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

Result<PointValueCheck::Verdict> PointValueCheck::verdict(std::int64_t pbRo, std::int64_t poRo,
                                                          std::int64_t poHo, std::int64_t pbHo)
{
    // Checked here because the Ratio below divides by PoRo, and its denominator must not be 0.
    if (poRo == 0)
        return Result<Verdict>::failure(QStringLiteral(
            "V referenčním období nejsou žádní ošetření pojištěnci (PoRo = 0), OpZp nelze spočítat."));
    Verdict v;
    // OpZp = PoHo × PbRo / PoRo, kept exact in 128 bits and rounded half away from zero. PbRo
    // 1000, PoRo 3 and PoHo 2 give 2000/3 ≈ 666.67, so 667.
    v.opZp = Ratio(Ratio::Int(poHo) * pbRo, poRo).rounded();
    v.difference = v.opZp - pbHo;
    // PbHo × 100 / OpZp is cut toward zero, so PbHo 600 and OpZp 667 give 89.95 and then 89. OpZp
    // 0 gives 0 instead of dividing by it.
    v.fulfilment = v.opZp == 0 ? 0 : Ratio(Ratio::Int(pbHo) * 100, v.opZp).truncated();
    // The text shows the gap's magnitude; the wording of each branch carries its sign.
    const QString amount = groupThousands(v.difference < 0 ? -v.difference : v.difference);
    const QString last = QStringLiteral("Plnění je na %1 %").arg(v.fulfilment);
    QStringList lines;
    if (v.difference > 0) {
        v.tone = Tone::Reserve;
        lines = {QStringLiteral("K překročení hranice pro"),
                 QStringLiteral("krácení hodnoty bodů"),
                 QStringLiteral("máte ještě,"),
                 QStringLiteral("při stejném počtu"),
                 QStringLiteral("ošetřených pojištěnců,"),
                 QStringLiteral("rezervu %1 bodů.").arg(amount)};
    } else if (v.difference == 0) {
        v.tone = Tone::Border;
        lines = {QStringLiteral("Jste přesně na hranici"), QStringLiteral("pro krácení hodnoty bodů.")};
    } else {
        v.tone = Tone::Over;
        lines = {QStringLiteral("Hranici pro krácení"), QStringLiteral("hodnoty bodů"),
                 QStringLiteral("jste již překročili"), QStringLiteral("o %1 bodů.").arg(amount)};
    }
    // A line holding one space separates the message from the fulfilment line.
    lines << QStringLiteral(" ") << last;
    v.text = lines.join(QLatin1Char('\n'));
    return v;
}

} // namespace velmora::reports
