/*
 * Fills the overview's printouts from the rows of the engine's pages. summary() and visits() first
 * check that the engine allows the printout. They then copy the needed fields of a page into a
 * MemoryReportData dataset, add a single "Vyber" record holding the selection, and hand both to
 * run(). run() uses the report library folder under the program directory when that folder holds
 * the report's file, and the shipped folder otherwise. A refused printout comes back as a failure
 * Result carrying the message, before any library is opened.
 */
#include "reports/overview/OverviewPrints.h"

#include "data/Dataset.h"
#include "data/SqlValue.h"
#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"
#include "reports/overview/OverviewEngine.h"

#include <QFileInfo>

namespace velmora {

namespace {

// The fallback is decided per report, so a program folder that overrides only some reports still
// finds the rest in the shipped folder.
Result<RenderedReport> run(const QString& programDir, const QString& report, const MemoryReportData& data)
{
    QString folder = ReportLibrary::folderIn(programDir);
    if (!QFileInfo::exists(ReportLibrary(folder).fileOf(report)))
        folder = ReportLibrary::shippedFolder();
    return ReportLibrary(folder).run(report, data);
}

// The rows of a page with the fields a layout reads.
QList<QVariantList> rowsOf(Dataset& page, const QStringList& fields)
{
    // One list per record, its values in the order of `fields`, so the column names given to the
    // dataset alongside must be the same list in the same order.
    QList<QVariantList> rows;
    for (int row = 0; row < page.recordCount(); ++row) {
        const Record r = page.record(row);
        QVariantList values;
        for (const QString& f : fields)
            values << r.value(f);
        rows << values;
    }
    return rows;
}

QVariantMap selectionRecord(const OverviewCriteria& c)
{
    // Pocet and Body read 0 when not given, the same defaults the summary query uses for its
    // thresholds.
    return {{QStringLiteral("KodZP"), c.text(QStringLiteral("KodZP"))},
            {QStringLiteral("DatOd"), c.date(QStringLiteral("DatOd"))},
            {QStringLiteral("DatDo"), c.date(QStringLiteral("DatDo"))},
            {QStringLiteral("DatPokr"), c.date(QStringLiteral("DatPokr"))},
            {QStringLiteral("Pocet"), c.number(QStringLiteral("Pocet")).value_or(0)},
            {QStringLiteral("Body"), c.number(QStringLiteral("Body")).value_or(0)}};
}

} // namespace

QString OverviewPrints::noVisitDayMessage()
{
    return QStringLiteral("Není proveden výběr pro konkrétní datum Pokračování rehabilitace");
}

QString OverviewPrints::summaryReport(const OverviewEngine& engine)
{
    // Only ByCount picks "SumZad"; ByPoints, ByBirthNumber and ByName all print "SumZadB".
    return engine.summaryOrder() == SummaryOrder::ByCount ? QStringLiteral("SumZad") : QStringLiteral("SumZadB");
}

Result<RenderedReport> OverviewPrints::summary(const QString& programDir, const OverviewEngine& engine)
{
    Dataset* page = engine.page(OverviewPage::Summary);
    // Checked before any row is read: a missing page or a user without full access gets the
    // failure, never an empty printout.
    if (!engine.fullAccess() || !page)
        return Result<RenderedReport>::failure(QStringLiteral("Sumář nelze vytisknout."));
    const QStringList fields = {QStringLiteral("RC"), QStringLiteral("CeleJmeno"), QStringLiteral("KodZP"),
                                QStringLiteral("Pocet"), QStringLiteral("Body")};
    MemoryReportData data;
    data.addDataset(QStringLiteral("QSumar"), fields, rowsOf(*page, fields));
    QVariantMap selection = selectionRecord(engine.selection());
    selection.insert(QStringLiteral("Pacientu"), engine.totals().frequentPatients);
    selection.insert(QStringLiteral("Zadanek"), engine.totals().frequentReferrals);
    data.addRecord(QStringLiteral("Vyber"), selection);
    return run(programDir, summaryReport(engine), data);
}

Result<RenderedReport> OverviewPrints::visits(const QString& programDir, const OverviewEngine& engine)
{
    Dataset* page = engine.page(OverviewPage::Referrals);
    if (!engine.hadNextVisitDay() || !page || engine.withoutDependants())
        return Result<RenderedReport>::failure(noVisitDayMessage());
    const QStringList fields = {QStringLiteral("RC"),       QStringLiteral("CeleJmeno"), QStringLiteral("KodZP"),
                                QStringLiteral("DiagZakl"), QStringLiteral("KodPrac"),   QStringLiteral("PristiReh")};
    QList<QVariantList> rows = rowsOf(*page, fields);
    for (QVariantList& row : rows) {
        // PristiReh is the last of `fields`, so row.last() is the visit; the three values appended
        // here match, in order, the three column names added to the dataset below.
        const QDateTime at = dateTimeOf(row.last());
        row << at.date() << at.time() << at.time().toString(QStringLiteral("hh:mm"));
    }
    MemoryReportData data;
    data.addDataset(QStringLiteral("QZadanky"),
                    fields + QStringList{QStringLiteral("VDatPokr"), QStringLiteral("VCasPokr"), QStringLiteral("VCasPokrHM")},
                    rows);
    data.addRecord(QStringLiteral("Vyber"), selectionRecord(engine.selection()));
    return run(programDir, QStringLiteral("PristiReh"), data);
}

} // namespace velmora
