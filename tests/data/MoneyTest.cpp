/*
 * Tests Money, an amount held as a whole number of haléře. Money::parse reads text with either
 * decimal separator and rounds to two places, and toString and toDisplayString write the file form
 * and the display form. fromVariant reads values returned by database engines, and the arithmetic
 * stays exact. Text or values whose haléře would not fit are expected to be refused rather than
 * wrapped.
 */
#include "data/Money.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;

namespace {

// Rounding is half away from zero at the third decimal: 12.345 gives 1235 and -12.345 gives -1235.
// 12.3449 gives 1234, so rounding happens once on the full remainder, not digit by digit from the
// end.
TEST(Money, ParsesBothSeparatorsSignsAndRoundsHalfAwayFromZero)
{
    struct Case
    {
        const char* text;
        std::optional<std::int64_t> halere; // nothing: refused
    } cases[] = {
        {"12.5", 1250},
        {"12,50", 1250},
        {" 3,20 ", 320},
        {"-3", -300},
        {"+7,1", 710},
        {".5", 50},
        {"5.", 500},
        {"1234567,89", 123456789},
        {"-1234567.891", -123456789},
        {"0,004", 0},
        {"0,005", 1},
        {"12.345", 1235},
        {"-12.345", -1235},
        {"12.3449", 1234},
        {"0,995", 100},
        {"-9,999", -1000},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e3", std::nullopt},
        {"12,3x", std::nullopt},
        {"--5", std::nullopt},
        // Display text is not read back: thousands separators are refused, not dropped.
        {"1 234,50", std::nullopt},
        // An amount whose haléře would not fit is no amount (found by fuzzing: it overflowed).
        {"2312331233133112111", std::nullopt},
        {"92233720368547758", std::nullopt},
        {"92233720368547757,999", 9223372036854775800},
    };
    for (const Case& c : cases) {
        const std::optional<Money> m = Money::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(m.has_value(), c.halere.has_value()) << '"' << c.text << '"';
        if (m)
            EXPECT_EQ(m->halere(), *c.halere) << '"' << c.text << '"';
    }
}

TEST(Money, FormatsForFilesAndForTheEye)
{
    struct Case
    {
        std::int64_t halere;
        const char* file;
        const char* display;
    } cases[] = {
        {0, "0.00", "0,00"},
        {5, "0.05", "0,05"},
        {-5, "-0.05", "-0,05"},
        {-100, "-1.00", "-1,00"},
        {99999, "999.99", "999,99"},
        {100000, "1000.00", "1 000,00"},
        {123456, "1234.56", "1 234,56"},
        {-123456789, "-1234567.89", "-1 234 567,89"},
        {12345678900, "123456789.00", "123 456 789,00"},
    };
    for (const Case& c : cases) {
        const Money m = Money::fromHalere(c.halere);
        EXPECT_EQ(m.toString(), QString::fromUtf8(c.file)) << c.halere;
        EXPECT_EQ(m.toDisplayString(), QString::fromUtf8(c.display)) << c.halere;
        // Parsing the file form must give back the same haléře, including negatives and amounts
        // under one crown, so toString and parse agree.
        EXPECT_EQ(Money::parse(m.toString())->halere(), c.halere) << c.halere;
    }
}

TEST(Money, ReadsWhatTheEnginesReturnAndComputesExactly)
{
    EXPECT_EQ(Money::fromVariant(QVariant(12))->halere(), 1200);
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet fromVariant must still give exactly 30 haléře.
    EXPECT_EQ(Money::fromVariant(QVariant(0.1 + 0.2))->halere(), 30);
    EXPECT_EQ(Money::fromVariant(QVariant(-1234.57))->halere(), -123457);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("105.00")))->halere(), 10500);
    EXPECT_FALSE(Money::fromVariant(QVariant()).has_value());
    // A null value gives no amount, whether or not it carries the double type.
    EXPECT_FALSE(Money::fromVariant(QVariant(QMetaType(QMetaType::Double))).has_value());
    // Values no amount can hold are refused, not wrapped round.
    EXPECT_FALSE(Money::fromVariant(QVariant(qlonglong(1) << 62)).has_value());
    EXPECT_FALSE(Money::fromVariant(QVariant(1e300)).has_value());
    EXPECT_FALSE(Money::fromVariant(QVariant(std::numeric_limits<double>::infinity())).has_value());

    // 1,05 Kč a point: 333 points are 349,65 Kč, and ten such lines sum without drift.
    const Money pointValue = *Money::parse(QStringLiteral("1,05"));
    // A default-constructed Money is expected to be zero. One point value times 333 is 105 * 333 =
    // 34965 haléře, and ten additions give exactly 349650.
    Money total;
    for (int i = 0; i < 10; ++i)
        total += pointValue.timesPoints(333);
    EXPECT_EQ(pointValue.timesPoints(333).toString(), QStringLiteral("349.65"));
    EXPECT_EQ(total.toDisplayString(), QStringLiteral("3 496,50"));
    EXPECT_EQ((total - Money::fromHalere(349650)).halere(), 0);
}

} // namespace
