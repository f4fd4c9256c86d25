/*
 * Checks Field::formatValue against a table of values, column types and display format patterns.
 * Each result is compared with the Czech text expected: a comma as decimal separator, a blank
 * between thousand groups, and an empty format giving the plain number.
 */
#include "data/Field.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Display formats of numeric columns as grids and edits show them.
TEST(FieldFormat, NumbersInCzechByTheirDisplayFormat)
{
    using T = Schema::Type;
    struct Case
    {
        QVariant value;
        T type;
        const char* format;
        const char* shown;
    } cases[] = {
        {1234.5, T::Decimal, "0.00", "1234,50"},
        {-2.5, T::Decimal, "0.00", "-2,50"},
        {-0.004, T::Decimal, "0.00", "0,00"}, // rounded to zero: no minus
        {1234567, T::Int, "## ### ##0", "1 234 567"},
        {0, T::Int, "## ### ##0", "0"},
        {1234.567, T::Decimal, "#,##0.0#", "1 234,57"},
        {1234.0, T::Decimal, "#,##0.0#", "1 234,0"},
        {-1234.5, T::Decimal, "#,##0.0#", "-1 234,5"},
        {0.5, T::Decimal, "#.##", ",5"}, // no integral zero asked for
        {0.0, T::Decimal, "#.##", "0"},
        {3.0, T::Decimal, "#.##", "3"},
        {5, T::Int, "000", "005"},
        {-7, T::Int, "##0", "-7"},
        {12.5, T::Decimal, "", "12,5"},
        {-1234567, T::Int, "", "-1234567"},
    };
    // Each row is checked on its own, and EXPECT_EQ carries on after a mismatch. The streamed
    // format and value name the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(Field::formatValue(c.value, c.type, QString::fromLatin1(c.format)),
                  QString::fromUtf8(c.shown))
            << c.format << " " << c.value.toString().toStdString();
}

} // namespace
