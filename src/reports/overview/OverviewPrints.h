#pragma once

#include "reports/engine/RenderedReport.h"
#include "data/Result.h"

namespace velmora {

class OverviewEngine;

// The overview's printouts, filled from the rows the window shows: the frequent patients ("SumZad" when
// sorted by referral count, "SumZadB" in any other order) and the plan of the visits of one day
// ("PristiReh", by time of the visit and staff member).
class OverviewPrints
{
public:
    static QString summaryReport(const OverviewEngine& engine);
    static Result<RenderedReport> summary(const QString& programDir, const OverviewEngine& engine);
    // Refused unless the last confirmed selection chose a day of next visits.
    static Result<RenderedReport> visits(const QString& programDir, const OverviewEngine& engine);
    static QString noVisitDayMessage();
};

} // namespace velmora
