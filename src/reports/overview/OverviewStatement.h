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
    QString order;
    SqlParams params;

    QString text() const;
    // `head` ("select count(*), sum(...)") over the page's rows.
    QString countText(const QString& head) const;
};

} // namespace velmora
