#pragma once

#include <QString>

#include <vector>

namespace velmora {

// Bounds of the values that begin with a typed prefix, so that a search seeks in an index of the column
// instead of testing every row. The bounds only narrow the rows; the search still tests each one with
// LIKE, so a range may hold some rows that do not match, but never leaves out one that does.
namespace PrefixSearch {

struct Range
{
    QString from; // inclusive
    QString to;   // exclusive; empty: no upper bound
};

// `czech`: the column sorts in the Czech collation (names and texts, case ignored at first sight, CH
// after H); otherwise it compares code by code (fixed-width codes), where only digits have bounds.
// Nothing when no bounds hold every match: the search then tests every row.
std::vector<Range> ranges(const QString& prefix, bool czech);

} // namespace PrefixSearch
} // namespace velmora
