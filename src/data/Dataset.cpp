/*
 * Holds the rows of one SQL statement run on a Database, with a current-row cursor, typed fields
 * and signals for views. openNow picks one of three ways to hold rows. With an order set, pages of
 * rows are read on demand through conditions relative to a neighbouring page or through offsets.
 * With key fields, the keys are read first and rows are fetched by key into a bounded cache,
 * unless every row is to be read at once. Otherwise all rows are held in a plain list. setupFields
 * binds declared fields to the statement's columns and gives calculated and lookup fields per-row
 * slots, which are filled lazily. Editing copies the current row into a buffer; post writes it to
 * the update table inside one Transaction and then reads it back.
 */
#include "data/Dataset.h"

#include "data/PrefixSearch.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace velmora {

using detail::Row;
using detail::RowPtr;

namespace {

// Trims the text and strips trailing semicolons so it can be wrapped as a subquery: "select * from
// X ;;" becomes "select * from X".
QString statementText(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.left(sql.size() - 1).trimmed();
    return sql;
}

QString paramName(const QString& name)
{
    // Normalizes parameter names, so "id" and ":id" refer to the same entry in m_params.
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

// Every identifier put into SQL text must be a column the schema knows (the whitelist).
const Schema::Column* anySchemaColumn(const QString& name)
{
    // The first table in Schema::tables() that has the column wins; callers use its spelling and
    // type.
    for (const Schema::Table& t : Schema::tables())
        if (const Schema::Column* c = t.column(name))
            return c;
    return nullptr;
}

QString rtrimmed(QString text)
{
    // Strips trailing spaces only; leading spaces stay significant.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// What the drivers write and compare as NULL. A null QString is one, though Qt 6 no longer counts it
// as a null variant: a text emptied by the program is stored as NULL and must be found as NULL.
bool isSqlNull(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}

// Canonical text for comparing and hashing values across types. NULL gets its own marker text.
// Strings lose trailing spaces, so a padded code matches its unpadded form. A whole double matches
// the integer, so 42.0 gives "42". Other doubles keep 17 significant digits.
QString keyPart(const QVariant& v)
{
    if (isSqlNull(v))
        return QStringLiteral("\x01");
    switch (v.typeId()) {
    case QMetaType::QString:
        return rtrimmed(v.toString());
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// Integer types whose keys can be compared as numbers in firstPositionOf; UShort counts here,
// although typeFromDriver does not list it.
bool wholeNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Two NULLs are equal and a NULL never equals a value. Values whose keyPart texts match are equal,
// except that when the first is a string its exact text must match too: "AB " and "AB" differ, so
// assign() treats an added trailing space as a change.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = isSqlNull(a);
    const bool bn = isSqlNull(b);
    if (an || bn)
        return an == bn;
    return keyPart(a) == keyPart(b) && (a.typeId() != QMetaType::QString || a.toString() == b.toString());
}

// Used only for a result column found in no schema table; any type not listed here becomes
// Varchar.
Schema::Type typeFromDriver(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return Schema::Type::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return Schema::Type::Decimal;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Schema::Type::DateTime;
    case QMetaType::Bool:
        return Schema::Type::Bit;
    default:
        return Schema::Type::Varchar;
    }
}

// The text SQLite stores dates in ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.zzz]"), read without the patterns
// of the general date parser: a page of rows holds hundreds of dates. Any other text goes to that parser.
std::optional<QDateTime> storedDate(const QString& s)
{
    // Accepts only lengths 10 and 19, or 21 and more with a fraction. A length of 20 (a dot with
    // no digits) and fractions over 9 digits are refused. Dates before 1899-12-31 also fall
    // through to the general parser.
    const qsizetype n = s.size();
    if (n != 10 && n != 19 && n < 21)
        return std::nullopt;
    // Reads `count` decimal digits starting at `from` into `out`, failing on the first character
    // that is not a digit.
    const auto digits = [&s](qsizetype from, qsizetype count, int& out) {
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    if (!digits(0, 4, year) || s[4] != u'-' || !digits(5, 2, month) || s[7] != u'-' || !digits(8, 2, day))
        return std::nullopt;
    if (n > 10 && ((s[10] != u' ' && s[10] != u'T') || !digits(11, 2, hour) || s[13] != u':' ||
                   !digits(14, 2, minute) || s[16] != u':' || !digits(17, 2, second)))
        return std::nullopt;
    if (n > 19 && (s[19] != u'.' || n - 20 > 9 || !digits(20, n - 20, fraction)))
        return std::nullopt; // the parser drops a fraction of a second too
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid() || date < QDate(1899, 12, 31))
        return std::nullopt;
    return QDateTime(date, time);
}

// Converts a raw driver value to the field's schema type. Integers become qlonglong and decimals
// double. Bits accept the text "1" or "true" as well as native booleans. Date-times are rebuilt
// from date and time alone, so any time zone the driver attached is dropped. A bare date becomes
// midnight. Text that no parser accepts becomes NULL.
QVariant fromDriver(const QVariant& raw, Schema::Type type)
{
    if (raw.isNull() || !raw.isValid())
        return {};
    switch (type) {
    case Schema::Type::Int:
    case Schema::Type::Identity:
        return QVariant(raw.toLongLong());
    case Schema::Type::Decimal:
        return QVariant(raw.toDouble());
    case Schema::Type::Bit:
        if (raw.typeId() == QMetaType::QString)
            return QVariant(raw.toString().trimmed() == QLatin1String("1") ||
                            raw.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        return QVariant(raw.toBool());
    case Schema::Type::DateTime: {
        if (raw.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = raw.toDateTime();
            return QVariant(QDateTime(dt.date(), dt.time()));
        }
        if (raw.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(raw.toDate(), QTime(0, 0)));
        const QString text = raw.toString();
        if (const std::optional<QDateTime> stored = storedDate(text))
            return QVariant(*stored);
        const Result<QVariant> parsed = Field::parseDate(text);
        return parsed ? *parsed : QVariant();
    }
    case Schema::Type::Char:
    case Schema::Type::Varchar:
    case Schema::Type::Text:
        return QVariant(raw.toString());
    }
    return raw;
}

// Escapes '%', '_' and '!' with '!' and appends '%', for use with "escape '!'". The prefix "5%_a"
// becomes "5!%!_a%".
QString likePattern(const QString& prefix)
{
    QString p;
    for (const QChar c : prefix) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            p += QLatin1Char('!');
        p += c;
    }
    return p + QLatin1Char('%');
}

const QString kNotOpen = QStringLiteral("Data nejsou otevřena.");

} // namespace

// --- Record -------------------------------------------------------------------------------------------

QVariant Record::value(const QString& name) const
{
    // Looks the field up on the owning dataset but reads this record's row, so calculated fields
    // are computed for that row.
    const Field* f = m_dataset->field(name);
    return f ? m_dataset->fieldValue(m_row, f) : QVariant();
}

// --- Dataset: statement and declarations ----------------------------------------------------------------

Dataset::Dataset(Database& db, QObject* parent) : QObject(parent), m_db(db) {}

Dataset::Dataset(Database& db, const QString& sql, QObject* parent) : QObject(parent), m_db(db), m_sql(sql) {}

// The master keeps guarded pointers to its details; removing this one keeps settle() from walking
// to a destroyed detail.
Dataset::~Dataset()
{
    if (m_master)
        m_master->m_details.removeAll(QPointer<Dataset>(this));
}

// Closes an open dataset, because its fields and rows belong to the old statement. All parameters
// are replaced; values from master links are added again at each open.
void Dataset::setSql(const QString& sql, const SqlParams& params)
{
    if (isActive())
        close();
    m_sql = sql;
    m_params.clear();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        m_params.insert(paramName(it.key()), it.value());
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Takes effect at the next open or refresh; the rows held now are not reread.
    m_params.insert(paramName(name), value);
}

QVariant Dataset::param(const QString& name) const
{
    return m_params.value(paramName(name));
}

Status Dataset::requery(const QString& sql, const SqlParams& params)
{
    // The key and row are taken before setSql closes the dataset, so openNow can return to the
    // same record, or to the same position if the record is gone.
    const QVariantList key = currentKey();
    const int row = m_recNo;
    if (isEditing())
        cancel();
    setSql(sql, params);
    return openNow(key, row);
}

Status Dataset::setUpdateTable(const QString& table)
{
    const Schema::Table* t = Schema::table(table);
    if (!t)
        return Status::failure(QStringLiteral("Neznámá tabulka %1.").arg(table));
    // The key follows the table's primary key unless setKeyFields chose one. Setting another
    // update table replaces a key that came from a table, but not a chosen one.
    m_table = t;
    if (m_keyFields.isEmpty() || m_keysFromTable) {
        m_keyFields = t->primaryKey;
        m_keysFromTable = true;
    }
    return {};
}

QString Dataset::updateTable() const
{
    return m_table ? m_table->name : QString();
}

Status Dataset::setKeyFields(const QStringList& fields)
{
    QStringList names;
    for (const QString& f : fields) {
        // Each name is resolved against the update table first, then any schema table, and takes
        // the schema's spelling, because key names are put into SQL text. An unknown name leaves
        // the previous key unchanged.
        const Schema::Column* c = m_table ? m_table->column(f) : nullptr;
        if (!c)
            c = anySchemaColumn(f);
        if (!c)
            return Status::failure(QStringLiteral("Neznámý sloupec klíče %1.").arg(f));
        names << c->name;
    }
    m_keyFields = names;
    m_keysFromTable = false;
    return {};
}

void Dataset::setSourceTables(const QStringList& tables)
{
    m_sourceTables = tables;
}

Status Dataset::setGuardedColumns(const QStringList& columns)
{
    QStringList names;
    for (const QString& name : columns) {
        // Guarded columns must belong to the update table, so setUpdateTable must be called first
        // or every name is refused.
        const Schema::Column* c = m_table ? m_table->column(name) : nullptr;
        if (!c)
            return Status::failure(QStringLiteral("Neznámý sloupec %1.").arg(name));
        names << c->name;
    }
    m_guarded = names;
    return {};
}

void Dataset::setPageSize(int rows)
{
    // The page holds at least one row, and the cache at least two pages: a page of 100 raises a
    // cache limit of 150 to 200.
    m_pageSize = std::max(1, rows);
    m_cacheLimit = std::max(m_cacheLimit, 2 * m_pageSize);
}

void Dataset::setCacheLimit(int rows)
{
    m_cacheLimit = std::max(rows, 2 * m_pageSize);
}

void Dataset::setMaster(Dataset* master, const std::vector<ParamLink>& links)
{
    // The previous master's signals are disconnected and its list no longer holds this detail.
    // Passing null only detaches.
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(QPointer<Dataset>(this));
    }
    m_master = master;
    m_links.clear();
    // Each link pairs this dataset's parameter (first) with the master's field (second); openNow
    // copies the master's current value into the parameter.
    for (const ParamLink& link : links)
        m_links.emplace_back(paramName(link.first), link.second);
    if (!master)
        return;
    master->m_details << QPointer<Dataset>(this);
    connect(master, &Dataset::scrolled, this, &Dataset::masterChanged);
    connect(master, &Dataset::closed, this, &Dataset::close);
}

void Dataset::masterChanged()
{
    // A closed master closes its details. Otherwise any unposted edit here is discarded and the
    // rows are reread at the first row with the master's new values.
    if (!m_master || !m_master->isActive()) {
        close();
        return;
    }
    if (isEditing())
        cancel();
    resetStorage();
    openNow({}, 0);
}

Field& Dataset::declare(const QString& column)
{
    // Declaring the same data column twice, in any case, returns the same field.
    for (const auto& f : m_declared)
        if (f->kind() == Field::Kind::Data && f->name().compare(column, Qt::CaseInsensitive) == 0)
            return *f;
    // The type comes from the update table, then the source tables in the order given. An unknown
    // column keeps its name, and setupFields takes its type from the driver.
    const Schema::Column* c = m_table ? m_table->column(column) : nullptr;
    for (const QString& t : m_sourceTables)
        if (!c)
            if (const Schema::Table* table = Schema::table(t))
                c = table->column(column);
    m_declared.push_back(std::make_unique<Field>(this, c ? c->name : column, Field::Kind::Data));
    Field& f = *m_declared.back();
    if (c) {
        f.m_type = c->type;
        f.m_size = c->size;
        f.m_scale = c->scale;
    }
    return f;
}

Field& Dataset::addCalculated(const QString& name, Schema::Type type, int size, Field::CalcFn calc)
{
    m_declared.push_back(std::make_unique<Field>(this, name, Field::Kind::Calculated));
    Field& f = *m_declared.back();
    f.setType(type, size);
    f.m_calc = std::move(calc);
    // Setting up fields with an empty record keeps the data columns and only renumbers the
    // calculated slots; rows grow their slot vectors lazily in calculated().
    if (isActive())
        setupFields(QSqlRecord()); // re-index with the new slot
    return f;
}

Field& Dataset::addLookup(const QString& name, Schema::Type type, int size, const QString& keyField,
                          Field::LookupFn lookup)
{
    m_declared.push_back(std::make_unique<Field>(this, name, Field::Kind::Lookup));
    Field& f = *m_declared.back();
    f.setType(type, size);
    f.m_lookupKey = keyField;
    f.m_lookup = std::move(lookup);
    if (isActive())
        setupFields(QSqlRecord());
    return f;
}

Field& Dataset::addLookup(const QString& name, const QString& keyField, Dataset* source,
                          const QString& sourceKey, const QString& sourceResult)
{
    // The result's type comes from the source's field, else from a schema column, else Varchar
    // with no size.
    Schema::Type type = Schema::Type::Varchar;
    int size = 0;
    if (const Field* r = source->field(sourceResult)) {
        type = r->type();
        size = r->size();
    } else if (const Schema::Column* c = anySchemaColumn(sourceResult)) {
        type = c->type;
        size = c->size;
    }
    // Each source is connected once, however many lookups read from it. Opening, closing, posting
    // or removing on the source clears every map built from it and every calculated value here.
    if (!m_lookupSources.contains(QPointer<Dataset>(source))) {
        m_lookupSources << QPointer<Dataset>(source);
        // The source's rows changed: forget its map and every value derived from it.
        auto forget = [this, source] {
            // Map ids start with the source's address in hex followed by '|', so this prefix picks
            // out exactly that source's maps.
            const QString prefix = QString::number(quintptr(source), 16) + QLatin1Char('|');
            for (auto it = m_lookupMaps.begin(); it != m_lookupMaps.end();)
                it = it.key().startsWith(prefix) ? m_lookupMaps.erase(it) : std::next(it);
            invalidateCalculated();
        };
        connect(source, &Dataset::opened, this, forget);
        connect(source, &Dataset::closed, this, forget);
        connect(source, &Dataset::posted, this, forget);
        connect(source, &Dataset::removed, this, forget);
    }
    // One map per source, key field and result field: the id has the form
    // "<address>|<key>|<result>".
    const QString mapId = QString::number(quintptr(source), 16) + QLatin1Char('|') + sourceKey +
                          QLatin1Char('|') + sourceResult;
    QPointer<Dataset> guarded(source);
    return addLookup(name, type, size, keyField,
                     [this, guarded, mapId, sourceKey, sourceResult](const QVariant& key) {
                         // A source that was destroyed or is closed gives NULL for every key.
                         if (!guarded || !guarded->isActive())
                             return QVariant();
                         auto it = m_lookupMaps.find(mapId);
                         // Built on first use by reading every row of the source through valueAt,
                         // which may fetch the source's pages from the server.
                         if (it == m_lookupMaps.end()) {
                             QHash<QString, QVariant> map;
                             const Field* k = guarded->field(sourceKey);
                             const Field* r = guarded->field(sourceResult);
                             if (k && r)
                                 for (int i = 0, n = guarded->recordCount(); i < n; ++i) {
                                     const QString text = keyPart(guarded->valueAt(i, k));
                                     // When the source has a key twice, the first row's result
                                     // wins.
                                     if (!map.contains(text))
                                         map.insert(text, guarded->valueAt(i, r));
                                 }
                             it = m_lookupMaps.insert(mapId, map);
                         }
                         return it->value(keyPart(key));
                     });
}

Field* Dataset::field(const QString& name) const
{
    // Fields bound to the current statement are searched before the declarations, so a field added
    // by setupFields is found by its final name. Matching ignores case.
    for (Field* f : m_ordered)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    for (const auto& f : m_declared)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Status Dataset::setupFields(const QSqlRecord& record)
{
    // A non-empty record binds the statement's columns afresh. An empty record keeps the current
    // data fields and only renumbers the calculated and lookup slots.
    const bool fromStatement = !record.isEmpty();
    QList<Field*> ordered;
    if (fromStatement) {
        // Unbinding every declared data field first lets a column claim only a field not yet bound
        // in this pass.
        for (const auto& f : m_declared)
            if (f->kind() == Field::Kind::Data)
                f->m_index = -1;
        m_columnCount = record.count();
        m_columnFields = QVector<Field*>(m_columnCount, nullptr);
        for (int c = 0; c < m_columnCount; ++c) {
            const QString raw = record.fieldName(c);
            // The schema's spelling (PostgreSQL reports names in lower case) and type.
            const Schema::Column* column = m_table ? m_table->column(raw) : nullptr;
            for (const QString& t : m_sourceTables)
                if (!column)
                    if (const Schema::Table* table = Schema::table(t))
                        column = table->column(raw);
            if (!column)
                column = anySchemaColumn(raw);
            const QString name = column ? column->name : raw;

            Field* f = nullptr;
            for (const auto& d : m_declared)
                if (d->kind() == Field::Kind::Data && d->m_index < 0 &&
                    d->name().compare(name, Qt::CaseInsensitive) == 0) {
                    f = d.get();
                    break;
                }
            // A column with no free declared field gets a new field. If the name is already bound
            // to an earlier column or a calculated field, a suffix is added: two "Kod" columns
            // become "Kod" and "Kod_1".
            if (!f) {
                QString unique = name;
                for (int n = 1; field(unique) && field(unique)->m_index >= 0; ++n)
                    unique = name + QLatin1Char('_') + QString::number(n);
                m_declared.push_back(std::make_unique<Field>(this, unique, Field::Kind::Data));
                f = m_declared.back().get();
            }
            f->m_index = c;
            // A type set by the caller wins. Otherwise the schema's type is used, and for a column
            // in no schema table the driver's.
            if (!f->m_typeDeclared) {
                if (column) {
                    f->m_type = column->type;
                    f->m_size = column->size;
                    f->m_scale = column->scale;
                } else {
                    f->m_type = typeFromDriver(record.field(c));
                }
            }
            // Only fields whose column belongs to the update table are written or compared by
            // insert, update and delete.
            f->m_inUpdateTable = m_table && m_table->column(f->name()) != nullptr;
            m_columnFields[c] = f;
            ordered << f;
        }
    } else {
        for (Field* f : std::as_const(m_ordered))
            if (f->isData())
                ordered << f;
    }
    m_calcCount = 0;
    for (const auto& f : m_declared)
        if (f->kind() != Field::Kind::Data) {
            // Calculated and lookup slots are numbered in declaration order and follow the data
            // fields in m_ordered.
            f->m_index = m_calcCount++;
            ordered << f.get();
        }
    m_ordered = ordered;

    if (fromStatement) {
        m_keyColumns.clear();
        for (const QString& k : std::as_const(m_keyFields)) {
            // Tries the name as written, then in lower case as PostgreSQL reports it. A key or
            // order column the statement does not return fails the setup.
            const int c = record.indexOf(k) >= 0 ? record.indexOf(k) : record.indexOf(k.toLower());
            if (c < 0) {
                m_keyColumns.clear();
                return Status::failure(QStringLiteral("Příkaz nevrací klíč %1.").arg(k));
            }
            m_keyColumns << c;
        }
        m_orderColumns.clear();
        for (const OrderColumn& o : m_order) {
            const int c = record.indexOf(o.column) >= 0 ? record.indexOf(o.column) : record.indexOf(o.column.toLower());
            if (c < 0) {
                m_orderColumns.clear();
                return Status::failure(QStringLiteral("Příkaz nevrací sloupec řazení %1.").arg(o.column));
            }
            m_orderColumns << c;
        }
    }
    return {};
}

// --- Dataset: reading ----------------------------------------------------------------------------------

QString Dataset::wrapped() const
{
    // Every generated statement reads the caller's statement through this subquery under the alias
    // q, which is why conditions use "q.<column>".
    return QLatin1Char('(') + statementText(m_sql) + QStringLiteral(") q");
}

QString Dataset::keyColumns(const QString& alias) const
{
    // With keys A and B and alias "q" this gives "q.A,q.B".
    QStringList cols;
    for (const QString& k : m_keyFields)
        cols << alias + QLatin1Char('.') + k;
    return cols.join(QLatin1Char(','));
}

QString Dataset::keyText(const QVariant& key) const
{
    // Composite keys are joined with the 0x1f separator, so [1, "AB "] and [1, "AB"] give the same
    // text.
    if (key.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& v : key.toList())
            parts << keyPart(v);
        return parts.join(QChar(0x1f));
    }
    return keyPart(key);
}

QVariant Dataset::keyOf(const Row& row) const
{
    // Keys come from the values as the driver returned them, not the converted ones, so they bind
    // and compare as the server holds them. No key gives an invalid variant, one key a plain
    // value, and several a list.
    if (m_keyColumns.isEmpty())
        return {};
    if (m_keyColumns.size() == 1)
        return row.original.value(m_keyColumns.first());
    QVariantList parts;
    for (int c : m_keyColumns)
        parts << row.original.value(c);
    return QVariant(parts);
}

QVariant Dataset::heldKeyAt(int row) const
{
    // In keyed mode the keys read at open are used, without reading the row; otherwise the key is
    // taken from the held row.
    return m_keyed ? m_keys[size_t(row)] : keyOf(*m_rows[size_t(row)]);
}

int Dataset::positionOfKey(const QVariant& key) const
{
    return firstPositionOf({key});
}

// One pass over the keys in their order, stopping at the first wanted one: cheaper than a map of every
// key built for a look-up or two, and the first look-up after opening costs no more than the next.
int Dataset::firstPositionOf(const QVariantList& keys) const
{
    // Numeric keys go in a separate set only when their text reads back the same, so "007" is
    // compared as text and 7 as a number.
    if ((m_keyColumns.isEmpty() && !m_keyed) || keys.isEmpty())
        return -1;
    QSet<QString> texts;
    QSet<qint64> numbers; // whole-number keys compared without making text of every key
    for (const QVariant& key : keys) {
        const QString text = keyText(key);
        texts.insert(text);
        bool ok = false;
        if (const qint64 n = text.toLongLong(&ok); ok && QString::number(n) == text)
            numbers.insert(n);
    }
    const auto matches = [&](const QVariant& k) {
        return wholeNumber(k) ? numbers.contains(k.toLongLong()) : texts.contains(keyText(k));
    };
    // Only pages held in memory are searched. A key on another page gives -1, and locateKey then
    // asks the server.
    if (m_paged) {
        // Only the pages read so far; the server finds the others (locateKey).
        for (const auto& [page, rows] : m_pagesRead)
            for (size_t i = 0; i < rows.size(); ++i)
                if (!rows[i]->missing && matches(keyOf(*rows[i])))
                    return page * m_pageSize + int(i);
        return -1;
    }
    const int count = recordCount();
    for (int i = 0; i < count; ++i)
        if (matches(heldKeyAt(i)))
            return i;
    return -1;
}

// Resets only the rows and the cursor. Fields, state and signals are untouched, which is why
// callers set m_state and emit afterwards.
void Dataset::resetStorage()
{
    m_keys.clear();
    m_rows.clear();
    m_cache.clear();
    m_cacheOrder.clear();
    m_lookupMaps.clear();
    m_current.reset();
    m_buffer.reset();
    m_recNo = -1;
    m_keyed = false;
    m_paged = false;
    m_pagedCount = 0;
    m_pagesRead.clear();
    m_pagesReadOrder.clear();
}

void Dataset::cacheRow(const QString& key, const RowPtr& row) const
{
    // Rows are evicted in the order their key first entered the cache; storing a key again does
    // not make it newer.
    if (!m_cache.contains(key))
        m_cacheOrder.push_back(key);
    m_cache.insert(key, row);
    while (qsizetype(m_cacheOrder.size()) > m_cacheLimit) {
        m_cache.remove(m_cacheOrder.front());
        m_cacheOrder.pop_front();
    }
}

// Both the raw value (used for keys and write conditions) and the converted value (shown and
// edited) are kept.
RowPtr Dataset::convertRow(const QSqlQuery& query) const
{
    auto row = std::make_shared<Row>();
    row->values.resize(m_columnCount);
    row->original.resize(m_columnCount);
    for (int c = 0; c < m_columnCount; ++c) {
        const QVariant raw = query.value(c);
        row->original[c] = raw;
        row->values[c] =
            fromDriver(raw, m_columnFields[c] ? m_columnFields[c]->type() : Schema::Type::Varchar);
    }
    return row;
}

Result<std::vector<RowPtr>> Dataset::fetchRows(const std::vector<QVariant>& keys)
{
    SqlParams params = m_params;
    QStringList alternatives;
    int n = 0;
    for (const QVariant& key : keys) {
        if (m_keyFields.size() == 1) {
            const QString p = QStringLiteral(":vm_k%1").arg(n++);
            alternatives << p;
            params.insert(p, bindValue(key));
        } else {
            const QVariantList parts = key.toList();
            QStringList conj;
            for (int i = 0; i < m_keyFields.size(); ++i) {
                const QString p = QStringLiteral(":vm_k%1").arg(n++);
                conj << QStringLiteral("q.%1=%2").arg(m_keyFields[i], p);
                params.insert(p, bindValue(parts.value(i)));
            }
            alternatives << QLatin1Char('(') + conj.join(QStringLiteral(" and ")) + QLatin1Char(')');
        }
    }
    QString where;
    // An empty list still runs the statement with "1=0", which returns no rows but gives the
    // columns for setupFields.
    if (keys.empty())
        where = QStringLiteral("1=0");
    else if (m_keyFields.size() == 1)
        where = QStringLiteral("q.%1 in (%2)").arg(m_keyFields.first(), alternatives.join(QLatin1Char(',')));
    else
        where = alternatives.join(QStringLiteral(" or "));

    QHash<QString, RowPtr> found;
    {
        auto q = m_db.query(QStringLiteral("select * from ") + wrapped() + QStringLiteral(" where ") + where,
                            params);
        if (!q)
            return q.status();
        if (m_columnCount == 0 || m_columnFields.isEmpty()) {
            if (Status s = setupFields(q->record()); !s)
                return s;
        }
        while (q->next()) {
            RowPtr row = convertRow(*q);
            found.insert(keyText(keyOf(*row)), row);
        }
    }
    std::vector<RowPtr> rows;
    rows.reserve(keys.size());
    // The result lines up with the keys asked for. A key the server no longer returns gets a
    // placeholder marked missing, for a row deleted since the keys were read.
    for (const QVariant& key : keys) {
        RowPtr row = found.value(keyText(key));
        if (!row) {
            row = std::make_shared<Row>();
            row->values.resize(m_columnCount);
            row->original.resize(m_columnCount);
            row->missing = true;
        }
        rows.push_back(row);
    }
    return rows;
}

RowPtr Dataset::rowAt(int row) const
{
    // The row after the last exists only as the buffer of a pending insert. While editing, the
    // current position shows the buffer.
    if (row < 0)
        return {};
    const int count = recordCount();
    if (row >= count)
        return (m_state == State::Insert && row == count) ? m_buffer : RowPtr();
    if (m_state == State::Edit && row == m_recNo)
        return m_buffer;
    if (m_paged)
        return pagedRow(row);
    if (!m_keyed)
        return m_rows[size_t(row)];
    const QString key = keyText(m_keys[size_t(row)]);
    if (RowPtr cached = m_cache.value(key))
        return cached;
    // Keeps the row under the cursor readable after the cache let it go, as long as its key still
    // matches.
    if (row == m_recNo && m_current && !m_current->missing && keyText(keyOf(*m_current)) == key)
        return m_current; // under the cursor, though pushed out of the cache
    // Read the whole page around the row.
    const int start = row / m_pageSize * m_pageSize;
    const int end = std::min(count, start + m_pageSize);
    std::vector<QVariant> keys;
    for (int i = start; i < end; ++i)
        if (!m_cache.contains(keyText(m_keys[size_t(i)])))
            keys.push_back(m_keys[size_t(i)]);
    auto self = const_cast<Dataset*>(this);
    auto fetched = self->fetchRows(keys);
    // A failed fetch gives a missing placeholder that is not cached, so the next access tries
    // again.
    if (!fetched) {
        auto empty = std::make_shared<Row>();
        empty->values.resize(m_columnCount);
        empty->original.resize(m_columnCount);
        empty->missing = true;
        return empty;
    }
    RowPtr result;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QString k = keyText(keys[i]);
        cacheRow(k, (*fetched)[i]);
        if (k == key)
            result = (*fetched)[i];
    }
    return result;
}

