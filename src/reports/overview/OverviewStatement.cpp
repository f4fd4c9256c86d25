/*
 * Builds the SQL text of one overview page from its line lists: the select columns, the body
 * lines, and an optional order line made from sort keys. Counting reuses the body, or the shorter
 * countBody that slimCount derives by repeatedly dropping left joins whose table no other line
 * reads. countsText wraps several such counts as derived tables and cross-joins them into one row.
 * countBody is a copy taken when slimCount runs, so later changes to body do not reach it until
 * slimCount runs again.
 */
#include "reports/overview/OverviewStatement.h"

#include <QRegularExpression>

namespace velmora {

QString OverviewStatement::text() const
{
    // Without sort keys there is no order line and no trailing newline.
    return order.isEmpty() ? unorderedText() : unorderedText() + QLatin1Char('\n') + order;
}

void OverviewStatement::orderBy(std::vector<Sort> keys)
{
    QStringList parts;
    for (const Sort& k : keys)
        parts << (k.descending ? k.expression + QStringLiteral(" desc") : k.expression);
    order = QStringLiteral("order by ") + parts.join(QStringLiteral(", "));
    // The keys are kept after the text is built, so `sort` always matches the keys of the last
    // orderBy call.
    sort = std::move(keys);
}

QString OverviewStatement::unorderedText() const
{
    // Columns are joined one per line with an indent, e.g. {"a", "b"} gives "select a,\n  b"; the
    // body lines follow, each on its own line.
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
    // An empty countBody means slimCount dropped nothing or never ran, and the full body is
    // counted.
    return (QStringList{head} + (countBody.isEmpty() ? body : countBody)).join(QLatin1Char('\n'));
}

namespace {

// `text` without the subqueries that read `table` themselves: a column of `table` named inside one is the
// subquery's own, not the outer join's.
QString outsideOwnSubqueries(QString text, const QString& table)
{
    // Word-bounded, so "from Pacienti" matches but "from PacientiX" does not.
    const QRegularExpression own(QStringLiteral("\\b(from|join) %1\\b").arg(table));
    for (qsizetype at = text.indexOf(QLatin1String("(select ")); at >= 0;) {
        int depth = 0;
        qsizetype end = at;
        // Walks to the parenthesis that closes the one at `at`; if none closes it, `end` stops at
        // the text's end and the rest of the text counts as the subquery.
        for (; end < text.size(); ++end) {
            if (text[end] == QLatin1Char('('))
                ++depth;
            else if (text[end] == QLatin1Char(')') && --depth == 0)
                break;
        }
        // A removed subquery leaves the next text at `at`, so the search resumes there; a kept one
        // is skipped by starting one character further.
        if (text.mid(at, end - at + 1).contains(own)) {
            text.remove(at, end - at + 1);
            at = text.indexOf(QLatin1String("(select "), at);
        } else
            at = text.indexOf(QLatin1String("(select "), at + 1);
    }
    return text;
}

} // namespace

void OverviewStatement::slimCount()
{
    const QString leftJoin = QStringLiteral("left join ");
    QStringList kept = body;
    bool dropped = true;
    while (dropped) {
        dropped = false;
        // After each drop the scan restarts, because a join removed here may have been the only
        // reader of another join; the loop ends on the first pass that drops nothing.
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (!kept[i].startsWith(leftJoin))
                continue;
            // For "left join Pacienti on ..." the table is "Pacienti", the first word after the
            // prefix; the test below looks for that word followed by a dot.
            const QString table = kept[i].mid(leftJoin.size()).section(QLatin1Char(' '), 0, 0);
            QStringList others;
            for (qsizetype j = 0; j < kept.size(); ++j) {
                if (j == i)
                    continue;
                // A join line names its own table before "on"; only what follows reads others.
                const QString& line = kept[j];
                others << (line.startsWith(leftJoin) ? line.section(QStringLiteral(" on "), 1) : line);
            }
            // Example: with a condition "where Pacienti.RC like :rc" the Pacienti join is kept; if
            // Pacienti appears only inside "in (select ... from Pacienti ...)", that subquery is
            // cut away first and the join is dropped.
            if (!outsideOwnSubqueries(others.join(QLatin1Char('\n')), table).contains(table + QLatin1Char('.'))) {
                kept.removeAt(i);
                dropped = true;
                break;
            }
        }
    }
    countBody = kept;
}

} // namespace velmora
