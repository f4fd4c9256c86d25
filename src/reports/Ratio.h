#pragma once

#include <QString>

#include <cstdint>

namespace velmora::reports {

// An exact fraction of whole numbers, so that averages and shares of haléře and points are compared
// and summed without rounding; only the display rounds.
class Ratio
{
public:
    using Int = __int128;

    Ratio() = default;
    Ratio(std::int64_t whole) : m_num(whole) {}
    // `den` must not be 0; the callers check their divisors first and report them in Czech.
    Ratio(Int num, Int den);

    Int numerator() const { return m_num; }
    Int denominator() const { return m_den; }

    Ratio operator+(const Ratio& other) const;
    Ratio operator-(const Ratio& other) const;
    Ratio operator*(const Ratio& other) const;
    Ratio operator/(const Ratio& other) const; // `other` must not be 0
    bool operator==(const Ratio& other) const;
    bool operator<(const Ratio& other) const;
    bool operator>(const Ratio& other) const { return other < *this; }
    bool operator<=(const Ratio& other) const { return !(other < *this); }
    bool operator>=(const Ratio& other) const { return !(*this < other); }
    bool isZero() const { return m_num == 0; }

    // Rounded to a whole number, halves away from zero.
    std::int64_t rounded() const;
    // Cut towards zero.
    std::int64_t truncated() const;
    // Fixed notation with `decimals` places and a full stop, halves away from zero.
    QString toFixed(int decimals) const;

private:
    void normalize();
    Int m_num = 0;
    Int m_den = 1;
};

} // namespace velmora::reports
