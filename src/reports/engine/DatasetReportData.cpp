/*
 * Answers the report engine's questions about datasets by looking each name up in the data module
 * through find.
 */
#include "reports/engine/DatasetReportData.h"

#include "data/TDmVelmora.h"

namespace velmora {

Dataset* DatasetReportData::find(const QString& name) const
{
    // Only the leading two letters are replaced; any other name is looked up unchanged.
    if (name.startsWith(QLatin1String("RS")))
        return m_dm.dataset(QLatin1Char('Q') + name.mid(2));
    return m_dm.dataset(name);
}

bool DatasetReportData::hasDataset(const QString& dataset) const
{
    return find(dataset) != nullptr;
}

bool DatasetReportData::hasField(const QString& dataset, const QString& field) const
{
    const Dataset* d = find(dataset);
    return d && d->field(field);
}

int DatasetReportData::rowCount(const QString& dataset) const
{
    const Dataset* d = find(dataset);
    // An unknown or closed dataset reports 0 rows and current row -1, so the engine sees it as
    // empty.
    return d && d->isActive() ? d->recordCount() : 0;
}

int DatasetReportData::currentRow(const QString& dataset) const
{
    const Dataset* d = find(dataset);
    return d && d->isActive() ? d->recNo() : -1;
}

QVariant DatasetReportData::value(const QString& dataset, int row, const QString& field) const
{
    const Dataset* d = find(dataset);
    const Field* f = d ? d->field(field) : nullptr;
    // An unknown dataset or field gives an empty value; the row index goes to valueAt as it is.
    return f ? d->valueAt(row, f) : QVariant();
}

} // namespace velmora
