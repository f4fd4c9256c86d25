/*
 * Caches single rows from lookup statements, keyed first by statement text and then by trimmed
 * key. row() serves from the cache or runs the statement once per key, and prefetch() fills many
 * keys with one statement. Statements registered with holdWhole() are filled wholesale by
 * readWhole() at their first use. follow() ties the cache to a Dataset, so saves and deletes empty
 * it and emit forgotten().
 */
#include "data/LookupCache.h"

#include "data/Database.h"
#include "data/Dataset.h"

#include <QSqlRecord>

namespace velmora {

LookupCache::LookupCache(Database& db, QObject* parent) : QObject(parent), m_db(db) {}

QVariantList LookupCache::row(const QString& sql, const QVariant& key)
{
    const QString k = key.toString().trimmed();
    if (k.isEmpty())
        return {};
    // For a whole-list statement, a key missing from the list gives an empty list without any
    // query.
    if (readWhole(sql))
        return m_rows[sql].value(k);
    auto& perStatement = m_rows[sql];
    if (auto found = perStatement.constFind(k); found != perStatement.cend())
        return *found;
    QVariantList values;
    // The key is bound as given, while the cache entry uses its trimmed text. A key with no row
    // stores an empty list, so it is not queried again.
    auto q = m_db.query(sql, {{QStringLiteral(":k"), key}});
    if (q && q->next())
        for (int i = 0; i < q->record().count(); ++i)
            values << q->value(i);
    perStatement.insert(k, values);
    return values;
}

void LookupCache::prefetch(const QString& sql, const QString& keyedSql, const QStringList& keys)
{
    if (readWhole(sql))
        return;
    auto& perStatement = m_rows[sql];
    QHash<QString, QString> wanted; // folded case -> key as asked
    // Keys are matched to result rows by case-folded text, because the returned key may differ in
    // case. Of two asked keys differing only in case, one is kept.
    for (const QString& key : keys)
        if (const QString k = key.trimmed(); !k.isEmpty() && !perStatement.contains(k))
            wanted.insert(k.toCaseFolded(), k);
    if (wanted.isEmpty())
        return;
    // The list is padded to 4, 8, 16 ... marks by repeating a key, so that a few statement texts serve
    // every count (each is prepared once per connection).
    const QStringList asked = wanted.values();
    // For example, 5 keys give 8 marks, and marks 5 to 7 repeat the last key.
    qsizetype marks = 4;
    while (marks < asked.size())
        marks *= 2;
    QStringList names;
    SqlParams params;
    for (qsizetype i = 0; i < marks; ++i) {
        names << QStringLiteral(":k%1").arg(i);
        params.insert(names.last(), asked.value(i, asked.last()));
    }
    auto q = m_db.query(keyedSql.arg(names.join(QLatin1Char(','))), params);
    if (!q)
        return; // row() asks for each key again
    const int columns = q->record().count();
    // Only the first row returned for each key is kept.
    while (q->next()) {
        const QString k = wanted.value(q->value(0).toString().trimmed().toCaseFolded());
        if (k.isEmpty() || perStatement.contains(k))
            continue;
        QVariantList values;
        for (int i = 1; i < columns; ++i)
            values << q->value(i);
        perStatement.insert(k, values);
    }
    // Asked keys still missing get an empty entry, so row() does not query them one by one.
    for (const QString& k : asked)
        if (!perStatement.contains(k))
            perStatement.insert(k, {});
}

void LookupCache::holdWhole(const QString& sql, const QString& wholeSql)
{
    m_whole.insert(sql, wholeSql);
}

bool LookupCache::readWhole(const QString& sql)
{
    if (m_wholeRead.contains(sql))
        return true;
    const auto whole = m_whole.constFind(sql);
    if (whole == m_whole.cend())
        return false;
    // On failure the statement is not marked as read, so its next need tries the whole list again.
    auto q = m_db.query(*whole);
    if (!q)
        return false; // each key is asked as for any other list
    auto& perStatement = m_rows[sql];
    // Rows fetched earlier key by key are replaced by the whole list, and a key repeated in the
    // list keeps its last row.
    perStatement.clear();
    const int columns = q->record().count();
    while (q->next()) {
        QVariantList values;
        for (int i = 1; i < columns; ++i)
            values << q->value(i);
        perStatement.insert(q->value(0).toString().trimmed(), values);
    }
    m_wholeRead.insert(sql);
    return true;
}

void LookupCache::follow(Dataset& source)
{
    auto forget = [this] {
        clear();
        emit forgotten();
    };
    connect(&source, &Dataset::posted, this, forget);
    connect(&source, &Dataset::removed, this, forget);
}

void LookupCache::clear()
{
    // Registrations made by holdWhole stay, so whole lists are read again at their next need.
    m_rows.clear();
    m_wholeRead.clear();
}

} // namespace velmora
