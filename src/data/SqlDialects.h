#pragma once

#include "data/SqlDialect.h"

namespace velmora {

// SQLite keeps no column widths of its own. Fixed-width codes are padded and over-long values refused by
// triggers generated from the schema; named foreign keys are triggers too, so that each can be switched
// off and on by name. Dates are stored as ISO text ("yyyy-mm-dd", with " hh:mm:ss" when a time counts).
class SqliteDialect final : public SqlDialect
{
public:
    Engine engine() const override { return Engine::SQLite; }

    QStringList createTable(const Schema::Table& table, int version) const override;
    QStringList addColumn(const Schema::Table& table, const Schema::Column& column, int version) const override;
    QStringList dropColumn(const Schema::Table& table, const QString& column, int version) const override;
    QStringList alterColumn(const Schema::Table& table, const Schema::Column& column, int version) const override;
    QStringList addForeignKey(const Schema::ForeignKey& fk, bool checkExisting) const override;
    QStringList dropForeignKey(const Schema::ForeignKey& fk) const override;
    QStringList addUnique(const Schema::Unique& unique) const override;
    QStringList refreshColumnRules(const Schema::Table& table, int version) const override;

    QString storedOrder() const override;
    QString tableExistsQuery() const override;
    QString userTablesQuery() const override;
    QString indexNamesQuery() const override;
    QString serverVersionQuery() const override;
    QString serverProductName() const override { return QStringLiteral("SQLite"); }
    QString tempTableExistsQuery() const override;
    QString oneRowWhere(const QString& table, const QString& condition) const override;
    bool nullsSortHigh() const override { return false; }

    QString dateDiffDays(const QString& from, const QString& to) const override;
    QString today() const override;
    QString leftPadZeros(const QString& expression, int width) const override;
    QString likeIgnoringCase() const override;

    SqlErrorKind classify(const QSqlError& error) const override;

    // Texts the generated triggers raise; `classify` recognises them.
    static QString foreignKeyMessage(const QString& constraint);
    static QString tooLongMessage(const QString& table);

private:
    QString tableBody(const Schema::Table& table, int version, const QString& name) const;
    QStringList dropColumnRules(const Schema::Table& table) const;
    // Triggers that write a row of Historie for every insert, change and delete of the table.
    QStringList historyTriggers(const Schema::Table& table, int version) const;
    // The table in its shape at `version`, rows copied in stored order; `newColumn` is not copied.
    QStringList rebuild(const Schema::Table& table, int version, const QString& newColumn) const;
};

class PostgresDialect final : public SqlDialect
{
public:
    Engine engine() const override { return Engine::PostgreSQL; }

    QStringList createTable(const Schema::Table& table, int version) const override;
    QStringList addColumn(const Schema::Table& table, const Schema::Column& column, int version) const override;
    QStringList dropColumn(const Schema::Table& table, const QString& column, int version) const override;
    QStringList alterColumn(const Schema::Table& table, const Schema::Column& column, int version) const override;
    QStringList addForeignKey(const Schema::ForeignKey& fk, bool checkExisting) const override;
    QStringList dropForeignKey(const Schema::ForeignKey& fk) const override;
    QStringList addUnique(const Schema::Unique& unique) const override;
    // PostgreSQL enforces the column rules itself; what it keeps here is the change history's trigger.
    QStringList refreshColumnRules(const Schema::Table& table, int version) const override;

    QString storedOrder() const override;
    QString tableExistsQuery() const override;
    QString userTablesQuery() const override;
    QString indexNamesQuery() const override;
    QString serverVersionQuery() const override;
    QString serverProductName() const override { return QStringLiteral("PostgreSQL"); }
    QString tempTableExistsQuery() const override;
    QString lockTableExclusive(const QString& table) const override;
    QString lockRowsOf(const QString& alias) const override;
    QString oneRowWhere(const QString& table, const QString& condition) const override;
    bool nullsSortHigh() const override { return true; }

    QString dateDiffDays(const QString& from, const QString& to) const override;
    QString today() const override;
    QString leftPadZeros(const QString& expression, int width) const override;
    QString likeIgnoringCase() const override;

    SqlErrorKind classify(const QSqlError& error) const override;

private:
    QString columnSql(const Schema::Column& column) const;
};

} // namespace velmora