RowPtr Dataset::currentRow() const
{
    if (isEditing())
        return m_buffer;
    return m_current;
}

int Dataset::recordCount() const
{
    // A pending insert is not counted; it sits at position recordCount().
    if (m_paged)
        return m_pagedCount;
    return m_keyed ? int(m_keys.size()) : int(m_rows.size());
}

QVariant Dataset::calculated(const RowPtr& row, const Field* f) const
{
    // Rows read before a calculated field was added have shorter slot vectors and are grown here.
    if (row->calc.size() < m_calcCount) {
        row->calc.resize(m_calcCount);
        row->calcState.resize(m_calcCount);
    }
    const int slot = f->m_index;
    if (slot < 0 || slot >= m_calcCount)
        return {};
    // State 2 means computed and 1 means being computed. A calculation that reaches its own field
    // gets NULL instead of recursing.
    if (row->calcState[slot] == 2)
        return row->calc[slot];
    if (row->calcState[slot] == 1) // a calculation that needs itself
        return {};
    row->calcState[slot] = 1;
    QVariant v;
    if (f->kind() == Field::Kind::Calculated) {
        if (f->m_calc)
            v = f->m_calc(Record(this, row));
    } else if (f->m_lookup) {
        const Field* key = field(f->m_lookupKey);
        v = f->m_lookup(key ? fieldValue(row, key) : QVariant());
    }
    // Text results are cut to the field's size, as a stored column would be.
    if (f->isText() && f->size() > 0 && v.typeId() == QMetaType::QString)
        v = v.toString().left(f->size());
    row->calc[slot] = v;
    row->calcState[slot] = 2;
    return v;
}

