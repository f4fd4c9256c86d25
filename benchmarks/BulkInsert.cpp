/*
 * Splits a bulk insert into statements of at most kRowsPerStatement rows. Each statement is the
 * head plus one numbered placeholder group per row, and the caller binds each row's values under
 * that number; mark builds the matching names.
 */
#include "BulkInsert.h"

#include <QStringList>

#include <algorithm>

namespace velmora::bench {

namespace {

// Few enough values per statement for either engine's limit on bound parameters.
constexpr int kRowsPerStatement = 250;

} // namespace

Status insertRows(Database& db, const QString& head, const QString& rowSql, int rows,
                  const std::function<void(int row, int mark, SqlParams&)>& bind)
{
    for (int first = 0; first < rows; first += kRowsPerStatement) {
        // For example, 600 rows give statements of 250, 250 and 100 rows, with groups numbered
        // from 0 again in each.
        const int n = std::min(kRowsPerStatement, rows - first);
        QStringList groups;
        SqlParams params;
        for (int i = 0; i < n; ++i) {
            groups << rowSql.arg(i);
            bind(first + i, i, params);
        }
        if (auto r = db.exec(head + groups.join(QLatin1Char(',')), params); !r)
            return r.status();
    }
    return {};
}

QString mark(const char* name, int i)
{
    return QStringLiteral(":%1%2").arg(QLatin1String(name)).arg(i);
}

} // namespace velmora::bench
