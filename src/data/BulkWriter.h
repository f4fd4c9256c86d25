#pragma once

#include "data/Database.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

#include <vector>

struct sqlite3_stmt;

namespace velmora {

// Appends many rows to one table inside the caller's transaction, much faster than a statement per row:
// on SQLite one prepared insert is bound and stepped for every row (the table's triggers run as for any
// insert, though text of a fixed-width column arrives padded, so their padding has nothing to do); on PostgreSQL the rows are sent by COPY on the same connection, in blocks. Every value is
// bound or sent as data, never as statement text; the table and its columns must be in the schema.
// On PostgreSQL an identity column written with explicit values moves its sequence past them at
// `finish()`, so rows inserted later get fresh keys.
class BulkWriter
{
public:
    BulkWriter(Database& db, const QString& table, const QStringList& columns);
    ~BulkWriter();
    BulkWriter(const BulkWriter&) = delete;
    BulkWriter& operator=(const BulkWriter&) = delete;

    // One row, its values in the order of the columns (null QVariant: SQL null; QDate; numbers; text).
    Status add(const QVariantList& values);
    // Sends what is left; the writer can take no more rows afterwards.
    Status finish();
    int rows() const { return m_rows; }

private:
    Status prepare();
    Status addSqlite(const QVariantList& values);
    void appendCopyValue(const QVariant& value);
    Status flushCopy();

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    std::vector<int> m_fixedWidth; // per column: the width of a char(n) column, else 0
    Status m_status;
    sqlite3_stmt* m_statement = nullptr;
    QByteArray m_copyBuffer;
    int m_rows = 0;
    bool m_finished = false;
};

} // namespace velmora
