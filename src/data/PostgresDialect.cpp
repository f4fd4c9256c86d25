/*
 * Produces the PostgreSQL text of the schema's DDL and of the small SQL pieces asked of a dialect,
 * and maps PostgreSQL errors to SqlErrorKind. Column definitions go through columnSql, which
 * createTable and addColumn share. Each created table that keeps history gets the statements of
 * refreshColumnRules appended. The queries about tables, indexes and temporary tables look only in
 * the current schema.
 */
#include "data/SqlDialects.h"

namespace velmora {

namespace {

// Names and free texts sort and compare the Czech way.
const QString kCzech = QStringLiteral(" collate \"cs-CZ-x-icu\"");

} // namespace

QString PostgresDialect::columnSql(const Schema::Column& c) const
{
    QString sql = c.name + QLatin1Char(' ') + typeName(c, Engine::PostgreSQL);
    if (c.type == Schema::Type::Varchar || c.type == Schema::Type::Text)
        sql += kCzech;
    // Identity columns are given no explicit not null.
    if (c.notNull && c.type != Schema::Type::Identity)
        sql += QStringLiteral(" not null");
    if (c.defaultValue.isValid())
        sql += QStringLiteral(" default ") + sqlLiteral(c.defaultValue);
    return sql;
}

QStringList PostgresDialect::createTable(const Schema::Table& table, int version) const
{
    QStringList parts;
    for (const Schema::Column& c : table.columnsAt(version))
        parts << columnSql(c);
    if (const QStringList key = table.primaryKeyAt(version); !key.isEmpty())
        parts << QStringLiteral("primary key (%1)").arg(key.join(QLatin1Char(',')));
    // The create statement comes first and the history trigger statements after it, because the
    // trigger needs the table.
    return QStringList{QStringLiteral("create table %1 (\n  %2\n)").arg(table.name, parts.join(QStringLiteral(",\n  ")))} +
           refreshColumnRules(table, version);
}

QStringList PostgresDialect::refreshColumnRules(const Schema::Table& table, int version) const
{
    // The trigger writes one Historie row per change. An insert or delete records every column,
    // and an update records only the columns whose JSON value changed, each as an [old, new] pair;
    // an update that changes nothing writes no row. Kdo is the velmora.kdo setting or else the
    // session user, Stanice is the application name, and Akce is the operation's first letter.
    if (!Schema::keepsHistory(table, version))
        return {};
    // One function serves every table: it compares the rows as JSON, so it follows any later column.
    // Its arguments: the table's name as the schema spells it, its key column, the patient column.
    const QString function = QStringLiteral(
        "create or replace function velmora_historie() returns trigger language plpgsql as $body$\n"
        "declare\n"
        "  novy jsonb := case when TG_OP <> 'DELETE' then to_jsonb(NEW) end;\n"
        "  stary jsonb := case when TG_OP <> 'INSERT' then to_jsonb(OLD) end;\n"
        "  radek jsonb := coalesce(novy, stary);\n"
        "  zmeny jsonb;\n"
        "begin\n"
        "  select jsonb_object_agg(k, jsonb_build_array(coalesce(stary -> k, 'null'), coalesce(novy -> k, 'null')))\n"
        "    into zmeny from jsonb_object_keys(radek) k\n"
        "   where stary is null or novy is null or (stary -> k) is distinct from (novy -> k);\n"
        "  if zmeny is null then return null; end if;\n"
        "  insert into Historie (Tabulka, Klic, Pacient, Akce, Kdo, Stanice, Cas, Zmeny)\n"
        "  values (TG_ARGV[0], cast(radek ->> TG_ARGV[1] as integer),\n"
        "          case when TG_ARGV[2] <> '' then cast(radek ->> TG_ARGV[2] as integer) end, left(TG_OP, 1),\n"
        "          coalesce(nullif(current_setting('velmora.kdo', true), ''), session_user),\n"
        "          current_setting('application_name'), localtimestamp(3), cast(zmeny as text));\n"
        "  return null;\n"
        "end\n"
        "$body$");
    // Column names are lower-cased because to_jsonb keys carry PostgreSQL's folded lower-case
    // names, which TG_ARGV[1] and TG_ARGV[2] look up.
    const QString key = table.primaryKeyAt(version).constFirst().toLower();
    // Pacienti records its own key as the patient. Other tables use PKPacienta when they have it,
    // and otherwise pass an empty argument so Pacient stays null.
    const QString patient = table.name == QLatin1String("Pacienti") ? key
                            : table.column(QStringLiteral("PKPacienta"), version) ? QStringLiteral("pkpacienta")
                                                                                   : QString();
    const QString trigger = QStringLiteral("velmora_historie_") + table.name.toLower();
    // The function is created or replaced, and the trigger is dropped before it is created, so
    // these statements can run again on a table that has them.
    return {function, QStringLiteral("drop trigger if exists %1 on %2").arg(trigger, table.name),
            QStringLiteral("create trigger %1 after insert or update or delete on %2 for each row "
                           "execute function velmora_historie('%2', '%3', '%4')")
                .arg(trigger, table.name, key, patient)};
}

QStringList PostgresDialect::addColumn(const Schema::Table& table, const Schema::Column& column, int) const
{
    // An identity column numbers the rows already stored as it is added, in their stored order.
    const bool key = table.primaryKey == QStringList{column.name};
    return {QStringLiteral("alter table %1 add column %2%3")
                .arg(table.name, columnSql(column), key ? QStringLiteral(" primary key") : QString())};
}

QStringList PostgresDialect::dropColumn(const Schema::Table& table, const QString& column, int) const
{
    return {QStringLiteral("alter table %1 drop column %2").arg(table.name, column)};
}

QStringList PostgresDialect::alterColumn(const Schema::Table& table, const Schema::Column& column, int) const
{
    // Only the type, with its collation, is altered; nullability and default are left as they are.
    QString type = typeName(column, Engine::PostgreSQL);
    if (column.type == Schema::Type::Varchar || column.type == Schema::Type::Text)
        type += kCzech;
    return {QStringLiteral("alter table %1 alter column %2 type %3").arg(table.name, column.name, type)};
}

QStringList PostgresDialect::addForeignKey(const Schema::ForeignKey& fk, bool checkExisting) const
{
    // Without checkExisting the constraint is added as not valid: rows already stored are not
    // checked, only later writes are.
    return {QStringLiteral("alter table %1 add constraint %2 foreign key (%3) references %4 (%5)%6")
                .arg(fk.table, fk.name, fk.column, fk.refTable, fk.refColumn,
                     checkExisting ? QString() : QStringLiteral(" not valid"))};
}

QStringList PostgresDialect::dropForeignKey(const Schema::ForeignKey& fk) const
{
    return {QStringLiteral("alter table %1 drop constraint if exists %2").arg(fk.table, fk.name)};
}

QStringList PostgresDialect::addUnique(const Schema::Unique& unique) const
{
    return {QStringLiteral("alter table %1 add constraint %2 unique (%3)")
                .arg(unique.table, unique.name, unique.columns.join(QLatin1Char(',')))};
}

QString PostgresDialect::storedOrder() const
{
    // ctid is the row's physical position, so ordering by it follows how rows are stored.
    return QStringLiteral("ctid");
}

QString PostgresDialect::tableExistsQuery() const
{
    // PostgreSQL stores unquoted names in lower case, so the name is lowered before comparing.
    return QStringLiteral("select 1 from information_schema.tables where table_schema=current_schema() "
                          "and table_name=lower(:name)");
}

QString PostgresDialect::userTablesQuery() const
{
    return QStringLiteral("select table_name from information_schema.tables where table_schema=current_schema() "
                          "and table_type='BASE TABLE'");
}

QString PostgresDialect::indexNamesQuery() const
{
    return QStringLiteral("select indexname from pg_indexes where schemaname=current_schema()");
}

QString PostgresDialect::serverVersionQuery() const
{
    return QStringLiteral("show server_version");
}

QString PostgresDialect::tempTableExistsQuery() const
{
    return QStringLiteral("select 1 from pg_class where relnamespace=pg_my_temp_schema() and relname=lower(:name)");
}

QString PostgresDialect::dateDiffDays(const QString& from, const QString& to) const
{
    // Subtracting two dates gives whole days, `to` minus `from`, positive when `to` is later.
    return QStringLiteral("(cast(%2 as date) - cast(%1 as date))").arg(from, to);
}

QString PostgresDialect::today() const
{
    return QStringLiteral("current_date");
}

QString PostgresDialect::leftPadZeros(const QString& expression, int width) const
{
    // Trailing spaces are cut first, and lpad also cuts a longer value down to width.
    return QStringLiteral("lpad(rtrim(%1),%2,'0')").arg(expression).arg(width);
}

QString PostgresDialect::likeIgnoringCase() const
{
    return QStringLiteral("ilike");
}

QString PostgresDialect::lockRowsOf(const QString& alias) const
{
    // The lock an update takes: rows that only refer to the locked one are still written meanwhile.
    return QStringLiteral(" for no key update of ") + alias;
}

QString PostgresDialect::oneRowWhere(const QString& table, const QString& condition) const
{
    // PostgreSQL's update and delete take no limit, so a single row is chosen through its ctid.
    return QStringLiteral("ctid in (select ctid from %1 where %2 limit 1)").arg(table, condition);
}

QString PostgresDialect::lockTableExclusive(const QString& table) const
{
    // Readers go on; a second writer waits, and then sees the rows committed before it.
    return QStringLiteral("lock table %1 in exclusive mode").arg(table);
}

SqlErrorKind PostgresDialect::classify(const QSqlError& error) const
{
    const QString state = error.nativeErrorCode();
    // Matched on the SQLSTATE text; two states count as Busy, and any state not listed is Other.
    if (state == QLatin1String("23505"))
        return SqlErrorKind::DuplicateKey;
    if (state == QLatin1String("23502"))
        return SqlErrorKind::MissingKey;
    if (state == QLatin1String("23503"))
        return SqlErrorKind::ForeignKey;
    if (state == QLatin1String("22001"))
        return SqlErrorKind::ValueTooLong;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return SqlErrorKind::Busy;
    if (state == QLatin1String("57014"))
        return SqlErrorKind::Timeout;
    return SqlErrorKind::Other;
}

} // namespace velmora
