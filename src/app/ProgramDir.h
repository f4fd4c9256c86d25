#pragma once

#include "data/Result.h"

#include <QString>

namespace velmora {

// The program folder: the settings file "Velmora.INI" and the folders below it.
class ProgramDir
{
public:
    // Chooses the folder: an explicit --dir, else VELMORA_DIR, else the folder of the program file when a
    // Velmora.INI lies there (a portable install), else the user's data folder, created on first start.
    // An explicitly named folder must exist; the default one is created with its subfolders and the
    // shipped settings file.
    static Result<ProgramDir> resolve(const QString& explicitDir, const QString& executableDir);
    // Uses `path` as it is, creating what is missing below it (tests, installation).
    static Result<ProgramDir> prepare(const QString& path);

    const QString& path() const { return m_path; }
    QString settingsFile() const { return settingsFileIn(m_path); }
    static QString settingsFileIn(const QString& folder);
    QString subfolder(const QString& name) const; // "Archiv", "Data", ...
    QString archiveDir() const { return subfolder(QStringLiteral("Archiv")); }
    QString dataDir() const { return subfolder(QStringLiteral("Data")); }
    QString scriptDir() const { return subfolder(QStringLiteral("FileSQL")); }

    static const QStringList& subfolderNames();

private:
    explicit ProgramDir(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

} // namespace velmora
