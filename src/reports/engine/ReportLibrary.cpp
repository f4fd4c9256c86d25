/*
 * Locates, installs, loads and runs report layouts kept as <Name>.html files in one folder.
 * holding prefers the practice's own copy in the program folder and falls back to the shipped
 * folder. installDefaults seeds the practice folder from the shipped layouts without touching
 * files already there. run chains load, which checks the name and parses the file into a
 * ReportTemplate, with a ReportRenderer over the given data, and returns the first failure of
 * either step.
 */
#include "reports/engine/ReportLibrary.h"

#include "app/ShippedFiles.h"
#include "reports/engine/ReportRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

namespace velmora {

QString ReportLibrary::folderIn(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Reports"));
}

QString ReportLibrary::shippedFolder()
{
    return ShippedFiles::path(QStringLiteral("Reports"));
}

ReportLibrary ReportLibrary::holding(const QString& programDir, const QString& reportName)
{
    ReportLibrary own(folderIn(programDir));
    // An empty programDir would make the path relative to the working directory, so it always
    // falls back to the shipped layouts.
    if (!programDir.isEmpty() && QFileInfo::exists(own.fileOf(reportName)))
        return own;
    return ReportLibrary(shippedFolder());
}

Result<int> ReportLibrary::installDefaults(const QString& sourceDir, const QString& targetDir)
{
    const QDir source(sourceDir);
    if (!source.exists())
        return Result<int>::failure(QStringLiteral("Složka sestav „%1“ neexistuje.").arg(sourceDir));
    if (!QDir().mkpath(targetDir))
        return Result<int>::failure(QStringLiteral("Složku sestav „%1“ nelze vytvořit.").arg(targetDir));
    const QDir target(targetDir);
    int copied = 0;
    for (const QString& name : source.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        const QString to = target.filePath(name);
        // Existing files are skipped and not counted, so a second run over the same folders
        // returns 0.
        if (QFile::exists(to))
            continue;
        // A failed copy stops at that file; layouts copied before it stay in place.
        if (!QFile::copy(source.filePath(name), to))
            return Result<int>::failure(QStringLiteral("Sestavu „%1“ nelze zkopírovat do „%2“.").arg(name, targetDir));
        // Copies out of the resources are read-only; the practice is meant to edit them.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        ++copied;
    }
    return copied;
}

QString ReportLibrary::fileOf(const QString& reportName) const
{
    return QDir(m_folder).filePath(reportName + QStringLiteral(".html"));
}

Result<ReportTemplate> ReportLibrary::load(const QString& reportName) const
{
    // A name is a plain word, never a path.
    static const QRegularExpression plainName(QStringLiteral("^\\w+$"));
    // Only word characters pass, so "../x", "a.b" or an empty name fail before any file is opened.
    if (!plainName.match(reportName).hasMatch())
        return Result<ReportTemplate>::failure(QStringLiteral("Neplatný název sestavy „%1“.").arg(reportName));
    QFile file(fileOf(reportName));
    if (!file.open(QIODevice::ReadOnly))
        return Result<ReportTemplate>::failure(
            QStringLiteral("Sestava „%1“ nebyla nalezena (soubor %2).").arg(reportName, QDir::toNativeSeparators(file.fileName())));
    // The file is decoded as UTF-8; syntax errors in the layout come back from
    // ReportTemplate::parse.
    return ReportTemplate::parse(reportName, QString::fromUtf8(file.readAll()));
}

Result<RenderedReport> ReportLibrary::run(const QString& reportName, const ReportData& data,
                                          const QDateTime& printedAt) const
{
    const auto layout = load(reportName);
    if (!layout)
        return layout.status();
    ReportRenderer renderer(data);
    // An invalid printedAt leaves setPrintedAt uncalled, so the renderer keeps its own default
    // time.
    if (printedAt.isValid())
        renderer.setPrintedAt(printedAt);
    return renderer.render(*layout);
}

} // namespace velmora
