/*
 * Writes many rows into one schema table in the way each engine takes fastest. On SQLite, a single
 * prepared insert is bound and stepped per row. On PostgreSQL, rows are collected in COPY text
 * format and sent in blocks. The constructor checks the table and columns against the schema and
 * prepares, keeping the result in m_status. From the first failure on, add() and finish() return
 * that stored error at once. Rows go through add(). finish() sends the rest and, on PostgreSQL,
 * moves the sequences of identity columns that were written.
 */
#include "data/BulkWriter.h"

#include "data/Schema.h"

#include <QDate>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace velmora {

namespace {

// A block of COPY data is sent once it grows past this, so no single statement runs long.
constexpr qsizetype kCopyBlockBytes = 4 * 1024 * 1024;

// Reads the native handle from the Qt driver. The QVariant must hold a pointer whose type name
// matches one of the two names given; otherwise the result is nullptr. Its data is then read as a
// Handle*.
template<typename Handle>
Handle* driverHandle(const QSqlDatabase& connection, const char* name1, const char* name2)
{
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), name1) != 0 && qstrcmp(handle.typeName(), name2) != 0))
        return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

Status failed(const QString& table, const QString& detail)
{
    return Status::failure(QStringLiteral("Zápis do tabulky %1 se nezdařil: %2").arg(table, detail));
}

} // namespace

BulkWriter::BulkWriter(Database& db, const QString& table, const QStringList& columns)
    : m_db(db), m_table(table), m_columns(columns)
{
    m_status = prepare();
}

BulkWriter::~BulkWriter()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

// Looks up each column as described at the current schema version and records its width: a char(8)
// column gives 8, any other type 0. m_table takes the schema's spelling of the name. PostgreSQL
// needs nothing prepared. SQLite gets one insert with a ? per column, so three columns give values
// (?,?,?).
Status BulkWriter::prepare()
{
    const Schema::Table* t = Schema::table(m_table);
    // An unknown table and an empty column list fail with the same message.
    if (!t || m_columns.isEmpty())
        return failed(m_table, QStringLiteral("tabulka není v popisu databáze"));
    for (const QString& c : m_columns) {
        const Schema::Column* column = t->column(c, Schema::kCurrentVersion);
        if (!column)
            return failed(m_table, QStringLiteral("sloupec %1 není v popisu databáze").arg(c));
        m_fixedWidth.push_back(column->type == Schema::Type::Char ? column->size : 0);
    }
    m_table = t->name;
    if (m_db.engine() == Engine::PostgreSQL)
        return {};
    sqlite3* handle = driverHandle<sqlite3>(m_db.connection(), "sqlite3*", "sqlite3*");
    if (!handle)
        return failed(m_table, QStringLiteral("spojení nelze použít"));
    QStringList marks;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(m_table, m_columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        return failed(m_table, QString::fromUtf8(sqlite3_errmsg(handle)));
    return {};
}

// A failed writer returns its stored error without touching the row. A row given after finish(),
// or with the wrong number of values, fails, and that failure becomes the stored status. m_rows is
// counted before the write, so it also includes a row that fails.
Status BulkWriter::add(const QVariantList& values)
{
    if (!m_status)
        return m_status;
    if (m_finished || values.size() != m_columns.size())
        return m_status = failed(m_table, QStringLiteral("chybný počet hodnot řádku"));
    ++m_rows;
    if (m_statement)
        return m_status = addSqlite(values);
    // Each value becomes one COPY text field: fields are separated by tabs and the row ends with a
    // newline, so a row of two nulls becomes \N, a tab, \N and a newline.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            m_copyBuffer.append('\t');
        appendCopyValue(values[i]);
    }
    m_copyBuffer.append('\n');
    // Blocks are sent once the buffer reaches 4 MiB. Whatever is left over is sent by finish().
    if (m_copyBuffer.size() >= kCopyBlockBytes)
        m_status = flushCopy();
    return m_status;
}

