#pragma once

#include "data/ConnectionParams.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QStringList>

#include <memory>

namespace velmora {

// What a refused statement means to the program, whatever the engine's wording.
enum class SqlErrorKind { Other, DuplicateKey, MissingKey, ForeignKey, ValueTooLong, Busy, Timeout };

// Each engine's SQL for the things the program needs beyond plain select/insert/update/delete.
// Statement builders take identifiers from the schema description only; values always travel as
// bound parameters.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;
    static std::unique_ptr<SqlDialect> create(Engine engine);

    virtual Engine engine() const = 0;

    // Schema
    virtual QStringList createTable(const Schema::Table& table, int version) const = 0;
    // Column changes leave the engine-side column rules to one refreshColumnRules() after the last change.
    virtual QStringList addColumn(const Schema::Table& table, const Schema::Column& column, int version) const = 0;
    virtual QStringList dropColumn(const Schema::Table& table, const QString& column, int version) const = 0;
    virtual QStringList alterColumn(const Schema::Table& table, const Schema::Column& column, int version) const = 0;
    virtual QStringList addForeignKey(const Schema::ForeignKey& fk, bool checkExisting) const = 0;
    virtual QStringList dropForeignKey(const Schema::ForeignKey& fk) const = 0;
    virtual QStringList addUnique(const Schema::Unique& unique) const = 0;
    virtual QString createIndex(const Schema::Index& index) const;
    // Statements that bring engine-side helpers (the fixed-width and length rules on SQLite) in line
    // with the tables at `version`; empty where the engine enforces them itself.
    virtual QStringList refreshColumnRules(const Schema::Table& table, int version) const = 0;

    // Server features
    // Orders the rows of a table without a key column as they are stored (the order a plain scan reads).
    virtual QString storedOrder() const = 0;
    virtual QString tableExistsQuery() const = 0;     // one bound :name; returns a row when it exists
    virtual QString userTablesQuery() const = 0;      // names of the user tables
    virtual QString indexNamesQuery() const = 0;      // names of the indexes
    virtual QString serverVersionQuery() const = 0;   // one text value
    virtual QString serverProductName() const = 0;
    // A work table of this connection only, kept when it exists already.
    QString createTempTable(const QString& name, const std::vector<Schema::Column>& columns) const;
    virtual QString tempTableExistsQuery() const = 0; // one bound :name
    // Run inside a transaction: every other writer of `table` (a schema name) waits until it ends.
    // SQLite's write transaction holds the whole file already, so there it is empty.
    virtual QString lockTableExclusive(const QString& table) const;
    // Appended to a select inside a transaction: the rows it reads from `alias` stay locked against
    // other writers until the transaction ends (SQLite: empty, its write transaction holds the file).
    virtual QString lockRowsOf(const QString& alias) const;
    // The condition of an update or delete that hits one row of `table` matching `condition`, for a
    // table without a key: the engine's own row address.
    virtual QString oneRowWhere(const QString& table, const QString& condition) const = 0;
    // Whether "order by" puts NULL above every value (PostgreSQL) or below it (SQLite).
    virtual bool nullsSortHigh() const = 0;

    // Expressions
    virtual QString dateDiffDays(const QString& from, const QString& to) const = 0;
    virtual QString today() const = 0;
    virtual QString leftPadZeros(const QString& expression, int width) const = 0;
    // LIKE that ignores letter case, Czech letters included.
    virtual QString likeIgnoringCase() const = 0;

    virtual SqlErrorKind classify(const QSqlError& error) const = 0;

    // A constant of the schema description (a column default) written into DDL, which takes no parameters.
    static QString sqlLiteral(const QVariant& value);

protected:
    static QString typeName(const Schema::Column& column, Engine engine);
};

} // namespace velmora
