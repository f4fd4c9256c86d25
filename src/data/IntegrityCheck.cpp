#include "data/IntegrityCheck.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace velmora::IntegrityCheck {

namespace {

Status checkSqlite(Database& db, Report& report)
{
    report.method = QStringLiteral("integrity_check, foreign_key_check");
    // integrity_check yields a single row reading "ok" when it finds nothing, and otherwise one
    // row per problem, so each row other than "ok" is kept as it is.
    auto integrity = db.query(QStringLiteral("pragma integrity_check"));
    if (!integrity)
        return integrity.status();
    while (integrity->next()) {
        const QString line = integrity->value(0).toString();
        if (line != QLatin1String("ok"))
            report.faults << line;
    }
    auto keys = db.query(QStringLiteral("pragma foreign_key_check"));
    if (!keys)
        return keys.status();
    // Each foreign_key_check row gives the child table (column 0), its rowid (column 1) and the
    // referenced table (column 2); the message puts the rowid first.
    while (keys->next())
        report.faults << QStringLiteral("Řádek %1 tabulky %2 odkazuje na chybějící řádek tabulky %3.")
                             .arg(keys->value(1).toString(), keys->value(0).toString(), keys->value(2).toString());
    return {};
}

Status checkPostgres(Database& db, Report& report)
{
    // Installed by the server's administrator, and its functions granted to this login, or not used.
    auto amcheck = db.scalar(QStringLiteral(
        "select case when exists (select 1 from pg_extension where extname='amcheck') then "
        "has_function_privilege('bt_index_check(regclass,boolean)', 'execute') and "
        "has_function_privilege('verify_heapam(regclass,boolean,boolean,text,bigint,bigint)', 'execute') "
        "else false end"));
    if (!amcheck)
        return amcheck.status();
    // False both when the extension is missing and when this login may not execute either
    // function, so either case takes the full-read path below.
    if (amcheck->toBool()) {
        report.method = QStringLiteral("amcheck (verify_heapam, bt_index_check)");
        // verify_heapam runs over every ordinary table (relkind 'r') of the current schema, and
        // each row it returns is one damaged spot. canonicalName turns the catalog's lower-case
        // name back into the schema's spelling.
        auto heap = db.query(QStringLiteral(
            "select c.relname, v.blkno, v.msg from pg_class c "
            "join pg_namespace n on n.oid=c.relnamespace and n.nspname=current_schema() "
            "cross join lateral verify_heapam(c.oid) v where c.relkind='r' order by c.relname"));
        if (!heap)
            return heap.status();
        while (heap->next())
            report.faults << QStringLiteral("Tabulka %1, blok %2: %3")
                                 .arg(Schema::canonicalName(heap->value(0).toString()), heap->value(1).toString(),
                                      heap->value(2).toString());
        // bt_index_check raises an error at the first damaged index; heapallindexed also reads the rows.
        auto indexes = db.query(QStringLiteral(
            "select c.relname from pg_index i join pg_class c on c.oid=i.indexrelid "
            "join pg_am a on a.oid=c.relam and a.amname='btree' "
            "join pg_namespace n on n.oid=c.relnamespace and n.nspname=current_schema() order by c.relname"));
        if (!indexes)
            return indexes.status();
        QStringList names;
        // The whole index list is read to its end before the first bt_index_check runs.
        while (indexes->next())
            names << indexes->value(0).toString();
        // A failing check is recorded as a fault with its error text and the loop goes on to the
        // next index, so one damaged index does not hide the others and does not end the run.
        for (const QString& name : names)
            if (auto r = db.scalar(QStringLiteral("select bt_index_check(cast(:name as regclass), true)"),
                                   {{QStringLiteral(":name"), name}});
                !r)
                report.faults << QStringLiteral("Index %1: %2").arg(name, r.message());
        return {};
    }
    // Without usable amcheck, a table counts as damaged when reading all its values fails, and the
    // error text becomes the fault.
    report.method = QStringLiteral("čtení všech řádků všech tabulek");
    for (const QString& table : db.userTables()) {
        const Schema::Table* known = Schema::table(table);
        if (!known)
            continue; // only names of the schema description reach the statement text
        // Turning each row into text reads (and decompresses) every value.
        if (auto r = db.scalar(QStringLiteral("select sum(length(t::text)) from %1 t").arg(known->name)); !r)
            report.faults << QStringLiteral("Tabulka %1: %2").arg(known->name, r.message());
    }
    return {};
}

// Rows written while a relation was switched off (or before it existed) that point nowhere.
Status checkRelations(Database& db, Report& report)
{
    // A foreign key of the schema description is checked only where both its column and its
    // referenced column exist in this database; a null reference counts as no reference.
    for (const Schema::ForeignKey& fk : Schema::foreignKeys()) {
        if (!db.columnExists(fk.table, fk.column) || !db.columnExists(fk.refTable, fk.refColumn))
            continue;
        auto orphans = db.scalar(QStringLiteral("select count(*) from %1 c where c.%2 is not null and not exists "
                                                "(select 1 from %3 p where p.%4=c.%2)")
                                     .arg(fk.table, fk.column, fk.refTable, fk.refColumn));
        if (!orphans)
            return orphans.status();
        // For example, 3 rows of fk.table naming a missing fk.refColumn value give one fault with
        // the count 3. Zero orphans add nothing.
        if (const int count = orphans->toInt(); count > 0)
            report.faults << QStringLiteral("Vazba %1: %2 řádků tabulky %3 odkazuje na neexistující %4.%5.")
                                 .arg(fk.name)
                                 .arg(count)
                                 .arg(fk.table, fk.refTable, fk.refColumn);
    }
    return {};
}

} // namespace

Result<Report> run(Database& db)
{
    if (!db.isOpen())
        return Result<Report>::failure(QStringLiteral("Databáze není připojena."));
    Report report;
    // Any engine other than SQLite takes the PostgreSQL path.
    if (Status s = db.engine() == Engine::SQLite ? checkSqlite(db, report) : checkPostgres(db, report); !s)
        return s;
    // Runs after the engine check on both engines and appends to the same report.
    if (Status s = checkRelations(db, report); !s)
        return s;
    return report;
}

} // namespace velmora::IntegrityCheck