Status BulkWriter::addSqlite(const QVariantList& values)
{
    // SQLite parameter indexes start at 1, hence i + 1.
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant v = m_db.bindable(values[i]);
        const int width = m_fixedWidth[size_t(i)];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
        } else {
            QString text = v.toString();
            // Text shorter than a char(n) width is padded on the right with spaces, so "AB" in a
            // char(4) column becomes "AB  ". Longer text is left as it is.
            if (text.size() < width)
                text = text.leftJustified(width);
            // The text is bound as UTF-16 with a byte length of two per code unit.
            // SQLITE_TRANSIENT makes SQLite take its own copy, because `text` is local.
            rc = sqlite3_bind_text16(m_statement, i + 1, text.utf16(), int(text.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return failed(m_table, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    // Each row is a short statement of its own for the connection's time-out.
    m_db.statementDeadline = QDeadlineTimer(std::chrono::seconds(Database::kCommandTimeoutSeconds));
    const int rc = sqlite3_step(m_statement);
    // Reset and clearing of the bindings run even after a failed step, leaving the statement ready
    // to be bound again.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    if (rc != SQLITE_DONE)
        return failed(m_table, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    return {};
}

// Nulls become \N and dates ISO text, without going through bindable. Other values pass through
// bindable and toString and are sent as UTF-8 with backslash, tab, newline and carriage return
// escaped, so a tab inside a value is sent as the two characters \t.
void BulkWriter::appendCopyValue(const QVariant& value)
{
    if (value.isNull()) {
        m_copyBuffer.append("\\N");
        return;
    }
    if (value.typeId() == QMetaType::QDate) {
        m_copyBuffer.append(value.toDate().toString(Qt::ISODate).toLatin1());
        return;
    }
    const QVariant v = m_db.bindable(value);
    const QByteArray text = v.toString().toUtf8();
    for (char c : text) {
        switch (c) {
        case '\\':
            m_copyBuffer.append("\\\\");
            break;
        case '\t':
            m_copyBuffer.append("\\t");
            break;
        case '\n':
            m_copyBuffer.append("\\n");
            break;
        case '\r':
            m_copyBuffer.append("\\r");
            break;
        default:
            m_copyBuffer.append(c);
        }
    }
}

// Runs one COPY ... FROM STDIN per block. The server must answer COPY_IN, and the whole buffer
// goes in one PQputCopyData. An empty buffer sends nothing.
Status BulkWriter::flushCopy()
{
    if (m_copyBuffer.isEmpty())
        return {};
    PGconn* pg = driverHandle<PGconn>(m_db.connection(), "PGconn*", "pg_conn*");
    if (!pg)
        return failed(m_table, QStringLiteral("spojení nelze použít"));
    const QByteArray sql =
        QStringLiteral("copy %1 (%2) from stdin").arg(m_table, m_columns.join(QLatin1Char(','))).toUtf8();
    PGresult* started = PQexec(pg, sql.constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        return failed(m_table, QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    bool sent = PQputCopyData(pg, m_copyBuffer.constData(), int(m_copyBuffer.size())) == 1;
    // PQputCopyEnd is called even when the data was not sent, with an error text so that the
    // server aborts the COPY. Either way, the connection leaves the COPY state.
    sent = PQputCopyEnd(pg, sent ? nullptr : "aborted") == 1 && sent;
    // The buffer is cleared whatever the outcome, so a failed block is not sent again.
    m_copyBuffer.clear();
    QString error;
    // Every pending result is drained so the connection can take the next command. The first
    // result that is not COMMAND_OK gives the message; without one, the connection's error is
    // used.
    while (PGresult* r = PQgetResult(pg)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    if (!sent || !error.isEmpty())
        return failed(m_table, error.isEmpty() ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : error);
    return {};
}

// Only the first call does anything; later calls return the stored status. On SQLite, each row was
// inserted as it came, so nothing is left to send.
Status BulkWriter::finish()
{
    if (!m_status || m_finished)
        return m_status;
    m_finished = true;
    if (m_db.engine() != Engine::PostgreSQL)
        return m_status;
    if (m_status = flushCopy(); !m_status)
        return m_status;
    // Only identity columns among the written ones count, matched case-insensitively.
    // greatest(...,1) keeps setval at 1 or more when the table is empty and max() is null. The
    // names are passed in lowercase, as PostgreSQL folds unquoted identifiers.
    for (const Schema::Column& c : Schema::table(m_table)->columns) {
        if (c.type != Schema::Type::Identity || !m_columns.contains(c.name, Qt::CaseInsensitive))
            continue;
        // The sequence of an identity column knows nothing of values given explicitly.
        auto r = m_db.scalar(QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), "
                                            "greatest((select max(%1) from %2), 1))")
                                 .arg(c.name, m_table),
                             {{QStringLiteral(":t"), m_table.toLower()}, {QStringLiteral(":c"), c.name.toLower()}});
        // The first failing sequence update becomes the stored status and stops the loop.
        if (!r)
            return m_status = r.status();
    }
    return m_status;
}

} // namespace velmora
