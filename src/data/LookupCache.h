#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

namespace velmora {

class Database;
class Dataset;

// Names and values read from another table by key, each read once per statement and key and kept until
// that table changes, so a grid costs no query per row and repaint.
class LookupCache : public QObject
{
    Q_OBJECT
public:
    explicit LookupCache(Database& db, QObject* parent = nullptr);

    // The first row `sql` returns with `key` bound to :k; empty for a blank key or when there is no row.
    QVariantList row(const QString& sql, const QVariant& key);
    // Reads the rows of many keys for `sql` in one statement: `keyedSql` returns the key first and then
    // the columns of `sql`, for the keys bound in place of its "%1" (":k0,:k1,..."). Keys already held
    // are not asked again; a key without a row is held as empty, as row() holds it.
    void prefetch(const QString& sql, const QString& keyedSql, const QStringList& keys);
    // `sql`'s rows come from one read of its whole list, `wholeSql` (the key first, then the columns of
    // `sql`), at their first need; for lists small by nature (insurers, staff, the facility's procedure
    // codes), so that after a card's first screen no keystroke asks them again. Forgotten by clear() like
    // every row, the list is read again at its next need.
    void holdWhole(const QString& sql, const QString& wholeSql);
    // Empties the cache whenever a record is saved or deleted through `source`.
    void follow(Dataset& source);
    void clear();

signals:
    // A followed dataset changed and the cache was emptied: calculated fields built on it are stale.
    void forgotten();

private:
    bool readWhole(const QString& sql);

    Database& m_db;
    QHash<QString, QString> m_whole; // statement -> the statement of its whole list
    QSet<QString> m_wholeRead;
    QHash<QString, QHash<QString, QVariantList>> m_rows; // statement -> trimmed key -> row
};

} // namespace velmora
