/*
 * Runs an overview from the command line. It reads the criteria from a UTF-8 file, picks one named
 * page, has the engine confirm the criteria against the database, and exports the page's rows to
 * an XLSX or CSV file. Confirmation comes before the statement and the totals are read. After the
 * export it prints the page title, the page's figures and the number of rows written.
 */
#include "data/Database.h"
#include "reports/overview/OverviewEngine.h"
#include "reports/overview/OverviewExport.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <QFile>

namespace velmora::AdminOverviewCommands {

int overview(AdminContext& c, const QStringList& arguments)
{
    QString criteriaFile;
    QString pageName;
    QString target;
    std::optional<OverviewExport::Format> format;
    // Option-value pairs two at a time. When both --xlsx and --csv are given, the last one wins,
    // because target and format are overwritten together.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == QLatin1String("--criteria"))
            criteriaFile = value;
        else if (option == QLatin1String("--page"))
            pageName = value;
        else if (option == QLatin1String("--xlsx") || option == QLatin1String("--csv")) {
            target = value;
            format = option == QLatin1String("--xlsx") ? OverviewExport::Format::Xlsx : OverviewExport::Format::Csv;
        } else
            return c.fail(QStringLiteral("Neznámá volba %1.").arg(option));
    }
    if (arguments.size() % 2 != 0 || criteriaFile.isEmpty() || pageName.isEmpty() || !format)
        return c.fail(QStringLiteral("Zadejte --criteria SOUBOR, --page STRÁNKA a --xlsx nebo --csv SOUBOR."));
    const auto page = OverviewPages::named(pageName);
    if (!page)
        return c.fail(QStringLiteral("Stránka %1 neexistuje (Pacienti, Žádanky, Výkony, Dávky, Faktury, Sumář).")
                          .arg(pageName));

    // The criteria file is read whole and decoded as UTF-8 before the database is opened, so a bad
    // file costs no connection.
    QFile file(criteriaFile);
    if (!file.open(QIODevice::ReadOnly))
        return c.fail(QStringLiteral("Soubor kritérií %1 nelze otevřít.").arg(criteriaFile));
    const auto criteria = OverviewCriteria::parse(QString::fromUtf8(file.readAll()));
    if (!criteria)
        return c.fail(criteria.message());

    Database db;
    if (!c.open(db))
        return 1;
    OverviewEngine engine(db, true);
    if (const auto confirmed = engine.confirm(*criteria); !confirmed)
        return c.fail(confirmed.message());
    const auto written = OverviewExport::write(db, *engine.statement(*page), OverviewPages::columns(*page, true),
                                               OverviewPages::title(*page), *format, target);
    if (!written)
        return c.fail(written.message());
    c.out() << OverviewPages::title(*page) << Qt::endl;
    // Only the summary page needs the summary's figures; reading them for another page would group every
    // procedure of the selection for nothing.
    const OverviewTotals& totals = *page == OverviewPage::Summary ? engine.totals() : engine.knownTotals();
    // Each figure is a caption and value pair, printed as `caption: value`.
    for (const auto& [caption, value] : totals.figures(*page))
        c.out() << caption << ": " << value << Qt::endl;
    c.out() << "Zapsáno řádků: " << *written << " do " << target << Qt::endl;
    return 0;
}

} // namespace velmora::AdminOverviewCommands
