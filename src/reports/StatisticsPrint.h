#pragma once

#include "data/Result.h"
#include "reports/StatTypes.h"
#include "reports/engine/RenderedReport.h"

#include <QStringList>

namespace velmora::reports {

// The printed statistics "Statistika": the workload and the statistical report of one period, with the
// charts the window drew (PNG files) beneath.
class StatisticsPrint
{
public:
    struct Input
    {
        StatPeriod period;
        QString facilityName;
        KorkoFigures korko;
        StatisticalFigures figures;
        QString groupCodes;     // the footnote of the reported groups
        QStringList chartFiles; // absolute paths of PNG images
    };
    // From the practice's own layout in the program folder, or the shipped one.
    static Result<RenderedReport> report(const QString& programDir, const Input& input);
};

} // namespace velmora::reports
