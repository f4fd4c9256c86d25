#pragma once

#include "data/Database.h"

#include <functional>

namespace velmora::bench {

// Inserts `rows` rows with multi-row statements of bound values: `rowSql` is the placeholder group of one
// row, `%1` its number inside the statement; `bind` adds the values of row `row` under that number.
Status insertRows(Database& db, const QString& head, const QString& rowSql, int rows,
                  const std::function<void(int row, int mark, SqlParams&)>& bind);

// The placeholder `name` of row `i` inside a statement: ":name<i>".
QString mark(const char* name, int i);

} // namespace velmora::bench
