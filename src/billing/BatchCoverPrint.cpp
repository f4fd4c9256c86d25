/*
 * Builds the printout of a batch cover. pageText shifts the cover text two lines down and five
 * columns in. report puts that text and the cover's path into a one-record in-memory data set and
 * runs the report Pruvodka from the library ReportLibrary finds for the program folder.
 */
#include "billing/BatchCoverPrint.h"

#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"

#include <QRegularExpression>

namespace velmora::billing {

namespace {

const QString kReport = QStringLiteral("Pruvodka");

} // namespace

// The two empty strings become two blank lines once joined. Both \n and \r\n are split, and the
// result uses \n, so "A\r\nB" becomes "\n\n     A\n     B".
QString BatchCoverPrint::pageText(const QString& coverText)
{
    const QString indent(5, QLatin1Char(' '));
    QStringList lines = {QString(), QString()};
    for (const QString& line : coverText.split(QRegularExpression(QStringLiteral("\r?\n"))))
        lines << indent + line;
    return lines.join(QLatin1Char('\n'));
}

Result<RenderedReport> BatchCoverPrint::report(const QString& programDir, const QString& coverPath,
                                               const QString& coverText)
{
    MemoryReportData data;
    data.addRecord(kReport, {{QStringLiteral("Cesta"), coverPath}, {QStringLiteral("Text"), pageText(coverText)}});
    return ReportLibrary::holding(programDir, kReport).run(kReport, data);
}

} // namespace velmora::billing
