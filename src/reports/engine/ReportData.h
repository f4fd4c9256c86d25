#pragma once

#include <QString>
#include <QVariant>

namespace velmora {

// What a report reads: named datasets of rows with named fields. The program's datasets adapt to it, a
// report built from plain queries uses MemoryReportData. Names are compared as the implementation
// chooses; MemoryReportData ignores letter case like the datasets do.
class ReportData
{
public:
    virtual ~ReportData() = default;

    virtual bool hasDataset(const QString& dataset) const = 0;
    // Known even when the dataset has no rows, so a misspelt field fails on every printout.
    virtual bool hasField(const QString& dataset, const QString& field) const = 0;
    virtual int rowCount(const QString& dataset) const = 0;
    // The row a placeholder outside {{#each}} reads (the positioned row); -1 when there is none.
    virtual int currentRow(const QString& dataset) const = 0;
    virtual QVariant value(const QString& dataset, int row, const QString& field) const = 0;
};

} // namespace velmora
