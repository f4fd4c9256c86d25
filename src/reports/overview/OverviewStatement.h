#pragma once

#include "data/Database.h"

#include <QStringList>

namespace velmora {

// One page query as lines: the selected columns, the from line with the joins and one line per given
// criterion, the order line; every user value is a bound parameter. The count and sum queries of a page
// reuse its from and condition lines, so they count exactly the rows the page shows.
struct OverviewStatement
{
    QStringList select;
    QStringList body;
    QStringList countBody; // the body without the joins only the shown columns need; empty: the body
    QString order;
    SqlParams params;

    QString text() const;
    // `head` ("select count(*), sum(...)") over the page's rows.
    QString countText(const QString& head) const;
    // Fills countBody: the left joins (by a unique key, so they never add or drop a row) that neither a
    // condition nor another kept join reads are left out of the counting.
    void slimCount();
};

} // namespace velmora