QVariant Dataset::fieldValue(const RowPtr& row, const Field* f) const
{
    if (!row || !f)
        return {};
    // A declared field that the statement does not return has no column index and reads as NULL.
    if (f->isData())
        return f->m_index >= 0 ? row->values.value(f->m_index) : QVariant();
    return calculated(row, f);
}

QVariant Dataset::value(const QString& name) const
{
    const Field* f = field(name);
    return f ? fieldValue(currentRow(), f) : QVariant();
}

QVariant Dataset::storedValue(const QString& name) const
{
    const Field* f = field(name);
    // The value as stored, ignoring edits in the buffer; NULL while inserting, since nothing is
    // stored yet.
    if (!f || !f->isData() || f->m_index < 0 || m_state == State::Insert || !m_current)
        return {};
    return m_current->values.value(f->m_index);
}

Status Dataset::setValue(const QString& name, const QVariant& value)
{
    Field* f = field(name);
    if (!f)
        return Status::failure(QStringLiteral("Neznámý údaj %1.").arg(name));
    return f->setValue(value);
}

Record Dataset::record(int row) const
{
    return Record(this, rowAt(row));
}

Record Dataset::current() const
{
    return Record(this, currentRow());
}

QVariant Dataset::valueAt(int row, const Field* f) const
{
    // The current position reads through currentRow, so views see values being edited.
    return fieldValue(row == m_recNo ? currentRow() : rowAt(row), f);
}

