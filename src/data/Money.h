#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace velmora {

// An amount in Kč kept as whole haléře, so sums and products never drift. Also serves point values
// (Kč per point with two decimals).
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromHalere(std::int64_t halere) { return Money(halere); }
    // Reads what the engines return for a decimal column: exact text on PostgreSQL, a number on SQLite.
    static std::optional<Money> fromVariant(const QVariant& value);
    // "12.5", "12,50", "-3" ...; no thousands separators.
    static std::optional<Money> parse(QString text);

    constexpr std::int64_t halere() const { return m_halere; }
    // Text with a full stop and two decimals, as files and SQL literals want it.
    QString toString() const;
    // Czech display: "1 234,50".
    QString toDisplayString() const;
    // Amount for `points` at this point value (exact: whole points times haléře per point).
    Money timesPoints(std::int64_t points) const { return Money(m_halere * points); }

    constexpr Money operator+(Money other) const { return Money(m_halere + other.m_halere); }
    constexpr Money operator-(Money other) const { return Money(m_halere - other.m_halere); }
    constexpr Money& operator+=(Money other)
    {
        m_halere += other.m_halere;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(std::int64_t halere) : m_halere(halere) {}
    std::int64_t m_halere = 0;
};

} // namespace velmora
