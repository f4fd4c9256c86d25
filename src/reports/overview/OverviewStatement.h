#pragma once

#include "data/Database.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace velmora {

// One page query as lines: the selected columns, the from line with the joins and one line per given
// criterion, the order line; every user value is a bound parameter. The count and sum queries of a page
// reuse its from and condition lines, so they count exactly the rows the page shows.
struct OverviewStatement
{
    // One key of the order: the expression as the statement orders by it and the result column that
    // holds it, by which a page is read a part at a time.
    struct Sort
    {
        QString expression;
        QString column;
        bool descending = false;
    };

    QStringList select;
    QStringList body;
    QStringList countBody; // the body without the joins only the shown columns need; empty: the body
    QString order;
    std::vector<Sort> sort; // the keys of `order`, when set by orderBy (they single out a row)
    SqlParams params;

    // Sets the order line from its keys.
    void orderBy(std::vector<Sort> keys);
    QString text() const;
    // The statement without its order line (a paged dataset orders it itself).
    QString unorderedText() const;
    // `head` ("select count(*), sum(...)") over the page's rows.
    QString countText(const QString& head) const;
    // Fills countBody: the left joins (by a unique key, so they never add or drop a row) that neither a
    // condition nor another kept join reads are left out of the counting. A subquery that reads the same
    // table itself (`in (select ... from Pacienti ...)`) does not read the join.
    void slimCount();
    // The counts of several statements as one row, each `head` over its statement's rows, in the given
    // order; the statements' parameters must have distinct names.
    static QString countsText(const std::vector<std::pair<const OverviewStatement*, QString>>& counts);
};

} // namespace velmora
