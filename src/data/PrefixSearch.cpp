#include "data/PrefixSearch.h"

#include <QCollator>
#include <QLocale>

namespace velmora::PrefixSearch {

namespace {

// Above every letter in the Czech collation of both engines (the Unicode collation puts U+FFFF last).
constexpr char16_t kLast = 0xFFFF;

// The lower of the prefix's case variants: texts that differ only in case sort by case last, so every
// text beginning with the prefix in any case sorts at or after it.
QString lowestCase(const QString& prefix)
{
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    const QString lower = prefix.toLower();
    const QString upper = prefix.toUpper();
    return collator.compare(lower, upper) <= 0 ? lower : upper;
}

Range czechRange(const QString& prefix)
{
    return {lowestCase(prefix), prefix + QChar(kLast)};
}

// The next digit string of the same length or shorter: "0859" -> "086", "99" -> "" (no bound).
QString nextDigits(QString digits)
{
    while (!digits.isEmpty() && digits.back() == QLatin1Char('9'))
        digits.chop(1);
    if (!digits.isEmpty())
        digits.back() = QChar(digits.back().unicode() + 1);
    return digits;
}

} // namespace

std::vector<Range> ranges(const QString& prefix, bool czech)
{
    if (prefix.isEmpty())
        return {};
    if (czech) {
        std::vector<Range> result{czechRange(prefix)};
        // "c" also begins the letter CH, which sorts after H: its words are a second range.
        if (prefix.back().toLower() == QLatin1Char('c'))
            result.push_back(czechRange(prefix + QLatin1Char('h')));
        return result;
    }
    for (const QChar c : prefix)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return {{prefix, nextDigits(prefix)}};
}

} // namespace velmora::PrefixSearch
