#pragma once

#include "data/Result.h"
#include "reports/engine/RenderedReport.h"
#include "reports/engine/ReportData.h"
#include "reports/engine/ReportTemplate.h"

#include <QDateTime>
#include <QString>

namespace velmora {

// The report layouts of a practice: "<Name>.html" in one folder (the folder "Reports" of the program
// folder), so the practice can change its letterhead without a new program. Reports are run by name.
class ReportLibrary
{
public:
    explicit ReportLibrary(QString folder) : m_folder(std::move(folder)) {}

    // "<programDir>/Reports".
    static QString folderIn(const QString& programDir);
    // The layouts that ship with the program (see ShippedFiles).
    static QString shippedFolder();
    // The library that holds `reportName`: the practice's own layout in the program folder, else the
    // shipped one.
    static ReportLibrary holding(const QString& programDir, const QString& reportName);
    // Copies every "*.html" of `sourceDir` that `targetDir` lacks, creating the folder; layouts already
    // there are the practice's own and are never overwritten. Returns how many were copied.
    static Result<int> installDefaults(const QString& sourceDir, const QString& targetDir);

    const QString& folder() const { return m_folder; }
    QString fileOf(const QString& reportName) const;
    Result<ReportTemplate> load(const QString& reportName) const;
    // Loads and fills the report; `printedAt` invalid means now.
    Result<RenderedReport> run(const QString& reportName, const ReportData& data,
                               const QDateTime& printedAt = {}) const;

private:
    QString m_folder;
};

} // namespace velmora
