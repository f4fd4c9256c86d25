#pragma once

#include "data/Result.h"
#include "reports/engine/ReportData.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QSqlQuery;

namespace velmora {

// Report data held in memory: fixtures in tests, and reports whose rows come from plain selects.
class MemoryReportData : public ReportData
{
public:
    // Replaces a dataset of that name. Each row holds one value per field, in the order of `fields`;
    // missing trailing values read as null. The current row is the first one.
    void addDataset(const QString& name, const QStringList& fields, const QList<QVariantList>& rows = {});
    // A one-row dataset from field -> value (facility parameters, totals).
    void addRecord(const QString& name, const QVariantMap& record);
    // Reads every row of an executed select; the fields are its columns.
    void addQuery(const QString& name, QSqlQuery& query);
    void setCurrentRow(const QString& name, int row);

    bool hasDataset(const QString& dataset) const override;
    bool hasField(const QString& dataset, const QString& field) const override;
    int rowCount(const QString& dataset) const override;
    int currentRow(const QString& dataset) const override;
    QVariant value(const QString& dataset, int row, const QString& field) const override;

private:
    struct Table
    {
        QStringList fields;
        QHash<QString, int> columnOf; // lower-case name -> column
        QList<QVariantList> rows;
        int current = 0;
    };
    const Table* find(const QString& name) const;

    QHash<QString, Table> m_tables; // lower-case name
};

} // namespace velmora
