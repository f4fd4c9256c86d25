/*
 * Converts database values and typed text into Money held as whole haléře, and formats it back.
 * fromVariant dispatches on the variant's type: integers count whole Kč, floating values are
 * rounded to haléře, and everything else goes through parse. Every path rejects amounts whose
 * haléře would not fit in 64 bits.
 */
#include "data/Money.h"

#include "data/CzechNumbers.h"

#include <cmath>
#include <limits>

namespace velmora {

namespace {

// The largest whole amount in Kč whose haléře still fit the integer; anything beyond is no amount.
constexpr std::int64_t kMaxWhole = std::numeric_limits<std::int64_t>::max() / 100 - 1;

} // namespace

std::optional<Money> Money::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const std::int64_t whole = value.toLongLong();
        // A ULongLong above the signed range turns negative in toLongLong and is rejected.
        if (whole > kMaxWhole || whole < -kMaxWhole || (value.typeId() == QMetaType::ULongLong && whole < 0))
            return std::nullopt;
        return Money(whole * 100);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Binary fractions of a stored two-decimal value are within far less than half a haléř.
        const double halere = std::round(value.toDouble() * 100.0);
        if (!std::isfinite(halere) || std::fabs(halere) > double(kMaxWhole) * 100.0)
            return std::nullopt;
        return Money(static_cast<std::int64_t>(halere));
    }
    default:
        return parse(value.toString());
    }
}

std::optional<Money> Money::parse(QString text)
{
    // A decimal comma becomes a full stop, so "12,5" gives whole "12" and fraction "5", padded to
    // "50", which makes 1250 haléře.
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // A lone sign or a lone point leaves both parts empty, while ".5" still gives 50 haléře.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (const QString& part : {whole, fraction})
        for (QChar c : part)
            if (!c.isDigit())
                return std::nullopt;
    // More than two decimals round half away from zero.
    bool roundUp = false;
    if (fraction.size() > 2) {
        // Only the third decimal decides the rounding: "-3.456" keeps "45", rounds up to 346 and
        // gives -346 haléře.
        roundUp = fraction.at(2) >= QLatin1Char('5');
        fraction.truncate(2);
    }
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    bool ok = true;
    const std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    // units is at most kMaxWhole, so units × 100 plus at most 100 cannot overflow.
    if (!ok || units > kMaxWhole)
        return std::nullopt;
    std::int64_t halere = units * 100 + fraction.toInt() + (roundUp ? 1 : 0);
    return Money(negative ? -halere : halere);
}

QString Money::toString() const
{
    // Digits come from the absolute value so the sign is written once: -5 haléře gives "-0.05".
    const std::int64_t absolute = m_halere < 0 ? -m_halere : m_halere;
    return QStringLiteral("%1%2.%3")
        .arg(m_halere < 0 ? QStringLiteral("-") : QString())
        .arg(absolute / 100)
        .arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

QString Money::toDisplayString() const
{
    const std::int64_t absolute = m_halere < 0 ? -m_halere : m_halere;
    return QStringLiteral("%1%2,%3")
        .arg(m_halere < 0 ? QStringLiteral("-") : QString(), CzechNumbers::groupThousands(QString::number(absolute / 100)))
        .arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

} // namespace velmora
