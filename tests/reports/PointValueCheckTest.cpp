/*
 * Unit tests for PointValueCheck. verdict takes reference points, reference patients, evaluated
 * patients and billed points, in that order as the numbers below show. It returns either the
 * expected points (opZp), a tone, a whole-number fulfilment and a Czech verdict text, or an error
 * when the reference patient count is zero. groupThousands formats integers with space-separated
 * thousands.
 */
#include "reports/PointValueCheck.h"

#include <gtest/gtest.h>

using velmora::reports::PointValueCheck;

TEST(PointValueCheck, ReserveBorderAndExcess)
{
    // opZp = 100000 × 210 / 200 = 105000. Billed 100000 is 5000 below it, so the tone is Reserve.
    // Fulfilment is 100000 / 105000 ≈ 95.2 %, shown as 95.
    const auto reserve = PointValueCheck::verdict(100000, 200, 210, 100000);
    ASSERT_TRUE(reserve.ok());
    EXPECT_EQ(reserve->opZp, 105000);
    EXPECT_EQ(reserve->tone, PointValueCheck::Tone::Reserve);
    EXPECT_EQ(reserve->fulfilment, 95);
    EXPECT_EQ(reserve->text,
              QStringLiteral("K překročení hranice pro\nkrácení hodnoty bodů\nmáte ještě,\n"
                             "při stejném počtu\nošetřených pojištěnců,\nrezervu 5 000 bodů.\n \n"
                             "Plnění je na 95 %"));

    // Billed exactly equal to opZp is the border case, at 100 %.
    const auto border = PointValueCheck::verdict(100000, 200, 210, 105000);
    ASSERT_TRUE(border.ok());
    EXPECT_EQ(border->tone, PointValueCheck::Tone::Border);
    EXPECT_EQ(border->text,
              QStringLiteral("Jste přesně na hranici\npro krácení hodnoty bodů.\n \nPlnění je na 100 %"));

    // A single point over opZp already gives Over, and the text names that 1 point.
    const auto over = PointValueCheck::verdict(100000, 200, 210, 105001);
    ASSERT_TRUE(over.ok());
    EXPECT_EQ(over->tone, PointValueCheck::Tone::Over);
    EXPECT_TRUE(over->text.contains(QStringLiteral("\no 1 bodů.\n"))) << over->text.toStdString();
}

TEST(PointValueCheck, RoundsOpZpToTheNearestPoint)
{
    // 1000 x 2 / 3 = 666.67 -> 667; 1000 x 1 / 3 = 333.33 -> 333
    EXPECT_EQ(PointValueCheck::verdict(1000, 3, 2, 0)->opZp, 667);
    EXPECT_EQ(PointValueCheck::verdict(1000, 3, 1, 0)->opZp, 333);
}

TEST(PointValueCheck, NoReferencePatientsGiveNoResult)
{
    // A zero second argument would divide by zero, so it yields an error naming PoRo = 0 instead
    // of a verdict.
    const auto v = PointValueCheck::verdict(100000, 0, 210, 100000);
    ASSERT_FALSE(v.ok());
    EXPECT_TRUE(v.message().contains(QStringLiteral("PoRo = 0")));
}

TEST(PointValueCheck, GroupsThousands)
{
    // Digits are grouped in threes from the right with plain spaces; numbers below 1000 stay
    // ungrouped.
    EXPECT_EQ(PointValueCheck::groupThousands(1234567), QStringLiteral("1 234 567"));
    EXPECT_EQ(PointValueCheck::groupThousands(5000), QStringLiteral("5 000"));
    EXPECT_EQ(PointValueCheck::groupThousands(999), QStringLiteral("999"));
}
