// A practice's own report layout, parsed and filled with a little data.
#include "FuzzInput.h"

#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/ReportTemplate.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    // Built once for all inputs. The second row holds HTML special characters, a null date and an
    // amount that is not a number, so rendering meets awkward values.
    static MemoryReportData rows = [] {
        MemoryReportData d;
        d.addDataset(QStringLiteral("QPacienti"), {QStringLiteral("Prijmeni"), QStringLiteral("DatNar"),
                                                  QStringLiteral("Castka")},
                     {{QStringLiteral("NOVÁK"), QDate(1980, 1, 2), QStringLiteral("12.50")},
                      {QStringLiteral("<b>&"), QVariant(), QStringLiteral("x")}});
        return d;
    }();
    // Only a layout that parses is rendered. A layout that fails to parse ends the run with no
    // rendering.
    const auto layout = ReportTemplate::parse(QStringLiteral("Fuzz"), fuzz::text(data, size));
    if (layout)
        ReportRenderer(rows).renderHtml(*layout);
    return 0;
}
