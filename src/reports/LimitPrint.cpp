/*
 * Fills one record of named fields from a decree computation's inputs and result, then runs the
 * "VypocetUhrad" layout on it. The layout comes from the practice's own folder under the program
 * directory when its file exists there, and from the shipped folder otherwise. Amounts kept in
 * haléře are shown in crowns with two decimals and a decimal comma. Counts go in as whole numbers,
 * and the chart goes in as a file URL.
 */
#include "reports/LimitPrint.h"

#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"

#include <QFileInfo>
#include <QUrl>

namespace velmora::reports {

namespace {

const QString kReport = QStringLiteral("VypocetUhrad");

// Rounds halves away from zero through Ratio::toFixed, then swaps the full stop for a decimal
// comma, so 1/3 with 2 decimals gives "0.33" and is shown as "0,33".
QString decimal(const Ratio& value, int decimals)
{
    return value.toFixed(decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Haléře to crowns, so 12345 haléře gives 123.45 and is shown as "123,45".
QString kc(const Ratio& halere)
{
    return decimal(halere / Ratio(100), 2);
}

} // namespace

Result<RenderedReport> LimitPrint::report(const QString& programDir, const Input& in)
{
    // The shipped layout is used only when the practice's folder lacks this layout's file, so a
    // file placed there overrides it.
    QString folder = ReportLibrary::folderIn(programDir);
    if (!QFileInfo::exists(ReportLibrary(folder).fileOf(kReport)))
        folder = ReportLibrary::shippedFolder();
    const LimitResult& r = in.result;
    MemoryReportData data;
    // Each coefficient of "KN" is in hundredths and is divided by 100, so kn1 = 5 shows "0,05". An
    // empty chart path gives an empty "Graf" and no image.
    data.addRecord(
        QStringLiteral("Vypocet"),
        {{QStringLiteral("Nazev"), in.facilityName},
         {QStringLiteral("ICZ"), in.input.facilityIcz},
         {QStringLiteral("KodZP"), in.input.insurer},
         {QStringLiteral("Vzorec"), LimitFormula::of(in.input.type).description},
         {QStringLiteral("DatOdRo"), in.input.referenceFrom},
         {QStringLiteral("DatDoRo"), in.input.referenceTo},
         {QStringLiteral("DatOdHo"), in.input.evaluatedFrom},
         {QStringLiteral("DatDoHo"), in.input.evaluatedTo},
         {QStringLiteral("PUROo"), kc(r.puroo)},
         {QStringLiteral("UHRMr"), kc(r.uhrmr)},
         {QStringLiteral("UHRMh"), kc(r.uhrmh)},
         {QStringLiteral("POPzpoZ"), qlonglong(r.popZpoZ)},
         {QStringLiteral("POPzpoMh"), qlonglong(r.popZpoMh)},
         {QStringLiteral("POPrefZ"), qlonglong(r.reference.popRefZ)},
         {QStringLiteral("PlusDG"), qlonglong(r.plusDG)},
         {QStringLiteral("KN"), QStringLiteral("%1 + %2 + %3 + %4")
                                    .arg(decimal(Ratio(r.kn1, 100), 2), decimal(Ratio(r.kn2, 100), 2),
                                         decimal(Ratio(r.kn3, 100), 2), decimal(Ratio(r.kn4, 100), 2))},
         {QStringLiteral("MaxUhr"), kc(r.maxUhr)},
         {QStringLiteral("AktUhr"), kc(r.aktUhr)},
         {QStringLiteral("Podil"), decimal(r.sharePercent, 2)},
         {QStringLiteral("Zbyva"), kc(r.remainder)},
         {QStringLiteral("Graf"),
          in.chartFile.isEmpty() ? QString() : QUrl::fromLocalFile(in.chartFile).toString()}});
    // Runs in whichever folder was chosen above.
    return ReportLibrary(folder).run(kReport, data);
}

} // namespace velmora::reports
