#include "reports/overview/OverviewStatement.h"

namespace velmora {

QString OverviewStatement::text() const
{
    return order.isEmpty() ? unorderedText() : unorderedText() + QLatin1Char('\n') + order;
}

void OverviewStatement::orderBy(std::vector<Sort> keys)
{
    QStringList parts;
    for (const Sort& k : keys)
        parts << (k.descending ? k.expression + QStringLiteral(" desc") : k.expression);
    order = QStringLiteral("order by ") + parts.join(QStringLiteral(", "));
    sort = std::move(keys);
}

QString OverviewStatement::unorderedText() const
{
    QStringList lines = {QStringLiteral("select ") + select.join(QStringLiteral(",\n  "))};
    lines += body;
    return lines.join(QLatin1Char('\n'));
}

QString OverviewStatement::countsText(const std::vector<std::pair<const OverviewStatement*, QString>>& counts)
{
    QStringList parts;
    for (size_t i = 0; i < counts.size(); ++i)
        parts << QStringLiteral("(%1\n) c%2").arg(counts[i].first->countText(counts[i].second), QString::number(i));
    return QStringLiteral("select * from ") + parts.join(QStringLiteral("\ncross join "));
}

QString OverviewStatement::countText(const QString& head) const
{
    return (QStringList{head} + (countBody.isEmpty() ? body : countBody)).join(QLatin1Char('\n'));
}

void OverviewStatement::slimCount()
{
    const QString leftJoin = QStringLiteral("left join ");
    QStringList kept = body;
    bool dropped = true;
    while (dropped) {
        dropped = false;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (!kept[i].startsWith(leftJoin))
                continue;
            const QString table = kept[i].mid(leftJoin.size()).section(QLatin1Char(' '), 0, 0) + QLatin1Char('.');
            bool read = false;
            for (qsizetype j = 0; j < kept.size() && !read; ++j) {
                if (j == i)
                    continue;
                // A join line names its own table before "on"; only what follows reads others.
                const QString& line = kept[j];
                const QString reads = line.startsWith(leftJoin) ? line.section(QStringLiteral(" on "), 1) : line;
                read = reads.contains(table);
            }
            if (!read) {
                kept.removeAt(i);
                dropped = true;
                break;
            }
        }
    }
    countBody = kept;
}

} // namespace velmora
