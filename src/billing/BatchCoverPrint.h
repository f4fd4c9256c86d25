#pragma once

#include "data/Result.h"
#include "reports/engine/RenderedReport.h"

namespace velmora::billing {

// The cover of a batch on paper: the report "Pruvodka" (fixed-width font, no page numbers) with the
// cover's text set two lines down and five characters in, and its file path as the print job's title.
class BatchCoverPrint
{
public:
    static QString pageText(const QString& coverText);
    // From the practice's own layout in the program folder, or the shipped one.
    static Result<RenderedReport> report(const QString& programDir, const QString& coverPath,
                                         const QString& coverText);
};

} // namespace velmora::billing
