#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace velmora {

// The database schema as data: every table and column with the data version that introduced it (and,
// for columns that changed, the version that replaced it). The template of a new database is the shape
// at the current version; tests build older shapes from the same description.
namespace Schema {

constexpr int kCurrentVersion = 19;
// From this version every change of the medical record and of the billing leaves a row in Historie.
constexpr int kHistoryVersion = 19;
constexpr int kOldestVersion = 2; // the oldest shape the upgrade starts from

enum class Type { Int, Identity, Char, Varchar, Text, Bit, DateTime, Decimal };

struct Column
{
    QString name;
    Type type = Type::Int;
    int size = 0;  // width of char/varchar, precision of decimal
    int scale = 0; // decimal places
    int since = kOldestVersion;
    int until = 1000; // the column exists while since <= version < until
    QVariant defaultValue = {};
    bool notNull = false;

    bool existsAt(int version) const { return since <= version && version < until; }
    bool isFixedWidth() const { return type == Type::Char; }
    bool isText() const { return type == Type::Char || type == Type::Varchar || type == Type::Text; }
};

struct Table
{
    QString name;
    std::vector<Column> columns;
    QStringList primaryKey;
    int since = kOldestVersion;

    bool existsAt(int version) const { return since <= version; }
    std::vector<Column> columnsAt(int version) const;
    // The key at `version`: empty while a key column does not exist yet.
    QStringList primaryKeyAt(int version) const;
    const Column* column(const QString& name, int version = kCurrentVersion) const;
};

// A named relation enforced by the server; conversions switch them off and on by name.
struct ForeignKey
{
    QString name;
    QString table;
    QString column;
    QString refTable;
    QString refColumn;
    int since = kOldestVersion;
};

struct Unique
{
    QString name;
    QString table;
    QStringList columns;
    int since = kOldestVersion;
};

struct Index
{
    QString name;
    QString table;
    QStringList columns;
};

struct Row
{
    QString table;
    QVariantMap values;
};

const std::vector<Table>& tables();
const Table* table(const QString& name); // case-insensitive
const std::vector<ForeignKey>& foreignKeys();
const ForeignKey* foreignKey(const QString& name);
const std::vector<Unique>& uniques();
// Indexes for the frequent statements; created on every database, whatever its history.
const std::vector<Index>& indexes();
// Whether the server keeps the change history of `table` at `version` (patients, referrals, procedures,
// batches and invoices), by triggers that write Historie in the same transaction as the change.
bool keepsHistory(const Table& table, int version);
// Rows every new database starts with (code lists the statistics and billing rely on).
std::vector<Row> templateRows();
// The schema's own spelling of a table or column name (PostgreSQL reports names in lower case).
QString canonicalName(const QString& table, const QString& column = {});

} // namespace Schema
} // namespace velmora
