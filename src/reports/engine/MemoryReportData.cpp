/*
 * Keeps named datasets in memory for the report engine. addDataset builds each table with a
 * lower-cased field-to-column index, and addRecord and addQuery both hand their data to it.
 * Dataset and field names are lower-cased when stored and on every lookup, so letter case never
 * matters. The read methods all go through find. For unknown datasets, rows or fields they answer
 * -1, 0 or a null QVariant rather than failing.
 */
#include "reports/engine/MemoryReportData.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace velmora {

void MemoryReportData::addDataset(const QString& name, const QStringList& fields, const QList<QVariantList>& rows)
{
    Table table;
    table.fields = fields;
    // If two field names differ only in case, insert overwrites, so the later column wins: fields
    // Name,NAME map "name" to column 1.
    for (int i = 0; i < fields.size(); ++i)
        table.columnOf.insert(fields.at(i).toLower(), i);
    table.rows = rows;
    // A fresh Table is stored, so replacing an existing dataset also resets its current row to 0.
    m_tables.insert(name.toLower(), std::move(table));
}

void MemoryReportData::addRecord(const QString& name, const QVariantMap& record)
{
    // QVariantMap iterates in key order, keys and values alike.
    addDataset(name, record.keys(), {record.values()});
}

void MemoryReportData::addQuery(const QString& name, QSqlQuery& query)
{
    QStringList fields;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    addDataset(name, fields, rows);
}

void MemoryReportData::setCurrentRow(const QString& name, int row)
{
    const auto it = m_tables.find(name.toLower());
    // An unknown name is ignored. The row is stored unchecked; currentRow validates it when read,
    // so -1 or a row past the end reads as no current row.
    if (it != m_tables.end())
        it->current = row;
}

const MemoryReportData::Table* MemoryReportData::find(const QString& name) const
{
    const auto it = m_tables.constFind(name.toLower());
    return it == m_tables.constEnd() ? nullptr : &*it;
}

bool MemoryReportData::hasDataset(const QString& dataset) const
{
    return find(dataset) != nullptr;
}

bool MemoryReportData::hasField(const QString& dataset, const QString& field) const
{
    const Table* table = find(dataset);
    return table && table->columnOf.contains(field.toLower());
}

int MemoryReportData::rowCount(const QString& dataset) const
{
    const Table* table = find(dataset);
    return table ? int(table->rows.size()) : 0;
}

int MemoryReportData::currentRow(const QString& dataset) const
{
    const Table* table = find(dataset);
    if (!table || table->current < 0 || table->current >= table->rows.size())
        return -1;
    return table->current;
}

QVariant MemoryReportData::value(const QString& dataset, int row, const QString& field) const
{
    const Table* table = find(dataset);
    if (!table || row < 0 || row >= table->rows.size())
        return {};
    // An unknown field gives column -1. A row shorter than the field list also reads as null: with
    // fields A,B,C and row [1,2], C is null.
    const int column = table->columnOf.value(field.toLower(), -1);
    const QVariantList& values = table->rows.at(row);
    return column >= 0 && column < values.size() ? values.at(column) : QVariant();
}

} // namespace velmora
