/*
 * Formats numbers with a decimal comma and blank-grouped thousands. format() rounds with
 * QString::number, trims trailing zeros, pads the whole part, and adds the sign last.
 */
#include "data/CzechNumbers.h"

#include <algorithm>
#include <cmath>

namespace velmora::CzechNumbers {

// A blank is inserted every three digits counted from the right: "1234567" gets one at index 4,
// then one at index 1.
QString groupThousands(QString digits)
{
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

QString plain(double value)
{
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Rounding happens before the sign test, so -0.004 with two decimals gives "0.00", then "0" with
// no minus. With minimum 2 and maximum 3 decimals, 12.5 gives "12.500" and then "12,50".
QString format(double value, const Layout& layout)
{
    const QString text = QString::number(std::fabs(value), 'f', layout.maxDecimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    QString decimals = dot < 0 ? QString() : text.mid(dot + 1);
    while (decimals.size() > layout.minDecimals && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (whole == QLatin1String("0") && layout.minIntegerDigits == 0 && !decimals.isEmpty())
        whole.clear();
    while (whole.size() < layout.minIntegerDigits)
        whole.prepend(QLatin1Char('0'));
    if (layout.grouping)
        whole = groupThousands(whole);
    QString out = whole;
    if (!decimals.isEmpty())
        out += QLatin1Char(',') + decimals;
    const bool zero = std::none_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace velmora::CzechNumbers
