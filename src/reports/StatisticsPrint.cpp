/*
 * Builds the in-memory data of the printed "Statistika" report and runs the report library on it.
 * The layout comes from the library folder under the program directory when that folder holds the
 * "Statistika" layout file, and from the shipped folder otherwise. One "Param" record holds the
 * facility, one "Vyber" record holds the workload and report totals, and three datasets hold the
 * procedure groups, the diagnosis rows and the chart images. Decimal values reach the layout as
 * text with a decimal comma, and counts reach it as qlonglong.
 */
#include "reports/StatisticsPrint.h"

#include "reports/Ratio.h"
#include "reports/Workload.h"
#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"

#include <QFileInfo>
#include <QUrl>

namespace velmora::reports {

namespace {

const QString kReport = QStringLiteral("Statistika");

// Takes the fixed-decimal text of the ratio and turns its point into a comma, so a value that
// `toFixed` writes as "12.34" reaches the layout as "12,34".
QString decimal(const Ratio& value, int decimals)
{
    return value.toFixed(decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

Result<RenderedReport> StatisticsPrint::report(const QString& programDir, const Input& in)
{
    QString folder = ReportLibrary::folderIn(programDir);
    // Only the existence of the layout file is checked, so a practice folder without it falls back
    // to the shipped folder as a whole.
    if (!QFileInfo::exists(ReportLibrary(folder).fileOf(kReport)))
        folder = ReportLibrary::shippedFolder();
    const KorkoFigures& k = in.korko;
    MemoryReportData data;
    data.addRecord(QStringLiteral("Param"), {{QStringLiteral("Nazev"), in.facilityName},
                                             {QStringLiteral("SmlZariz"), in.period.facilityIcz}});
    // The same ×100 norm value gives minutes over 100 and hours over 6000 (100 × 60). Staff is
    // kept in hundredths and KORKO in thousandths, and worked minutes over 60 give hours.
    data.addRecord(QStringLiteral("Vyber"),
                   {{QStringLiteral("DatOd"), in.period.from},
                    {QStringLiteral("DatDo"), in.period.to},
                    {QStringLiteral("VQart"), Workload::quarterLabel(in.period.from, in.period.to)},
                    {QStringLiteral("PocetPrac"), decimal(Ratio(k.staffHundredths, 100), 2)},
                    {QStringLiteral("KPrDny"), k.workingDays},
                    {QStringLiteral("KHodDen"), k.hoursPerDay},
                    {QStringLiteral("VNormMin"), decimal(Ratio(k.normMinutesTimes100(), 100), 2)},
                    {QStringLiteral("VNormHod"), decimal(Ratio(k.normMinutesTimes100(), 6000), 2)},
                    {QStringLiteral("KSumMin"), qlonglong(k.workedMinutes)},
                    {QStringLiteral("VSumHod"), decimal(Ratio(k.workedMinutes, 60), 2)},
                    {QStringLiteral("VKorko"), decimal(Ratio(k.korkoThousandths(), 1000), 3)},
                    {QStringLiteral("SVVyk"), qlonglong(in.figures.selectedGroups)},
                    {QStringLiteral("Celkem"), qlonglong(in.figures.groupsTotal)},
                    {QStringLiteral("SPPac"), qlonglong(in.figures.patients)},
                    {QStringLiteral("MPocet"), qlonglong(in.figures.men)},
                    {QStringLiteral("ZPocet"), qlonglong(in.figures.women)},
                    {QStringLiteral("NPocet"), qlonglong(in.figures.fresh)},
                    {QStringLiteral("CPocet"), qlonglong(in.figures.total)},
                    {QStringLiteral("PText"), in.groupCodes}});
    QList<QVariantList> groups;
    for (const StatGroupRow& g : in.figures.groups)
        groups.append({g.code, g.name, qlonglong(g.count)});
    data.addDataset(QStringLiteral("StatVyk"),
                    {QStringLiteral("Zkratka"), QStringLiteral("Nazev"), QStringLiteral("Pocet")}, groups);
    QList<QVariantList> rows;
    // Diagnosis bounds print as their first three characters plus a dot, so "M545" becomes "M54.".
    // An empty bound stays empty instead of printing a lone dot.
    for (const StatDiagRow& r : in.figures.diagnoses)
        rows.append({r.line, r.from.isEmpty() ? QString() : r.from.left(3) + QLatin1Char('.'),
                     r.to.isEmpty() ? QString() : r.to.left(3) + QLatin1Char('.'), r.name, qlonglong(r.men),
                     qlonglong(r.women), qlonglong(r.fresh), qlonglong(r.total)});
    data.addDataset(QStringLiteral("StatDiag"),
                    {QStringLiteral("Radek"), QStringLiteral("VDiagOd"), QStringLiteral("VDiagDo"),
                     QStringLiteral("Nazev"), QStringLiteral("MPocet"), QStringLiteral("ZPocet"),
                     QStringLiteral("NPocet"), QStringLiteral("CPocet")},
                    rows);
    QList<QVariantList> charts;
    // Chart paths become file URLs so the layout can load them as images. With no charts the
    // "Grafy" dataset is still added, with no rows.
    for (const QString& file : in.chartFiles)
        charts.append({QUrl::fromLocalFile(file).toString()});
    data.addDataset(QStringLiteral("Grafy"), {QStringLiteral("Obrazek")}, charts);
    return ReportLibrary(folder).run(kReport, data);
}

} // namespace velmora::reports