QString Dataset::displayText(int row, const Field* f) const
{
    return f ? f->format(valueAt(row, f)) : QString();
}

void Dataset::invalidateCalculated()
{
    // Clears the computed state on every row held in any storage mode, and rowChanged(-1) asks
    // views to redraw all rows.
    auto reset = [](const RowPtr& row) {
        if (row)
            std::fill(row->calcState.begin(), row->calcState.end(), quint8(0));
    };
    for (const RowPtr& row : m_rows)
        reset(row);
    for (const RowPtr& row : std::as_const(m_cache))
        reset(row);
    for (const auto& page : m_pagesRead)
        for (const RowPtr& row : page.second)
            reset(row);
    reset(m_current);
    reset(m_buffer);
    if (isActive())
        emit rowChanged(-1);
}

QVariant Dataset::bindValue(const QVariant& value) const
{
    // Timestamps travel as plain text: the server stores them as given, with no time zone shift.
    if (m_db.engine() == Engine::PostgreSQL && !value.isNull()) {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(Qt::ISODate);
    }
    return value;
}

QVariant Dataset::writeValue(const Field* f, const QVariant& value) const
{
    // A value the field refuses is bound as given, leaving the server to reject it.
    const Result<QVariant> v = f->coerce(value); // pads fixed-width codes
    return bindValue(v ? *v : value);
}

// --- Dataset: paging in the statement's order ----------------------------------------------------------

Status Dataset::setOrderedPaging(const std::vector<OrderColumn>& order)
{
    // The names go into SQL text: plain identifiers only.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const OrderColumn& o : order)
        if (!identifier.match(o.column).hasMatch())
            return Status::failure(QStringLiteral("Neplatný sloupec řazení %1.").arg(o.column));
    // Closing makes the next open take the paged path; an empty order turns paging off.
    if (isActive())
        close();
    m_order = order;
    return {};
}

RowPtr Dataset::missingRow() const
{
    // Stands for a row that was counted but no longer comes back. edit() refuses it and locating
    // skips it.
    auto row = std::make_shared<Row>();
    row->values.resize(m_columnCount);
    row->original.resize(m_columnCount);
    row->missing = true;
    return row;
}

