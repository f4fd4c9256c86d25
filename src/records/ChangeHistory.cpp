/*
 * Reads rows of the Historie table and turns them into HistoryEntry lists, either for one row of a
 * table or for one patient. Each row's Zmeny column holds a JSON object that maps column names to
 * before/after pairs. read() walks the table's columns in schema order, formats each value as the
 * card shows it and drops updates whose formatted values are equal. HistoryEntry then renders the
 * action and the changes as text for display.
 */
#include "records/ChangeHistory.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "data/SqlValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velmora::records {

namespace {

// The trailing blank lets a where clause be appended directly; read() takes the columns by
// position in this order.
const QString kColumns = QStringLiteral("select Cas, Tabulka, Klic, Akce, Kdo, Stanice, Zmeny from Historie ");

// Values as the card shows them: dates as d.m.yyyy, codes without their padding.
QString shown(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isDouble()) {
        const double n = value.toDouble();
        // Whole numbers lose their decimals (3.0 gives "3"); others get two decimals with a comma
        // (12.5 gives "12,50").
        return n == qint64(n) ? QString::number(qint64(n)) : QString::number(n, 'f', 2).replace(u'.', u',');
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("A") : QStringLiteral("N");
    const QString text = value.toString().trimmed();
    // An ISO day, optionally at midnight, is reordered to day.month.year, keeping the two-digit
    // day and month; any other time of day stays as stored text.
    static const QRegularExpression day(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([T ]00:00:00(\\.0+)?)?$"));
    if (const auto m = day.match(text); m.hasMatch())
        return QStringLiteral("%1.%2.%3").arg(m.captured(3), m.captured(2), m.captured(1));
    return text;
}

Result<QList<HistoryEntry>> read(Database& db, const QString& condition, const SqlParams& params)
{
    // Ordered by time and then by id, so entries written at the same moment keep the order they
    // were written in.
    auto q = db.query(kColumns + condition + QStringLiteral(" order by Cas, IDHistorie"), params);
    if (!q)
        return q.status();
    QList<HistoryEntry> entries;
    while (q->next()) {
        HistoryEntry e;
        e.when = q->value(0).toDateTime();
        e.table = q->value(1).toString();
        e.key = q->value(2).toInt();
        const QString action = q->value(3).toString();
        // An empty action gives a null character, which actionText() shows as a change.
        e.action = action.isEmpty() ? QChar() : action.at(0);
        e.who = q->value(4).toString();
        e.station = q->value(5).toString();
        // Text that is not a JSON object gives an empty object, so the entry is listed with no
        // changes.
        const QJsonObject changes = QJsonDocument::fromJson(q->value(6).toString().toUtf8()).object();
        const Schema::Table* table = Schema::table(e.table);
        // The table's own column order, whatever order the engine wrote them in.
        if (table) {
            for (const Schema::Column& c : table->columnsAt(Schema::kCurrentVersion)) {
                // The exact column name is tried first, then its lower-case form.
                const QJsonValue pair = changes.contains(c.name) ? changes.value(c.name) : changes.value(c.name.toLower());
                if (!pair.isArray())
                    continue;
                // A pair shorter than two elements gives undefined values, which are shown as
                // empty.
                const QString before = shown(pair.toArray().at(0));
                const QString after = shown(pair.toArray().at(1));
                // Only updates drop equal pairs; inserts and deletes list every column present.
                if (e.action == u'U' && before == after)
                    continue;
                e.changes.append({c.name, before, after});
            }
        }
        // A table unknown to the schema still yields an entry, with no changes.
        entries.append(e);
    }
    return entries;
}

} // namespace

QString HistoryEntry::actionText() const
{
    if (action == u'I')
        return QStringLiteral("nový záznam");
    if (action == u'D')
        return QStringLiteral("smazání");
    return QStringLiteral("změna");
}

QString HistoryEntry::changesText() const
{
    QStringList parts;
    for (const Change& c : changes) {
        // An insert lists the new values, a delete the old ones, and anything else both.
        if (action == u'I')
            parts << QStringLiteral("%1: %2").arg(c.column, c.after);
        else if (action == u'D')
            parts << QStringLiteral("%1: %2").arg(c.column, c.before);
        else
            parts << QStringLiteral("%1: %2 → %3").arg(c.column, c.before, c.after);
    }
    return parts.join(QStringLiteral("; "));
}

Result<QList<HistoryEntry>> ChangeHistory::ofRow(Database& db, const QString& table, int key)
{
    const Schema::Table* t = Schema::table(table);
    // A table missing from the schema or not keeping history is refused with a message naming it.
    if (!t || !Schema::keepsHistory(*t, Schema::kCurrentVersion))
        return Result<QList<HistoryEntry>>::failure(QStringLiteral("Tabulka %1 historii změn nevede.").arg(table));
    // The schema's spelling of the table name is used in the query, not the caller's.
    return read(db, QStringLiteral("where Tabulka=:t and Klic=:k"),
                {{QStringLiteral(":t"), t->name}, {QStringLiteral(":k"), key}});
}

Result<QList<HistoryEntry>> ChangeHistory::ofPatient(Database& db, int patientId)
{
    return read(db, QStringLiteral("where Pacient=:p"), {{QStringLiteral(":p"), patientId}});
}

} // namespace velmora::records
