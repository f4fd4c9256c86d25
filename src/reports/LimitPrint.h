#pragma once

#include "data/Result.h"
#include "reports/LimitTypes.h"
#include "reports/engine/RenderedReport.h"

namespace velmora::reports {

// The decree computation on paper, "VypocetUhrad": the inputs, the figures and the bar against the cap.
class LimitPrint
{
public:
    struct Input
    {
        LimitInput input;
        QString facilityName;
        LimitResult result;
        QString chartFile; // absolute path of a PNG image; empty: none
    };
    // From the practice's own layout in the program folder, or the shipped one.
    static Result<RenderedReport> report(const QString& programDir, const Input& in);
};

} // namespace velmora::reports
