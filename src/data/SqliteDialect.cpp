/*
 * Generates the SQLite statements that create and change the schema, and the small SQL fragments
 * other code embeds in its queries. SQLite lacks the column rules the schema asks for, so each
 * table gets triggers for length checks, blank padding of fixed-width codes, history rows and
 * relation checks. Each trigger is named from its table or key, so it can be dropped with drop
 * trigger if exists before being made again. Column changes that SQLite cannot do in place rebuild
 * the table through a temporary copy and then restore its triggers, unique indexes, indexes and
 * keys. Errors raised by these triggers carry fixed prefixes that classify() recognises.
 */
#include "data/SqlDialects.h"

namespace velmora {

namespace {

// Builds one column clause for create table or add column. An Identity column returns at once as
// SQLite's own row key, so not null and default never follow it. Other types add not null and a
// default literal when set. Example: a Char of size 3 named X, not null, gives 'X char(3) collate
// rtrim not null'.
QString columnDefinition(const Schema::Column& c)
{
    QString sql = c.name + QLatin1Char(' ');
    switch (c.type) {
    case Schema::Type::Identity:
        return sql + QStringLiteral("integer primary key autoincrement");
    case Schema::Type::Char:
        // Trailing blanks do not count in comparisons, as with fixed-width codes on other servers.
        sql += QStringLiteral("char(%1) collate rtrim").arg(c.size);
        break;
    case Schema::Type::Varchar:
        // Text columns use the CZECH collation. Statements that compare them need a connection on
        // which SqliteExtensions::install has registered it.
        sql += QStringLiteral("varchar(%1) collate CZECH").arg(c.size);
        break;
    case Schema::Type::Text:
        sql += QStringLiteral("text collate CZECH");
        break;
    case Schema::Type::Int:
        sql += QStringLiteral("integer");
        break;
    case Schema::Type::Bit:
        sql += QStringLiteral("bit");
        break;
    case Schema::Type::DateTime:
        sql += QStringLiteral("datetime");
        break;
    case Schema::Type::Decimal:
        sql += QStringLiteral("decimal(%1,%2)").arg(c.size).arg(c.scale);
        break;
    }
    if (c.notNull)
        sql += QStringLiteral(" not null");
    if (c.defaultValue.isValid())
        sql += QStringLiteral(" default ") + SqlDialect::sqlLiteral(c.defaultValue);
    return sql;
}

// Trigger names per table: table T and kind len_ins give vm_T_len_ins. dropColumnRules depends on
// these same names.
QString ruleName(const QString& table, const char* kind)
{
    return QStringLiteral("vm_%1_%2").arg(table, QString::fromLatin1(kind));
}

// Relation triggers are named after the key, not the table, so the four triggers of one key can
// sit on two tables and still be dropped together.
QString fkTrigger(const Schema::ForeignKey& fk, const char* kind)
{
    return QStringLiteral("vm_fk_%1_%2").arg(fk.name, QString::fromLatin1(kind));
}

} // namespace

// The text passed to raise(abort, ...) by the relation triggers. classify() finds it by its 'vm:
// foreign key' prefix.
QString SqliteDialect::foreignKeyMessage(const QString& constraint)
{
    return QStringLiteral("vm: foreign key constraint %1 failed").arg(constraint);
}

QString SqliteDialect::tooLongMessage(const QString& table)
{
    // The length triggers abort with this text, and classify() reports it as ValueTooLong.
    return QStringLiteral("vm: value too long for a column of %1").arg(table);
}

// Column clauses in the shape of `version`, created under `name` so that rebuild() can make the
// copy under a temporary name. A table key is added as its own clause only when no Identity column
// has already made one, since SQLite accepts one primary key per table.
QString SqliteDialect::tableBody(const Schema::Table& table, int version, const QString& name) const
{
    QStringList parts;
    bool identityKey = false;
    for (const Schema::Column& c : table.columnsAt(version)) {
        parts << columnDefinition(c);
        identityKey = identityKey || c.type == Schema::Type::Identity;
    }
    if (const QStringList key = table.primaryKeyAt(version); !key.isEmpty() && !identityKey)
        parts << QStringLiteral("primary key (%1)").arg(key.join(QLatin1Char(',')));
    return QStringLiteral("create table %1 (\n  %2\n)").arg(name, parts.join(QStringLiteral(",\n  ")));
}

QStringList SqliteDialect::createTable(const Schema::Table& table, int version) const
{
    // The table plus all of its column triggers. The drops that refreshColumnRules starts with
    // find nothing on a new table and pass.
    return QStringList{tableBody(table, version, table.name)} + refreshColumnRules(table, version);
}

QStringList SqliteDialect::dropColumnRules(const Schema::Table& table) const
{
    // Drops every trigger kind that refreshColumnRules or historyTriggers can create, whether or
    // not the table has it, so callers need not know which were made.
    QStringList sql;
    for (const char* kind : {"len_ins", "len_upd", "pad_ins", "pad_upd", "hist_ins", "hist_upd", "hist_del"})
        sql << QStringLiteral("drop trigger if exists ") + ruleName(table.name, kind);
    return sql;
}

QStringList SqliteDialect::refreshColumnRules(const Schema::Table& table, int version) const
{
    // Gathers conditions from Char and Varchar columns only: a length check for both types, and
    // padding for Char. Trigger pairs are emitted only when the table has such columns. Example: a
    // Char of size 2 named K gives 'length(NEW.K)>2', 'length(NEW.K)<2' and 'K=case when
    // length(K)<2 then substr(K||'  ',1,2) else K end'.
    QStringList sql = dropColumnRules(table);
    QStringList tooLong;
    QStringList tooShort;
    QStringList padding;
    QStringList fixedColumns;
    for (const Schema::Column& c : table.columnsAt(version)) {
        if (c.type != Schema::Type::Char && c.type != Schema::Type::Varchar)
            continue;
        tooLong << QStringLiteral("length(NEW.%1)>%2").arg(c.name).arg(c.size);
        if (c.type == Schema::Type::Char) {
            tooShort << QStringLiteral("length(NEW.%1)<%2").arg(c.name).arg(c.size);
            padding << QStringLiteral("%1=case when length(%1)<%2 then substr(%1||'%3',1,%2) else %1 end")
                           .arg(c.name)
                           .arg(c.size)
                           .arg(QString(c.size, QLatin1Char(' ')));
            fixedColumns << c.name;
        }
    }
    // One condition list serves both insert and update. Any over-long column aborts the statement
    // before the row is written.
    if (!tooLong.isEmpty()) {
        const QString when = tooLong.join(QStringLiteral(" or "));
        const QString raise = QStringLiteral("select raise(abort, '%1');").arg(tooLongMessage(table.name));
        sql << QStringLiteral("create trigger %1 before insert on %2 when %3 begin %4 end")
                   .arg(ruleName(table.name, "len_ins"), table.name, when, raise)
            << QStringLiteral("create trigger %1 before update on %2 when %3 begin %4 end")
                   .arg(ruleName(table.name, "len_upd"), table.name, when, raise);
    }
    if (!padding.isEmpty()) {
        // Fixed-width codes hold exactly their width: shorter values are padded with blanks after writing.
        const QString when = tooShort.join(QStringLiteral(" or "));
        // The padding runs after the write, as an update of the same row by rowid, because SQLite
        // does not let a before trigger change NEW. The update trigger fires only when a Char
        // column is named in the update.
        const QString update = QStringLiteral("update %1 set %2 where rowid=NEW.rowid;")
                                   .arg(table.name, padding.join(QStringLiteral(", ")));
        sql << QStringLiteral("create trigger %1 after insert on %2 when %3 begin %4 end")
                   .arg(ruleName(table.name, "pad_ins"), table.name, when, update)
            << QStringLiteral("create trigger %1 after update of %2 on %3 when %4 begin %5 end")
                   .arg(ruleName(table.name, "pad_upd"), fixedColumns.join(QLatin1Char(',')), table.name, when,
                        update);
    }
    // Schema::keepsHistory decides for this version whether history triggers are made or left out,
    // so a refresh after a schema step adds or removes them.
    if (Schema::keepsHistory(table, version))
        sql << historyTriggers(table, version);
    return sql;
}

// Builds the three history triggers. Each writes one Historie row holding the table name, the
// value of the first key column, a patient key, the action letter I, U or D, the actor and station
// from velmora_kdo() and velmora_stanice(), local time with fractions of a second, and the columns
// as a JSON object of [old, new] pairs.
QStringList SqliteDialect::historyTriggers(const Schema::Table& table, int version) const
{
    // Only the first key column is logged, so a table with a composite key records just its first
    // part.
    const QString key = table.primaryKeyAt(version).constFirst();
    const bool ofPatient = table.column(QStringLiteral("PKPacienta"), version) != nullptr;
    // The patient of the row: in Pacienti the row's own key, in a table with a PKPacienta column
    // that column, otherwise null.
    const auto patient = [&](const char* row) {
        return table.name == QLatin1String("Pacienti") ? QStringLiteral("%1.%2").arg(QLatin1String(row), key)
               : ofPatient ? QStringLiteral("%1.PKPacienta").arg(QLatin1String(row))
                           : QStringLiteral("null");
    };
    QStringList inserted, deleted, changes, differs;
    for (const Schema::Column& c : table.columnsAt(version)) {
        inserted << QStringLiteral("'%1', json_array(null, NEW.%1)").arg(c.name);
        deleted << QStringLiteral("'%1', json_array(OLD.%1, null)").arg(c.name);
        // Fixed-width codes are padded by a second write; a change of blanks alone is no change.
        const QString differ = c.type == Schema::Type::Char
                                   ? QStringLiteral("rtrim(OLD.%1) is not rtrim(NEW.%1)").arg(c.name)
                                   : QStringLiteral("OLD.%1 is not NEW.%1").arg(c.name);
        differs << differ;
        // Each per-column select yields a row only when that column changed. Their union feeds
        // json_group_object, so an update records only the changed columns, for example
        // {"X":[old,new]}.
        changes << QStringLiteral("select '%1' as k, json_array(OLD.%1, NEW.%1) as v where %2").arg(c.name, differ);
    }
    const QString into = QStringLiteral("insert into Historie (Tabulka, Klic, Pacient, Akce, Kdo, Stanice, Cas, Zmeny) ");
    const QString who = QStringLiteral("velmora_kdo(), velmora_stanice(), strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
    // The update trigger's when clause is the same any-column-differs test. An update that changes
    // nothing, or only the blanks of Char columns, therefore writes no history row.
    return {
        QStringLiteral("create trigger %1 after insert on %2 begin %3values ('%2', NEW.%4, %5, 'I', %6, json_object(%7)); end")
            .arg(ruleName(table.name, "hist_ins"), table.name, into, key, patient("NEW"), who,
                 inserted.join(QStringLiteral(", "))),
        QStringLiteral("create trigger %1 after update on %2 when %3 begin %4select '%2', NEW.%5, %6, 'U', %7, "
                       "json_group_object(k, json(v)) from (%8); end")
            .arg(ruleName(table.name, "hist_upd"), table.name, differs.join(QStringLiteral(" or ")), into, key,
                 patient("NEW"), who, changes.join(QStringLiteral(" union all "))),
        QStringLiteral("create trigger %1 after delete on %2 begin %3values ('%2', OLD.%4, %5, 'D', %6, json_object(%7)); end")
            .arg(ruleName(table.name, "hist_del"), table.name, into, key, patient("OLD"), who,
                 deleted.join(QStringLiteral(", "))),
    };
}

QStringList SqliteDialect::addColumn(const Schema::Table& table, const Schema::Column& column, int version) const
{
    // An identity key cannot be added in place: the table is rebuilt and its rows numbered in stored order.
    if (column.type == Schema::Type::Identity)
        return rebuild(table, version, column.name);
    // The table's column rules are made again once the whole change is done (refreshColumnRules).
    return dropColumnRules(table) +
           QStringList{QStringLiteral("alter table %1 add column %2").arg(table.name, columnDefinition(column))};
}

QStringList SqliteDialect::dropColumn(const Schema::Table& table, const QString& column, int version) const
{
    // Column rules go first because they name the table's columns. refreshColumnRules makes them
    // again after the change, as with addColumn.
    return dropColumnRules(table) +
           QStringList{QStringLiteral("alter table %1 drop column %2").arg(table.name, column)};
}

QStringList SqliteDialect::alterColumn(const Schema::Table& table, const Schema::Column&, int version) const
{
    // SQLite cannot change a column: the table is rebuilt in its shape at `version` and its data copied.
    return rebuild(table, version, {});
}

// Rebuilds the table in its shape at `version`. The insert copies the columns listed at `version`,
// except newColumn, in rowid order. A new Identity column therefore numbers the rows in stored
// order. Every copied column must already exist in the old table.
QStringList SqliteDialect::rebuild(const Schema::Table& table, int version, const QString& newColumn) const
{
    // Everything that names the table (relation triggers, indexes) is dropped first and made again.
    QStringList sql;
    QList<const Schema::ForeignKey*> related;
    // Keys on either side of this table that exist at `version` are dropped and remembered in
    // `related`, so the same keys are put back once the new table holds the name.
    for (const Schema::ForeignKey& fk : Schema::foreignKeys())
        if (fk.since <= version &&
            (fk.table.compare(table.name, Qt::CaseInsensitive) == 0 ||
             fk.refTable.compare(table.name, Qt::CaseInsensitive) == 0)) {
            related << &fk;
            sql << dropForeignKey(fk);
        }
    sql << dropColumnRules(table);
    const QString temporary = QStringLiteral("vm_rebuild_") + table.name;
    QStringList names;
    for (const Schema::Column& c : table.columnsAt(version))
        if (c.name != newColumn)
            names << c.name;
    // Order of steps: create the copy, fill it, drop the old table, then rename the copy to the
    // old name.
    sql << tableBody(table, version, temporary)
        << QStringLiteral("insert into %1 (%2) select %2 from %3 order by rowid")
               .arg(temporary, names.join(QLatin1Char(',')), table.name)
        << QStringLiteral("drop table %1").arg(table.name)
        << QStringLiteral("alter table %1 rename to %2").arg(temporary, table.name);
    // Dropping the old table removed its triggers and indexes with it, so they are recreated on
    // the renamed table: column rules, unique indexes from `version` on, and matching indexes.
    sql << refreshColumnRules(table, version);
    for (const Schema::Unique& u : Schema::uniques())
        if (u.since <= version && u.table.compare(table.name, Qt::CaseInsensitive) == 0)
            sql << addUnique(u);
    for (const Schema::Index& index : Schema::indexes()) {
        // An index counts only if it is on this table and every one of its columns exists at
        // `version`.
        bool present = index.table.compare(table.name, Qt::CaseInsensitive) == 0;
        for (const QString& column : index.columns)
            present = present && table.column(column, version);
        if (present)
            sql << createIndex(index);
    }
    for (const Schema::ForeignKey* fk : related)
        sql << addForeignKey(*fk, false);
    return sql;
}

// Four triggers stand in for one key. On the child table, an insert, or an update of the column,
// must find a parent unless the value is null. On the parent table, a delete, or a change of the
// referenced value, is refused while a child row still points at the old value. Each trigger
// aborts with foreignKeyMessage(fk.name).
QStringList SqliteDialect::addForeignKey(const Schema::ForeignKey& fk, bool) const
{
    // Triggers guard what is written from now on; rows already stored are not re-checked.
    const QString raise = QStringLiteral("select raise(abort, '%1');").arg(foreignKeyMessage(fk.name));
    const QString missingParent =
        QStringLiteral("NEW.%1 is not null and not exists (select 1 from %2 where %3=NEW.%1)")
            .arg(fk.column, fk.refTable, fk.refColumn);
    const QString usedByChild = QStringLiteral("exists (select 1 from %1 where %2=OLD.%3)")
                                    .arg(fk.table, fk.column, fk.refColumn);
    // Starting with the drops means that adding the same key twice replaces its triggers instead
    // of failing on existing names.
    QStringList sql = dropForeignKey(fk);
    sql << QStringLiteral("create trigger %1 before insert on %2 when %3 begin %4 end")
               .arg(fkTrigger(fk, "ins"), fk.table, missingParent, raise)
        << QStringLiteral("create trigger %1 before update of %2 on %3 when %4 begin %5 end")
               .arg(fkTrigger(fk, "upd"), fk.column, fk.table, missingParent, raise)
        << QStringLiteral("create trigger %1 before delete on %2 when %3 begin %4 end")
               .arg(fkTrigger(fk, "pdel"), fk.refTable, usedByChild, raise)
        << QStringLiteral("create trigger %1 before update of %2 on %3 when (NEW.%2 is null or NEW.%2<>OLD.%2) "
                          "and %4 begin %5 end")
               .arg(fkTrigger(fk, "pupd"), fk.refColumn, fk.refTable, usedByChild, raise);
    return sql;
}

QStringList SqliteDialect::dropForeignKey(const Schema::ForeignKey& fk) const
{
    QStringList sql;
    for (const char* kind : {"ins", "upd", "pdel", "pupd"})
        sql << QStringLiteral("drop trigger if exists ") + fkTrigger(fk, kind);
    return sql;
}

QStringList SqliteDialect::addUnique(const Schema::Unique& unique) const
{
    // 'if not exists' lets the same unique index be issued again without error.
    return {QStringLiteral("create unique index if not exists %1 on %2 (%3)")
                .arg(unique.name, unique.table, unique.columns.join(QLatin1Char(',')))};
}

QString SqliteDialect::storedOrder() const
{
    // SQLite's rowid, which rebuild() preserves by copying rows in rowid order.
    return QStringLiteral("rowid");
}

QString SqliteDialect::tableExistsQuery() const
{
    // Case-insensitive match on the table name, which is bound as :name.
    return QStringLiteral("select 1 from sqlite_master where type='table' and lower(name)=lower(:name)");
}

QString SqliteDialect::userTablesQuery() const
{
    // '_' is itself a LIKE wildcard, so it is escaped with '!' to exclude exactly the names that
    // start with 'sqlite_'.
    return QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite!_%' escape '!'");
}

QString SqliteDialect::indexNamesQuery() const
{
    return QStringLiteral("select name from sqlite_master where type='index'");
}

QString SqliteDialect::serverVersionQuery() const
{
    return QStringLiteral("select sqlite_version()");
}

QString SqliteDialect::tempTableExistsQuery() const
{
    // The same test run against temporary tables, which SQLite lists in sqlite_temp_master.
    return QStringLiteral("select 1 from sqlite_temp_master where type='table' and lower(name)=lower(:name)");
}

QString SqliteDialect::oneRowWhere(const QString& table, const QString& condition) const
{
    // Narrows a condition to one matching row by choosing its rowid in a subquery, so an update or
    // delete with it touches at most one row.
    return QStringLiteral("rowid in (select rowid from %1 where %2 limit 1)").arg(table, condition);
}

QString SqliteDialect::dateDiffDays(const QString& from, const QString& to) const
{
    // Whole days from `from` to `to`. substr keeps only the date part of stored text, so two times
    // on neighbouring days give 1 whatever their hours.
    return QStringLiteral("cast(julianday(substr(%2,1,10)) - julianday(substr(%1,1,10)) as integer)").arg(from, to);
}

QString SqliteDialect::today() const
{
    // The local date as yyyy-MM-dd text, comparable with stored date text.
    return QStringLiteral("date('now','localtime')");
}

QString SqliteDialect::leftPadZeros(const QString& expression, int width) const
{
    // Puts `width` zeros before the right-trimmed value and keeps the last `width` characters.
    // Example: width 5 and '42 ' give '0000042', then '00042'. A longer value keeps only its last
    // `width` characters.
    return QStringLiteral("substr('%1'||rtrim(%2),-%3,%3)").arg(QString(width, QLatin1Char('0')), expression).arg(width);
}

QString SqliteDialect::likeIgnoringCase() const
{
    // A plain like is enough, because install() replaces SQLite's like with likeFunction, which
    // ignores case for all letters.
    return QStringLiteral("like");
}

// Sorts a failed statement by words found in the engine and driver texts. The 'vm:' prefixes come
// from this dialect's own raise(abort) messages. 'interrupted' is what SQLite reports when the
// progress handler stops a statement past its deadline. A statement with no error counts as Other.
SqlErrorKind SqliteDialect::classify(const QSqlError& error) const
{
    if (error.type() == QSqlError::NoError)
        return SqlErrorKind::Other;
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    if (text.contains(QLatin1String("UNIQUE constraint failed")) ||
        text.contains(QLatin1String("PRIMARY KEY must be unique")))
        return SqlErrorKind::DuplicateKey;
    if (text.contains(QLatin1String("NOT NULL constraint failed")))
        return SqlErrorKind::MissingKey;
    if (text.contains(QLatin1String("vm: foreign key")) || text.contains(QLatin1String("FOREIGN KEY constraint")))
        return SqlErrorKind::ForeignKey;
    if (text.contains(QLatin1String("vm: value too long")))
        return SqlErrorKind::ValueTooLong;
    if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("database is busy")))
        return SqlErrorKind::Busy;
    if (text.contains(QLatin1String("interrupted")))
        return SqlErrorKind::Timeout;
    return SqlErrorKind::Other;
}

} // namespace velmora
