#pragma once

#include "reports/engine/ReportData.h"

namespace velmora {

class TDmVelmora;

// Reports read the data module's datasets by name, as the printing window positioned them. A layout
// may name a dataset as "QPacienti" or by its report connection "RSPacienti".
class DatasetReportData : public ReportData
{
public:
    explicit DatasetReportData(const TDmVelmora& dm) : m_dm(dm) {}

    bool hasDataset(const QString& dataset) const override;
    bool hasField(const QString& dataset, const QString& field) const override;
    int rowCount(const QString& dataset) const override;
    int currentRow(const QString& dataset) const override;
    QVariant value(const QString& dataset, int row, const QString& field) const override;

private:
    class Dataset* find(const QString& name) const;
    const TDmVelmora& m_dm;
};

} // namespace velmora
