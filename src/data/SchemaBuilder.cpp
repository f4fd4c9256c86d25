/*
 * Builds a database of a chosen data version from the schema description, using the connection's
 * dialect for each engine's statements. create works inside one Transaction in a fixed order:
 * tables, then unique constraints, then foreign keys, then optionally the template rows, then the
 * program objects when the version is the current one. Any failing step returns its status at once
 * and is never committed. ensureProgramObjects adds only the missing indexes and the transaction
 * journal table. insertRow writes each template row with bound parameters.
 */
#include "data/SchemaBuilder.h"

#include "data/Database.h"

namespace velmora::SchemaBuilder {

namespace {

// Journal of named transactions: each row marks one begun and committed transaction.
Schema::Table transactionJournal()
{
    Schema::Table t;
    t.name = QStringLiteral("TranZnacky");
    Schema::Column name;
    name.name = QStringLiteral("Nazev");
    name.type = Schema::Type::Varchar;
    name.size = 32;
    // The copy keeps the Varchar type of Nazev, so only the name and width change.
    Schema::Column mark = name;
    mark.name = QStringLiteral("Znacka");
    mark.size = 200;
    Schema::Column at;
    at.name = QStringLiteral("Zacatek");
    at.type = Schema::Type::DateTime;
    t.columns = {name, mark, at};
    return t;
}

} // namespace

Status insertRow(Database& db, const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QStringList placeholders;
    SqlParams params;
    int n = 0;
    // Placeholders follow the map's key order, e.g. {Kod, Nazev} gives "(Kod,Nazev) values
    // (:v0,:v1)".
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++n) {
        columns << it.key();
        const QString placeholder = QStringLiteral(":v%1").arg(n);
        placeholders << placeholder;
        params.insert(placeholder, it.value());
    }
    return db
        .exec(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(Schema::canonicalName(table), columns.join(QLatin1Char(',')),
                       placeholders.join(QLatin1Char(','))),
              params)
        .status();
}

Status create(Database& db, int version, bool withRows)
{
    const SqlDialect& sql = db.dialect();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // Tables come first so the constraints added below refer to tables that already exist.
    for (const Schema::Table& table : Schema::tables())
        if (table.existsAt(version))
            if (auto s = db.execAll(sql.createTable(table, version)); !s)
                return s;
    for (const Schema::Unique& unique : Schema::uniques())
        if (unique.since <= version)
            if (auto s = db.execAll(sql.addUnique(unique)); !s)
                return s;
    for (const Schema::ForeignKey& fk : Schema::foreignKeys())
        if (fk.since <= version)
            if (auto s = db.execAll(sql.addForeignKey(fk, true)); !s)
                return s;
    if (withRows) {
        for (const Schema::Row& row : Schema::templateRows()) {
            // Each template row's table must be in the description, because the lookup is
            // dereferenced unchecked.
            if (!Schema::table(row.table)->existsAt(version))
                continue;
            QVariantMap values;
            // Values for columns that do not exist yet at `version` are dropped, so the same
            // template rows fit older shapes.
            for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
                if (Schema::table(row.table)->column(it.key(), version))
                    values.insert(it.key(), it.value());
            // The VerDat row records the version being built, whatever the template holds.
            if (row.table == QLatin1String("VerDat"))
                values[QStringLiteral("VerDat")] = version;
            if (auto s = insertRow(db, row.table, values); !s)
                return s;
        }
    }
    if (version == Schema::kCurrentVersion)
        if (auto s = ensureProgramObjects(db); !s)
            return s;
    return tx.commit();
}

Status ensureProgramObjects(Database& db)
{
    // Only what is missing is created: an index statement would lock a table that other workstations use.
    auto existing = db.query(db.dialect().indexNamesQuery());
    if (!existing)
        return existing.status();
    QStringList names;
    // Names are lowered so the comparison ignores case, as PostgreSQL reports lower-case names.
    while (existing->next())
        names << existing->value(0).toString().toLower();
    for (const Schema::Index& index : Schema::indexes())
        if (!names.contains(index.name.toLower()))
            if (auto r = db.exec(db.dialect().createIndex(index)); !r)
                return r.status();
    const Schema::Table journal = transactionJournal();
    // Only the table's existence is checked; an existing journal is left as it is.
    if (!db.tableExists(journal.name))
        if (auto s = db.execAll(db.dialect().createTable(journal, Schema::kCurrentVersion)); !s)
            return s;
    return {};
}

} // namespace velmora::SchemaBuilder
