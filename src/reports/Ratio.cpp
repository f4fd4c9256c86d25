/*
 * Implements exact fractions on 128-bit integers. Every result passes through the two-argument
 * constructor. That constructor moves the sign to the numerator and divides out the greatest
 * common divisor, so the denominator stays positive and equal values have equal members. Whole
 * rounding and fixed-decimal text share one quotient that rounds halves away from zero.
 */
#include "reports/Ratio.h"

namespace velmora::reports {

namespace {

// Euclid's algorithm on magnitudes. gcd(0, d) is d, so a zero numerator reduces to 0/1.
Ratio::Int gcd(Ratio::Int a, Ratio::Int b)
{
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    while (b != 0) {
        const Ratio::Int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Adds half the divisor to the magnitude before the whole division. 5/2 gives (10 + 2) / 4 = 3,
// -5/2 gives -3, and 7/3 gives (14 + 3) / 6 = 2.
Ratio::Int roundedQuotient(Ratio::Int num, Ratio::Int den)
{
    // den > 0 after normalize
    const Ratio::Int twice = 2 * (num < 0 ? -num : num) + den;
    const Ratio::Int q = twice / (2 * den);
    return num < 0 ? -q : q;
}

} // namespace

Ratio::Ratio(Int num, Int den) : m_num(num), m_den(den)
{
    normalize();
}

void Ratio::normalize()
{
    if (m_den < 0) {
        m_den = -m_den;
        m_num = -m_num;
    }
    const Int g = gcd(m_num, m_den);
    if (g > 1) {
        m_num /= g;
        m_den /= g;
    }
}

Ratio Ratio::operator+(const Ratio& other) const
{
    return Ratio(m_num * other.m_den + other.m_num * m_den, m_den * other.m_den);
}

Ratio Ratio::operator-(const Ratio& other) const
{
    return Ratio(m_num * other.m_den - other.m_num * m_den, m_den * other.m_den);
}

Ratio Ratio::operator*(const Ratio& other) const
{
    return Ratio(m_num * other.m_num, m_den * other.m_den);
}

Ratio Ratio::operator/(const Ratio& other) const
{
    return Ratio(m_num * other.m_den, m_den * other.m_num);
}

bool Ratio::operator==(const Ratio& other) const
{
    // Comparing members works only because both sides are normalized.
    return m_num == other.m_num && m_den == other.m_den;
}

bool Ratio::operator<(const Ratio& other) const
{
    // Cross-multiplying keeps the order because both denominators are positive.
    return m_num * other.m_den < other.m_num * m_den;
}

std::int64_t Ratio::rounded() const
{
    return static_cast<std::int64_t>(roundedQuotient(m_num, m_den));
}

std::int64_t Ratio::truncated() const
{
    // Integer division cuts toward zero, so -7/2 gives -3.
    return static_cast<std::int64_t>(m_num / m_den);
}

QString Ratio::toFixed(int decimals) const
{
    Int scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Scales by 10^decimals and rounds once. 2/3 with 2 decimals gives 200/3, which rounds to 67
    // and is shown as "0.67".
    const Int scaled = roundedQuotient(m_num * scale, m_den);
    const Int absolute = scaled < 0 ? -scaled : scaled;
    const auto whole = static_cast<std::int64_t>(absolute / scale);
    const auto fraction = static_cast<std::int64_t>(absolute % scale);
    QString text = (scaled < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
    return text;
}

} // namespace velmora::reports
