#pragma once

#include <QString>

// Numbers as the practice reads them: a decimal comma and thousands set apart by a blank. Grids, edits,
// amounts and printed reports all show numbers through here, so they never disagree.
namespace velmora::CzechNumbers {

// "1234567" -> "1 234 567"; takes the digits of a whole part without its sign.
QString groupThousands(QString digits);

// A number shown or edited without a format: up to 15 significant digits, no grouping ("12,5", "3").
QString plain(double value);

struct Layout
{
    int minDecimals = 0;
    int maxDecimals = 0;      // rounded to this many; zeros past minDecimals are dropped
    int minIntegerDigits = 1; // padded with leading zeros; 0 drops the lone zero before decimals (",5")
    bool grouping = false;
};

// The minus is shown only when the rounded number is not zero.
QString format(double value, const Layout& layout);

} // namespace velmora::CzechNumbers
