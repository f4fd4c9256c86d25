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
    auto& perStatement = m_rows[sql];
    if (auto found = perStatement.constFind(k); found != perStatement.cend())
        return *found;
    QVariantList values;
    auto q = m_db.query(sql, {{QStringLiteral(":k"), key}});
    if (q && q->next())
        for (int i = 0; i < q->record().count(); ++i)
            values << q->value(i);
    perStatement.insert(k, values);
    return values;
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
    m_rows.clear();
}

} // namespace velmora