QString Dataset::orderText(bool reversed) const
{
    // Reversing flips every column, so [A asc, B desc] gives "order by q.A desc, q.B asc". Used to
    // read from the far end of the order.
    QStringList parts;
    for (const OrderColumn& o : m_order)
        parts << QStringLiteral("q.") + o.column +
                     ((o.descending != reversed) ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// The rows strictly after `row` in the order (forward) or strictly before it. SQLite sorts NULL below
// every value, PostgreSQL above; a column's NULLs therefore come after its values when the engine puts
// them there in the direction walked, and a row whose value is NULL ties only with NULLs.
QString Dataset::beyond(const Row& row, bool forward, SqlParams& params) const
{
    // Walking forward from A=5, B=7 with both ascending on SQLite gives "q.A>=:vm_l0 and
    // ((q.A>:vm_o0) or (q.A=:vm_e0 and (q.B>:vm_o1)))". The leading range is redundant but lets
    // the server seek by A.
    const bool nullsHigh = m_db.dialect().nullsSortHigh();
    QStringList alternatives;
    QStringList equalSoFar;
    QString leading; // a plain range on the first column, so the server can seek in its index
    for (size_t i = 0; i < m_order.size(); ++i) {
        const QString column = QStringLiteral("q.") + m_order[i].column;
        const QVariant value = row.original.value(m_orderColumns.value(int(i), -1));
        // Walking towards smaller values: a forward walk of a descending column, a backward one of an
        // ascending column.
        const bool descending = m_order[i].descending == forward;
        // On PostgreSQL, walking an ascending column forward puts NULLs later, so "after 5"
        // becomes "q.A>:vm_o0 or q.A is null".
        const bool nullsLater = nullsHigh != descending;
        const bool isNull = isSqlNull(value);
        // One name per use: a name bound twice is not safe with every driver.
        const QString p = QStringLiteral(":vm_o%1").arg(i);
        const QString pe = QStringLiteral(":vm_e%1").arg(i);
        const QString pl = QStringLiteral(":vm_l%1").arg(i);
        if (!isNull)
            params.insert(p, bindValue(value));
        QString after;
        // A NULL with NULLs later has nothing after it on this column, so only later columns can
        // decide. With NULLs earlier, any non-null value is after it.
        if (isNull)
            after = nullsLater ? QString() : column + QStringLiteral(" is not null");
        else
            after = QStringLiteral("%1%2%3").arg(column, descending ? QStringLiteral("<") : QStringLiteral(">"), p) +
                    (nullsLater ? QStringLiteral(" or ") + column + QStringLiteral(" is null") : QString());
        if (!after.isEmpty()) {
            QStringList terms = equalSoFar;
            terms << QLatin1Char('(') + after + QLatin1Char(')');
            alternatives << QLatin1Char('(') + terms.join(QStringLiteral(" and ")) + QLatin1Char(')');
        }
        // The leading range is added only when it cannot exclude rows with NULLs that come later
        // in the walk.
        if (i == 0 && !isNull && !nullsLater) {
            params.insert(pl, bindValue(value));
            leading = QStringLiteral("%1%2%3").arg(column, descending ? QStringLiteral("<=") : QStringLiteral(">="), pl);
        }
        // The last column needs no equality term, because nothing follows it.
        if (i + 1 == m_order.size())
            break;
        if (!isNull)
            params.insert(pe, bindValue(value));
        equalSoFar << (isNull ? column + QStringLiteral(" is null") : QStringLiteral("%1=%2").arg(column, pe));
    }
    // No alternative means nothing lies beyond the row, for example a single column at NULL with
    // NULLs last.
    if (alternatives.isEmpty())
        return QStringLiteral("1=0");
    const QString any = QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return leading.isEmpty() ? any : leading + QStringLiteral(" and ") + any;
}

Result<std::vector<RowPtr>> Dataset::selectOrdered(const QString& condition, SqlParams params, bool reversed,
                                                   int rows, int offset)
{
    // The statement's own values are added after the caller's and replace any of the same name;
    // the generated names all start with ":vm_".
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        params.insert(it.key(), it.value());
    QString sql = QStringLiteral("select * from ") + wrapped();
    if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    sql += orderText(reversed) + QStringLiteral(" limit :vm_rows");
    params.insert(QStringLiteral(":vm_rows"), rows);
    if (offset > 0) {
        sql += QStringLiteral(" offset :vm_skip");
        params.insert(QStringLiteral(":vm_skip"), offset);
    }
    auto q = m_db.query(sql, params);
    if (!q)
        return q.status();
    if (m_columnCount == 0 || m_columnFields.isEmpty())
        if (Status s = setupFields(q->record()); !s)
            return s;
    std::vector<RowPtr> found;
    while (q->next())
        found.push_back(convertRow(*q));
    // A reversed read fetches from the far end of the order; reversing here gives the rows back in
    // forward order.
    if (reversed)
        std::reverse(found.begin(), found.end());
    return found;
}

Status Dataset::openPaged()
{
    // A count supplied before opening is used once and then forgotten.
    const qint64 known = m_knownCount;
    m_knownCount = -1;
    // Without a count, one row more than a page tells whether the first page is all there is.
    const int firstRows = known >= 0 ? int(std::min<qint64>(known, m_pageSize)) : m_pageSize + 1;
    auto first = selectOrdered({}, {}, false, firstRows, 0);
    if (!first)
        return first.status();
    qint64 count = known;
    if (count < 0 && int(first->size()) <= m_pageSize) {
        count = qint64(first->size());
    } else if (count < 0) {
        first->pop_back();
        auto n = m_db.scalar(QStringLiteral("select count(*) from ") + wrapped(), m_params);
        if (!n)
            return n.status();
        count = n->toLongLong();
    }
    m_paged = true;
    m_pagedCount = int(std::min<qint64>(count, std::numeric_limits<int>::max()));
    const int want = std::min(m_pageSize, m_pagedCount);
    // Pads page 0 with missing rows when fewer rows came than were counted, and trims it to one
    // page.
    while (int(first->size()) < want) // fewer rows than counted: the rest were deleted since
        first->push_back(missingRow());
    first->resize(size_t(want));
    if (want > 0) {
        m_pagesRead[0] = std::move(*first);
        m_pagesReadOrder.push_back(0);
    }
    return {};
}

Result<std::vector<RowPtr>> Dataset::readPage(int page)
{
    // Picks the cheapest read. A full previous page continues forward from its last row, and a
    // following page continues backward from its first row. Otherwise an offset is counted from
    // the nearer end. With 1000 rows and pages of 100, page 8 alone is read reversed with offset
    // 100.
    const int start = page * m_pageSize;
    const int want = std::min(m_pageSize, m_pagedCount - start);
    if (want <= 0)
        return std::vector<RowPtr>{};
    SqlParams params;
    Result<std::vector<RowPtr>> rows = std::vector<RowPtr>{};
    const auto before = m_pagesRead.find(page - 1);
    const auto after = m_pagesRead.find(page + 1);
    if (before != m_pagesRead.end() && int(before->second.size()) == m_pageSize && !before->second.back()->missing) {
        const QString condition = beyond(*before->second.back(), true, params);
        rows = selectOrdered(condition, params, false, want, 0);
    } else if (after != m_pagesRead.end() && !after->second.empty() && !after->second.front()->missing) {
        const QString condition = beyond(*after->second.front(), false, params);
        rows = selectOrdered(condition, params, true, want, 0);
    } else if (start <= m_pagedCount - start - want) {
        rows = selectOrdered({}, params, false, want, start);
    } else {
        rows = selectOrdered({}, params, true, want, m_pagedCount - start - want);
    }
    if (!rows)
        return rows;
    if (int(rows->size()) < want) {
        // Rows deleted since the count: the ones that are there first, the gap at the end of the page.
        while (int(rows->size()) < want)
            rows->push_back(missingRow());
    }
    return rows;
}

RowPtr Dataset::pagedRow(int row) const
{
    const int page = row / m_pageSize;
    auto it = m_pagesRead.find(page);
    if (it == m_pagesRead.end()) {
        // The row under the cursor stays readable after its page was let go.
        if (row == m_recNo && m_current)
            return m_current; // under the cursor, though its page was let go
        auto self = const_cast<Dataset*>(this);
        auto rows = self->readPage(page);
        if (!rows)
            return missingRow();
        it = m_pagesRead.emplace(page, std::move(*rows)).first;
        m_pagesReadOrder.push_back(page);
        // Keeps at least two pages, or as many as the cache limit holds. Pages are evicted in the
        // order they were read.
        const size_t kept = size_t(std::max(2, m_cacheLimit / m_pageSize));
        while (m_pagesReadOrder.size() > kept) {
            // The page just read is never erased, even when its entry is the oldest.
            if (m_pagesReadOrder.front() != page)
                m_pagesRead.erase(m_pagesReadOrder.front());
            m_pagesReadOrder.pop_front();
        }
    }
    const size_t at = size_t(row - page * m_pageSize);
    return at < it->second.size() ? it->second[at] : missingRow();
}

// The position of a row is the number of rows before it in the order.
int Dataset::pagedPositionOf(const RowPtr& row)
{
    // The count of rows strictly before the row in the order; -1 when the count fails.
    SqlParams params = m_params;
    const QString condition = beyond(*row, false, params);
    auto n = m_db.scalar(QStringLiteral("select count(*) from ") + wrapped() + QStringLiteral(" where ") + condition,
                         params);
    return n ? int(n->toLongLong()) : -1;
}

// The first row, in the order, meeting any of the conditions; then its position.
bool Dataset::locatePaged(const QStringList& sqlConditions, const SqlParams& sqlParams)
{
    // The conditions are joined with or, the first matching row in the order is read, and its
    // position is counted. A position beyond the known count, for a row added since opening, is
    // not moved to.
    const QString condition = QStringLiteral("(") + sqlConditions.join(QStringLiteral(") or (")) + QLatin1Char(')');
    auto found = selectOrdered(condition, sqlParams, false, 1, 0);
    if (!found || found->empty())
        return false;
    const int pos = pagedPositionOf(found->front());
    return pos >= 0 && pos < m_pagedCount && moveTo(pos);
}

// --- Dataset: lifecycle -----------------------------------------------------------------------------

Status Dataset::open()
{
    // Already open: nothing is reread.
    if (isActive())
        return {};
    return openNow({}, 0);
}

Status Dataset::openNow(const QVariantList& returnTo, int fallbackRow)
{
    if (statementText(m_sql).isEmpty())
        return Status::failure(QStringLiteral("Není zadán příkaz pro načtení dat."));
    // A detail of a closed master does not open. Each link copies the master's current value into
    // its parameter.
    if (m_master) {
        if (!m_master->isActive())
            return Status::failure(kNotOpen);
        for (const ParamLink& link : m_links)
            m_params.insert(link.first, m_master->value(link.second));
    }
    const bool wasActive = isActive();
    resetStorage();
    m_columnCount = 0;
    m_columnFields.clear();

    // If the paged read fails, the dataset ends closed, and the closing signals go out only if it
    // had been open.
    if (!m_order.empty()) {
        if (Status s = openPaged(); !s) {
            resetStorage();
            m_state = State::Inactive;
            if (wasActive) {
                emit rowsReset();
                emit stateChanged(m_state);
                emit closed();
            }
            return s;
        }
    } else if (m_readWhole && !m_keyFields.isEmpty()) {
        // Every row in one statement; the keys are taken from the rows.
        auto q = m_db.query(statementText(m_sql), m_params);
        if (q && setupFields(q->record())) {
            m_keyed = true;
            while (q->next()) {
                RowPtr row = convertRow(*q);
                m_keys.push_back(keyOf(*row));
                cacheRow(keyText(m_keys.back()), row);
            }
        } else {
            // No key among the columns, or the statement failed: the plain read below says why.
            resetStorage();
            m_columnCount = 0;
            m_columnFields.clear();
        }
    } else if (!m_keyFields.isEmpty()) {
        // Reads only the key columns at first, then the rows of the first page by key.
        auto q = m_db.query(QStringLiteral("select ") + keyColumns(QStringLiteral("q")) +
                                QStringLiteral(" from ") + wrapped(),
                            m_params);
        if (q) {
            const int parts = int(m_keyFields.size());
            m_keyed = true;
            while (q->next()) {
                if (parts == 1) {
                    m_keys.push_back(q->value(0));
                } else {
                    QVariantList key;
                    for (int i = 0; i < parts; ++i)
                        key << q->value(i);
                    m_keys.emplace_back(key);
                }
            }
        }
        // If the key query failed, m_keyed stays false and the plain read below reports the
        // failure.
        if (m_keyed) {
            std::vector<QVariant> firstPage(
                m_keys.begin(), m_keys.begin() + std::min<size_t>(m_keys.size(), size_t(m_pageSize)));
            auto rows = fetchRows(firstPage);
            if (rows) {
                for (size_t i = 0; i < firstPage.size(); ++i)
                    cacheRow(keyText(firstPage[i]), (*rows)[i]);
            } else {
                // The statement does not return its key: read it whole instead.
                resetStorage();
                m_columnCount = 0;
                m_columnFields.clear();
            }
        }
    }
    if (!m_keyed && !m_paged) {
        auto q = m_db.query(statementText(m_sql), m_params);
        if (!q) {
            m_state = State::Inactive;
            if (wasActive) {
                emit rowsReset();
                emit stateChanged(m_state);
                emit closed();
            }
            return q.status();
        }
        // The result of setupFields is not checked: a missing key leaves the key columns empty,
        // and searches by key then find nothing.
        setupFields(q->record());
        while (q->next())
            m_rows.push_back(convertRow(*q));
    }

    m_state = State::Browse;
    const int count = recordCount();
    m_recNo = count > 0 ? 0 : -1;
    // Returns to the remembered key if it is still there, otherwise to the remembered position
    // clamped to the rows: with 10 rows, position 15 becomes 9.
    if (count > 0 && (!returnTo.isEmpty() || fallbackRow > 0)) {
        const int pos = returnTo.isEmpty()
                            ? -1
                            : positionOfKey(returnTo.size() == 1 ? returnTo.first() : QVariant(returnTo));
        m_recNo = pos >= 0 ? pos : std::clamp(fallbackRow, 0, count - 1);
    }
    m_current = rowAt(m_recNo);
    emit rowsReset();
    // stateChanged goes out only on the change from inactive; a reopen emits rowsReset, opened and
    // scrolled.
    if (!wasActive)
        emit stateChanged(m_state);
    emit opened();
    emit scrolled();
    return {};
}

void Dataset::close()
{
    if (!isActive())
        return;
    // An unposted edit is dropped without emitting cancelled; closed() then closes the details and
    // clears lookup maps built from this dataset.
    if (isEditing()) {
        m_buffer.reset();
        m_state = State::Browse;
    }
    resetStorage();
    m_state = State::Inactive;
    emit rowsReset();
    emit stateChanged(m_state);
    emit closed();
    emit scrolled();
}

Status Dataset::refresh()
{
    if (!isActive())
        return open();
    // Pending edits here and in the details are posted first; a failure stops the refresh.
    if (Status s = settle(); !s)
        return s;
    return openNow(currentKey(), m_recNo);
}

Status Dataset::refreshRow()
{
    // Only a keyed dataset in browse state rereads its current row alone. A row deleted meanwhile
    // comes back as a missing placeholder.
    if (!isActive() || isEditing() || !m_current || !m_keyed || m_recNo < 0)
        return {};
    const QVariant key = m_keys[size_t(m_recNo)];
    auto fresh = fetchRows({key});
    if (!fresh)
        return fresh.status();
    cacheRow(keyText(key), fresh->front());
    m_current = fresh->front();
    emit rowChanged(m_recNo);
    return {};
}

// --- Dataset: navigation --------------------------------------------------------------------------------

Status Dataset::settle()
{
    // Details are settled before this dataset's own edit is posted, so their rows are written
    // before the master moves or posts.
    for (const QPointer<Dataset>& d : std::as_const(m_details))
        if (d)
            if (Status s = d->settle(); !s)
                return s;
    if (isEditing())
        return post();
    return {};
}

bool Dataset::moveNow(int row)
{
    // Moving onto the current row while browsing emits nothing.
    if (row == m_recNo && m_state == State::Browse)
        return true;
    m_current = rowAt(row);
    m_recNo = row;
    emit scrolled();
    return true;
}

bool Dataset::moveTo(int row)
{
    if (!isActive())
        return false;
    // The row written on the way may be put in its place in the order (by whoever listens to posted()):
    // the row asked for is then found again by its key.
    QVariant wanted;
    // Outside paging, the key of the target row is taken before posting, because a listener to
    // posted() may move rows.
    if (isEditing() && row != m_recNo && row >= 0 && row < recordCount() && !m_paged)
        wanted = heldKeyAt(row);
    // If posting the pending edit fails, the cursor does not move.
    if (!settle())
        return false;
    const int count = recordCount();
    if (count == 0)
        return false;
    // If the key was found again its new position is used; otherwise the number asked for is
    // clamped to the rows.
    if (!isSqlNull(wanted)) {
        const int at = positionOfKey(wanted);
        if (at >= 0)
            row = at;
    }
    return moveNow(std::clamp(row, 0, count - 1));
}

bool Dataset::first()
{
    return moveTo(0);
}

bool Dataset::last()
{
    return moveTo(recordCount() - 1);
}

bool Dataset::next()
{
    // Returns false at the last row without moving or posting.
    if (!isActive() || m_recNo >= recordCount() - 1)
        return false;
    return moveTo(m_recNo + 1);
}

bool Dataset::prior()
{
    if (!isActive() || m_recNo <= 0)
        return false;
    return moveTo(m_recNo - 1);
}

QVariantList Dataset::currentKey() const
{
    // Empty while inserting, or when the statement has no key columns.
    if (!isActive() || m_state == State::Insert || !m_current || m_keyColumns.isEmpty())
        return {};
    QVariantList key;
    for (int c : m_keyColumns)
        key << m_current->original.value(c);
    return key;
}

bool Dataset::locateKey(const QVariantList& key)
{
    if (!isActive() || key.isEmpty())
        return false;
    // A key found among the rows held is used; in paged mode a full key not held is looked for by
    // the server.
    const int pos = positionOfKey(key.size() == 1 ? key.first() : QVariant(key));
    if (pos < 0 && m_paged && key.size() == m_keyFields.size()) {
        QStringList parts;
        SqlParams params;
        for (qsizetype i = 0; i < key.size(); ++i) {
            const QString p = QStringLiteral(":vm_key%1").arg(i);
            parts << QStringLiteral("q.%1=%2").arg(m_keyFields[i], p);
            params.insert(p, bindValue(key[i]));
        }
        return locatePaged({parts.join(QStringLiteral(" and "))}, params);
    }
    return pos >= 0 && moveTo(pos);
}

bool Dataset::placeCurrent(int row)
{
    const int count = recordCount();
    // Only while browsing. Moves the current row's entry to another position without reading
    // anything, for a listener that knows where an edited row now belongs.
    if (m_state != State::Browse || m_recNo < 0 || row < 0 || row >= count)
        return false;
    if (row == m_recNo)
        return true;
    // Removes the entry at the current position and inserts it at the target. Rows between shift
    // by one, and the cache, keyed by row key, stays valid.
    const auto move = [this, row](auto& list) {
        auto item = std::move(list[size_t(m_recNo)]);
        list.erase(list.begin() + m_recNo);
        list.insert(list.begin() + row, std::move(item));
    };
    if (m_keyed)
        move(m_keys);
    else
        move(m_rows);
    m_recNo = row;
    emit rowsReset();
    return true;
}

bool Dataset::locateBy(const Field* f, const std::function<bool(const QVariant&)>& match,
                       const QStringList& sqlConditions, const SqlParams& sqlParams)
{
    if (!isActive() || !f)
        return false;
    // SQL is used only for a field bound to a schema column, whose name is then known.
    const bool columnOfSchema = f->isData() && f->m_index >= 0 && anySchemaColumn(f->name());
    if (m_paged && columnOfSchema && !sqlConditions.isEmpty())
        return locatePaged(sqlConditions, sqlParams);
    // A list read whole is searched among its rows.
    if (m_keyed && !m_readWhole && columnOfSchema && !sqlConditions.isEmpty()) {
        // The server gives the first row of each condition in the statement's own order (the order the
        // keys were read in); the earliest of them wins.
        SqlParams params = m_params;
        // One union-all statement gives each condition's first key. With two conditions: "select *
        // from (select q.Id from (...) q where C0 limit 1) vm_first0 union all select * from (...
        // limit 1) vm_first1".
        for (auto it = sqlParams.cbegin(); it != sqlParams.cend(); ++it)
            params.insert(it.key(), it.value());
        QStringList firsts;
        for (qsizetype i = 0; i < sqlConditions.size(); ++i)
            firsts << QStringLiteral("select * from (select %1 from %2 where %3 limit 1) vm_first%4")
                          .arg(keyColumns(QStringLiteral("q")), wrapped(), sqlConditions[i])
                          .arg(i);
        auto q = m_db.query(firsts.join(QStringLiteral(" union all ")), params);
        if (q) {
            QVariantList found;
            while (q->next()) {
                if (m_keyFields.size() == 1) {
                    found << q->value(0);
                } else {
                    QVariantList key;
                    for (int i = 0; i < m_keyFields.size(); ++i)
                        key << q->value(i);
                    found << QVariant(key);
                }
            }
            int best = -1;
            bool allListed = true;
            for (const QVariant& key : std::as_const(found)) {
                const int pos = positionOfKey(key);
                allListed = allListed && pos >= 0;
                if (pos >= 0 && (best < 0 || pos < best))
                    best = pos;
            }
            // Every first match was held, so the earliest position wins; no match at all gives
            // false.
            if (allListed)
                return best >= 0 && moveTo(best);
            // A first match came after the keys were read (another workstation's row): the first of
            // every match that the list holds.
            auto all = m_db.query(QStringLiteral("select ") + keyColumns(QStringLiteral("q")) +
                                      QStringLiteral(" from ") + wrapped() + QStringLiteral(" where (") +
                                      sqlConditions.join(QStringLiteral(") or (")) + QLatin1Char(')'),
                                  params);
            if (all) {
                QVariantList candidates;
                while (all->next()) {
                    if (m_keyFields.size() == 1) {
                        candidates << all->value(0);
                    } else {
                        QVariantList key;
                        for (int i = 0; i < m_keyFields.size(); ++i)
                            key << all->value(i);
                        candidates << QVariant(key);
                    }
                }
                const int pos = firstPositionOf(candidates);
                return pos >= 0 && moveTo(pos);
            }
        }
    }
    // Scans row by row on the client; in keyed or paged mode this may fetch every page.
    for (int i = 0, n = recordCount(); i < n; ++i)
        if (match(valueAt(i, f)))
            return moveTo(i);
    return false;
}

bool Dataset::locate(const QString& name, const QString& prefix)
{
    const Field* f = field(name);
    // An empty prefix or an unknown field finds nothing.
    if (!f || prefix.isEmpty())
        return false;
    QStringList conditions;
    SqlParams params{{QStringLiteral(":vm_p"), likePattern(prefix)}};
    // Only text and integer fields get server conditions; integers are cast to varchar(40) so LIKE
    // can test their digits. Other types are matched only on the client, by their formatted text.
    if (f->isText() || f->type() == Schema::Type::Int || f->type() == Schema::Type::Identity) {
        const QString column = QStringLiteral("q.") + f->name();
        const QString text = f->isText() ? column : QStringLiteral("cast(%1 as varchar(40))").arg(column);
        const QString like = QStringLiteral("%1 %2 :vm_p escape '!'").arg(text, m_db.dialect().likeIgnoringCase());
        // Bounds that hold every match let the server seek in an index of the column instead of
        // testing every row.
        const std::vector<PrefixSearch::Range> ranges =
            f->isText() ? PrefixSearch::ranges(prefix, f->type() != Schema::Type::Char)
                        : std::vector<PrefixSearch::Range>{};
        for (size_t i = 0; i < ranges.size(); ++i) {
            const QString from = QStringLiteral(":vm_from%1").arg(i);
            const QString to = QStringLiteral(":vm_to%1").arg(i);
            params.insert(from, ranges[i].from);
            QString condition = QStringLiteral("%1>=%2 and ").arg(column, from);
            if (!ranges[i].to.isEmpty()) {
                params.insert(to, ranges[i].to);
                condition += QStringLiteral("%1<%2 and ").arg(column, to);
            }
            // Each range is combined with the LIKE, which still decides; locateBy joins the
            // conditions with or.
            conditions << condition + like;
        }
        if (ranges.empty())
            conditions << like;
    }
    return locateBy(f,
                    [f, prefix](const QVariant& v) {
                        const QString text = f->isText() ? v.toString() : f->format(v);
                        return text.startsWith(prefix, Qt::CaseInsensitive);
                    },
                    conditions, params);
}

bool Dataset::locateValue(const QString& name, const QVariant& value)
{
    const Field* f = field(name);
    if (!f)
        return false;
    // The value is first coerced to the field's type; a value the field refuses finds nothing.
    const Result<QVariant> wanted = f->coerce(value);
    if (!wanted)
        return false;
    QStringList conditions;
    // NULL gets no SQL condition, so it is searched on the client; comparing keyPart texts ignores
    // trailing padding.
    if (!wanted->isNull())
        conditions << QStringLiteral("q.%1=:vm_v").arg(f->name());
    return locateBy(f, [&wanted](const QVariant& v) { return keyPart(v) == keyPart(*wanted); }, conditions,
                    {{QStringLiteral(":vm_v"), bindValue(*wanted)}});
}

// --- Dataset: editing -----------------------------------------------------------------------------------

void Dataset::setState(State state)
{
    // Emits only on a real change, so repeated calls do not make views redraw.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Dataset::tell(const QString& text, MessageKind kind) const
{
    // Empty texts are dropped. While a write is in progress, messages are queued and shown by
    // write() after the transaction ends.
    if (text.isEmpty())
        return;
    if (m_holdMessages)
        m_heldMessages.append({kind, text});
    else
        velmora::tell(m_message, text, kind);
}

bool Dataset::isModified() const
{
    // True only while editing and after at least one assign() changed a value from the stored one.
    return isEditing() && std::any_of(m_changed.cbegin(), m_changed.cend(), [](bool c) { return c; });
}

Status Dataset::edit()
{
    if (!isActive())
        return Status::failure(kNotOpen);
    if (isEditing())
        return {};
    if (!canModify())
        return Status::failure(QStringLiteral("Tato data nelze měnit."));
    // With no rows, editing starts an insert instead.
    if (recordCount() == 0)
        return insert();
    if (m_beforeEdit)
        if (Status s = m_beforeEdit(*this); !s) {
            tell(s.message());
            return s;
        }
    // A row deleted since it was read cannot be edited; the conflict message asks for a reread.
    if (!m_current || m_current->missing)
        return Status::failure(defaultConflictMessage());
    // The buffer is a copy of the row, so cancelling only drops it and the held row stays as read.
    m_buffer = std::make_shared<Row>(*m_current);
    m_changed = QVector<bool>(m_columnCount, false);
    setState(State::Edit);
    emit edited();
    emit rowChanged(m_recNo);
    return {};
}

Status Dataset::insert()
{
    if (!isActive())
        return Status::failure(kNotOpen);
    if (!canModify())
        return Status::failure(QStringLiteral("Tato data nelze měnit."));
    // A pending edit here or in a detail is posted first; if that fails, no insert starts.
    if (Status s = settle(); !s)
        return s;
    if (m_beforeInsert)
        if (Status s = m_beforeInsert(*this); !s) {
            tell(s.message());
            return s;
        }
    // Remembered so that cancel() returns to this position.
    m_recNoBeforeInsert = m_recNo;
    m_buffer = std::make_shared<Row>();
    m_buffer->values.resize(m_columnCount);
    m_buffer->original.resize(m_columnCount);
    m_changed = QVector<bool>(m_columnCount, false);
    // The new row sits after the last, where rowAt finds the buffer.
    m_recNo = recordCount();
    setState(State::Insert);
    emit rowsReset();
    emit newRecord();
    emit inserted();
    emit scrolled();
    return {};
}

Status Dataset::assign(Field* f, const QVariant& value)
{
    if (!isActive())
        return Status::failure(kNotOpen);
    if (!isEditing())
        return Status::failure(QStringLiteral("Záznam není otevřen pro úpravy."));
    if (!f->isData() || f->m_index < 0 || f->isReadOnly())
        return Status::failure(QStringLiteral("Údaj „%1“ nelze měnit.").arg(f->label()));
    // The value is coerced, then its normalized form is coerced again, so normalizing cannot
    // produce a value the field refuses.
    Result<QVariant> v = f->coerce(value);
    if (!v)
        return v.status();
    v = f->coerce(f->normalized(*v));
    if (!v)
        return v.status();
    const int c = f->m_index;
    // In an insert every assigned column counts as changed. In an edit the flag follows the stored
    // value, so setting a value back to what was read clears it.
    if (m_state == State::Insert) {
        m_changed[c] = true;
    } else {
        m_changed[c] = !sameValue(*v, m_current->values.value(c));
    }
    const bool differs = !sameValue(*v, m_buffer->values[c]);
    m_buffer->values[c] = *v;
    // Assigning the value already in the buffer emits nothing.
    if (!differs)
        return {};
    if (m_autoCalc)
        std::fill(m_buffer->calcState.begin(), m_buffer->calcState.end(), quint8(0));
    emit fieldChanged(f);
    emit rowChanged(m_recNo);
    return {};
}

void Dataset::addPendingInput(QObject* owner, std::function<Status()> flush)
{
    // A view shown over this dataset again keeps one hook.
    for (auto& [known, hook] : m_pending)
        if (known == owner) {
            // The view shown again replaces its old hook rather than adding a second one.
            hook = std::move(flush);
            return;
        }
    m_pending.emplace_back(QPointer<QObject>(owner), std::move(flush));
}

Status Dataset::flushPending()
{
    // Hooks of destroyed owners are dropped first.
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [](const auto& p) { return p.first.isNull(); }),
        m_pending.end());
    // Iterates a copy, because a hook may register hooks while it runs. The first failure stops
    // the flush.
    const auto pending = m_pending;
    for (const auto& [owner, flush] : pending)
        if (owner)
            if (Status s = flush(); !s)
                return s;
    return {};
}

Status Dataset::checkRequired()
{
    for (const Field* f : std::as_const(m_ordered)) {
        if (!f->isData() || f->m_index < 0 || !f->isRequired())
            continue;
        const QVariant v = m_buffer->values.value(f->m_index);
        // NULL, or text that is blank after trimming, counts as not filled.
        if (v.isNull() || (f->isText() && v.toString().trimmed().isEmpty()))
            return Status::failure(QStringLiteral("Údaj „%1“ musí být vyplněn.").arg(f->label()));
    }
    return {};
}

QString Dataset::rowCondition(const Row& row, const QList<const Field*>& compared, SqlParams& params,
                              int& counter) const
{
    // The counter is shared with the caller, so names stay unique across calls: starting at 0,
    // fields A (NULL) and B (5) give "A is null and B=:vm_o0". Column names are unqualified
    // because the condition runs on the update table itself.
    QStringList parts;
    for (const Field* f : compared) {
        const QVariant original = row.original.value(f->m_index);
        if (isSqlNull(original)) {
            parts << f->name() + QStringLiteral(" is null");
        } else {
            const QString p = QStringLiteral(":vm_o%1").arg(counter++);
            parts << f->name() + QLatin1Char('=') + p;
            // Values read back from the server compare as read; fixed-width codes padded.
            params.insert(p, f->isFixedWidth() ? writeValue(f, original) : bindValue(original));
        }
    }
    return parts.join(QStringLiteral(" and "));
}

QString Dataset::defaultPostMessage(SqlErrorKind kind)
{
    switch (kind) {
    case SqlErrorKind::DuplicateKey:
        return QStringLiteral("Záznam s tímto klíčem již existuje.");
    case SqlErrorKind::MissingKey:
        return QStringLiteral("Není vyplněn povinný údaj.");
    case SqlErrorKind::ForeignKey:
        return QStringLiteral("Záznam odkazuje na údaj, který v číselníku není.");
    case SqlErrorKind::ValueTooLong:
        return QStringLiteral("Některý údaj je delší, než databáze dovoluje.");
    case SqlErrorKind::Busy:
    case SqlErrorKind::Timeout:
        // A lock or time-out reports the same text as every other busy failure.
        return Database::busyMessage();
    case SqlErrorKind::Other:
        break;
    }
    return QStringLiteral("Záznam nelze uložit.");
}

QString Dataset::defaultDeleteMessage(SqlErrorKind kind)
{
    switch (kind) {
    case SqlErrorKind::ForeignKey:
        return QStringLiteral("Záznam je použit v jiných datech. Nelze smazat!");
    case SqlErrorKind::Busy:
    case SqlErrorKind::Timeout:
        return defaultPostMessage(kind);
    default:
        break;
    }
    return QStringLiteral("Záznam nelze smazat.");
}

QString Dataset::defaultConflictMessage()
{
    return QStringLiteral("Záznam mezitím změnil jiný uživatel. Načtěte data znovu (Refresh).");
}

Status Dataset::refuse(bool deleting, bool conflict)
{
    WriteError error;
    error.conflict = conflict;
    if (!conflict) {
        error.kind = m_db.lastErrorKind();
        error.serverText = m_db.lastError().text();
    }
    // For a conflict, the caller's catch-all message or the default conflict text is used.
    // Otherwise a message set for the error kind wins, then the catch-all, then the default for
    // the kind.
    const QHash<int, QString>& byKind = deleting ? m_deleteByKind : m_postByKind;
    const QString& all = deleting ? m_deleteAll : m_postAll;
    if (conflict)
        error.message = !all.isEmpty() ? all : defaultConflictMessage();
    else if (byKind.contains(int(error.kind)))
        error.message = byKind.value(int(error.kind));
    else
        error.message = !all.isEmpty() ? all
                        : deleting     ? defaultDeleteMessage(error.kind)
                                       : defaultPostMessage(error.kind);
    tell(error.message, MessageKind::Error);
    // postFailed carries the kind and the server's text for writes only; deletes just return the
    // failure.
    if (!deleting)
        emit postFailed(error);
    return Status::failure(error.message);
}

Status Dataset::writeInsert(QVariant& newKey)
{
    QStringList columns;
    QStringList values;
    SqlParams params;
    const Schema::Column* identity = nullptr;
    // The last identity column that exists in the current schema version is the one read back.
    for (const Schema::Column& c : m_table->columns)
        if (c.type == Schema::Type::Identity && c.existsAt(Schema::kCurrentVersion))
            identity = &c;
    bool identityWritten = false;
    for (const Field* f : std::as_const(m_ordered)) {
        // Only columns of the update table that were changed are written; an untouched column gets
        // the server's default.
        if (!f->isData() || f->m_index < 0 || !f->m_inUpdateTable || !m_changed.value(f->m_index))
            continue;
        const QVariant v = m_buffer->values[f->m_index];
        if (f->type() == Schema::Type::Identity) {
            // An empty identity is left out so that the server assigns it.
            if (v.isNull())
                continue;
            identityWritten = true;
        }
        const QString p = QStringLiteral(":vm_v%1").arg(values.size());
        columns << f->name();
        values << p;
        params.insert(p, writeValue(f, v));
    }
    QString sql = columns.isEmpty() ? QStringLiteral("insert into %1 default values").arg(m_table->name)
                                    : QStringLiteral("insert into %1 (%2) values (%3)")
                                          .arg(m_table->name, columns.join(QLatin1Char(',')),
                                               values.join(QLatin1Char(',')));
    QVariant id;
    // The new identity comes back from the insert itself through "returning", so no second query
    // is needed.
    if (identity && !identityWritten) {
        // The new key comes back with the insert itself.
        auto q = m_db.query(sql + QStringLiteral(" returning ") + identity->name, params);
        if (!q)
            return refuse(false, false);
        while (q->next())
            id = q->value(0);
    } else {
        auto r = m_db.exec(sql, params);
        if (!r)
            return refuse(false, false);
    }
    // What was written is what the row now holds (fixed-width codes padded).
    for (const Field* f : std::as_const(m_ordered))
        if (f->isData() && f->m_index >= 0) {
            QVariant v = m_buffer->values[f->m_index];
            if (identity && f->name() == identity->name && !id.isNull())
                v = QVariant(id.toLongLong());
            const Result<QVariant> coerced = f->coerce(v);
            m_buffer->values[f->m_index] = coerced ? *coerced : v;
            m_buffer->original[f->m_index] = m_buffer->values[f->m_index];
        }
    newKey = keyOf(*m_buffer);
    return {};
}

Status Dataset::writeUpdate()
{
    QStringList assignments;
    SqlParams params;
    QList<const Field*> compared;
    for (const QString& k : std::as_const(m_keyFields))
        if (const Field* f = field(k); f && f->isData() && f->m_index >= 0)
            compared << f;
    // The row is found by key only when every key field is among the statement's columns;
    // otherwise every column read has to match.
    const bool byKey = !m_keyFields.isEmpty() && compared.size() == m_keyFields.size();
    if (!byKey)
        compared.clear();
    for (const Field* f : std::as_const(m_ordered)) {
        if (!f->isData() || f->m_index < 0 || !f->m_inUpdateTable)
            continue;
        if (m_changed.value(f->m_index)) {
            const QString p = QStringLiteral(":vm_v%1").arg(assignments.size());
            assignments << f->name() + QLatin1Char('=') + p;
            params.insert(p, writeValue(f, m_buffer->values[f->m_index]));
        }
        // Without a key every column read identifies the row; with one, the changed and the guarded
        // columns must still hold what was read.
        const bool guarded = m_guarded.contains(f->name(), Qt::CaseInsensitive);
        // With a key, the changed and guarded columns must also still hold what was read; a column
        // changed meanwhile by another workstation leaves zero rows updated.
        if ((!byKey || m_changed.value(f->m_index) || guarded) && !compared.contains(f))
            compared << f;
    }
    // Nothing changed in the update table: nothing is sent, and this counts as success.
    if (assignments.isEmpty())
        return {};
    int counter = 0;
    const QString condition = rowCondition(*m_current, compared, params, counter);
    const QString sql = QStringLiteral("update %1 set %2 where ").arg(m_table->name, assignments.join(QLatin1Char(','))) +
                        (byKey ? condition : m_db.dialect().oneRowWhere(m_table->name, condition));
    auto r = m_db.exec(sql, params);
    if (!r)
        return refuse(false, false);
    // Zero rows updated means the row changed or vanished since it was read, and is reported as a
    // conflict.
    if (*r == 0)
        return refuse(false, true);
    // original moves only for the columns written, so later conditions compare against what is now
    // stored.
    for (const Field* f : std::as_const(m_ordered))
        if (f->isData() && f->m_index >= 0 && m_changed.value(f->m_index))
            m_buffer->original[f->m_index] = m_buffer->values[f->m_index];
    return {};
}

Status Dataset::write(bool inserting, QVariant& newKey, bool& written)
{
    // Messages wait until the transaction has ended: a message box must not keep the database locked
    // for the other workstations.
    m_holdMessages = true;
    const Status s = writeInTransaction(inserting, newKey, written);
    m_holdMessages = false;
    // Messages held during the transaction are shown in the order they came, after it has ended.
    const auto held = std::exchange(m_heldMessages, {});
    for (const auto& [kind, text] : held)
        velmora::tell(m_message, text, kind);
    return s;
}

Status Dataset::writeInTransaction(bool inserting, QVariant& newKey, bool& written)
{
    // One transaction from the checks to the write: what beforePost read still holds when the row is
    // written, and a refusal after the write leaves nothing behind.
    Transaction t(m_db);
    // Failing to begin, for example on a lock held elsewhere, is reported as an error.
    if (!t.status().ok()) {
        tell(t.status().message(), MessageKind::Error);
        return t.status();
    }
    if (m_beforePost)
        if (Status s = m_beforePost(*this); !s) {
            tell(s.message());
            return s;
        }
    if (Status s = checkRequired(); !s) {
        tell(s.message());
        return s;
    }
    // An edit with no real change commits the empty transaction and writes nothing.
    written = inserting || isModified();
    if (!written)
        return t.commit();
    // writeInsert and writeUpdate change the buffer's originals, so a copy is taken to put back if
    // the transaction rolls back.
    const Row before = *m_buffer;
    Status s = inserting ? writeInsert(newKey) : writeUpdate();
    if (s && !inserting)
        newKey = keyOf(*m_buffer);
    if (s && m_afterWrite) {
        s = m_afterWrite(*this);
        // The after-write hook runs inside the same transaction, and a failure there undoes the
        // write; tell ignores an empty message.
        tell(s.message());
    }
    if (s) {
        s = t.commit();
        if (!s)
            tell(s.message(), MessageKind::Error);
    }
    if (!s)
        *m_buffer = before; // rolled back: the row is as read, the typed values stay
    return s;
}

Status Dataset::post()
{
    if (!isEditing())
        return {};
    // Refuses a post begun again from a hook or signal while this one runs; the guard clears the
    // flag on every return.
    if (m_posting)
        return Status::failure(QStringLiteral("Záznam se právě ukládá."));
    struct Guard
    {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_posting);

    // Views first hand over the input they have not assigned yet.
    if (Status s = flushPending(); !s) {
        tell(s.message());
        return s;
    }
    const bool inserting = m_state == State::Insert;
    const QVariantList oldKey = currentKey();
    QVariant newKey;
    bool written = false;
    if (Status s = write(inserting, newKey, written); !s)
        return s;
    if (!written) {
        // Nothing was changed: nothing was written.
        m_buffer.reset();
        setState(State::Browse);
        emit rowChanged(m_recNo);
        emit posted();
        return {};
    }

    // Read the row back as the server keeps it (defaults, padding, computed columns).
    RowPtr row = m_buffer;
    // Calculated values are computed again from the row as written.
    row->calcState.fill(0);
    // A keyed dataset rereads the row to get defaults and computed columns. A plain one keeps the
    // buffer, and so does a keyed one whose row cannot be read back.
    if (m_keyed && !newKey.isNull()) {
        auto fresh = fetchRows({newKey});
        if (fresh && !fresh->front()->missing)
            row = fresh->front();
    }
    if (m_keyed) {
        // A new key is appended, so an inserted row sits last until a listener places it
        // elsewhere.
        if (inserting)
            m_keys.push_back(newKey);
        else
            m_keys[size_t(m_recNo)] = newKey;
        cacheRow(keyText(newKey), row);
    } else if (inserting) {
        m_rows.push_back(row);
    } else {
        m_rows[size_t(m_recNo)] = row;
    }
    m_recNo = inserting ? recordCount() - 1 : m_recNo;
    m_current = row;
    m_buffer.reset();
    setState(State::Browse);
    emit rowChanged(m_recNo);
    emit posted();
    const bool keyChanged =
        !inserting && keyText(oldKey.size() == 1 ? oldKey.first() : QVariant(oldKey)) != keyText(newKey);
    // Details follow the row they depend on only when that row is new or its key changed.
    if (inserting || keyChanged)
        emit scrolled();
    return {};
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == State::Insert;
    m_buffer.reset();
    if (inserting) {
        const int count = recordCount();
        // A cancelled insert returns to where the cursor was before it, clamped to the rows; with
        // no rows there is no current row.
        m_recNo = count == 0 ? -1 : std::clamp(m_recNoBeforeInsert, 0, count - 1);
        m_current = rowAt(m_recNo);
        setState(State::Browse);
        emit rowsReset();
        emit cancelled();
        emit scrolled();
    } else {
        setState(State::Browse);
        emit rowChanged(m_recNo);
        emit cancelled();
    }
}

Status Dataset::remove()
{
    if (!isActive())
        return Status::failure(kNotOpen);
    // Removing a pending insert only cancels it.
    if (m_state == State::Insert) {
        cancel();
        return {};
    }
    if (!canModify())
        return Status::failure(QStringLiteral("Tato data nelze měnit."));
    if (recordCount() == 0)
        return Status::failure(QStringLiteral("Není co smazat."));
    // An unposted edit is discarded, not saved, before the delete.
    if (m_state == State::Edit)
        cancel();
    if (Status s = settle(); !s)
        return s;
    if (m_beforeDelete)
        if (Status s = m_beforeDelete(*this); !s) {
            tell(s.message());
            return s;
        }
    // The before-delete hook may have reread or closed the data, so the state is checked again.
    if (!isActive() || m_recNo < 0 || !m_current) // the check may have re-read the data
        return Status::failure(QStringLiteral("Není co smazat."));

    QList<const Field*> compared;
    for (const QString& k : std::as_const(m_keyFields))
        if (const Field* f = field(k); f && f->isData() && f->m_index >= 0)
            compared << f;
    const bool byKey = !m_keyFields.isEmpty() && compared.size() == m_keyFields.size();
    // Without the full key, every update-table column read must match.
    if (!byKey) {
        compared.clear();
        for (const Field* f : std::as_const(m_ordered))
            if (f->isData() && f->m_index >= 0 && f->m_inUpdateTable)
                compared << f;
    }
    SqlParams params;
    int counter = 0;
    const QString condition = rowCondition(*m_current, compared, params, counter);
    const QString sql = QStringLiteral("delete from %1 where ").arg(m_table->name) +
                        (byKey ? condition : m_db.dialect().oneRowWhere(m_table->name, condition));
    auto r = m_db.exec(sql, params);
    if (!r)
        return refuse(true, false);
    // Zero rows deleted means the row changed or vanished since it was read.
    if (*r == 0)
        return refuse(true, true);

    if (m_keyed) {
        m_cache.remove(keyText(m_keys[size_t(m_recNo)]));
        m_keys.erase(m_keys.begin() + m_recNo);
    } else {
        m_rows.erase(m_rows.begin() + m_recNo);
    }
    const int count = recordCount();
    // The cursor stays at the same position, clamped: deleting row 4 of 5 moves it to row 3.
    m_recNo = count == 0 ? -1 : std::min(m_recNo, count - 1);
    m_current = rowAt(m_recNo);
    emit rowsReset();
    emit removed();
    emit scrolled();
    return {};
}

} // namespace velmora
