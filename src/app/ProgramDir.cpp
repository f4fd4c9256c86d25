/*
 * Finds and prepares the program folder. resolve chooses a path and hands it to prepare. prepare
 * creates the folder and its fixed subfolders, puts in the shipped settings file and help page
 * where they are missing, and installs report layouts. The resulting ProgramDir holds the absolute
 * path that every subfolder path is joined to.
 */
#include "app/ProgramDir.h"

#include "app/Settings.h"
#include "app/ShippedFiles.h"
#include "data/PrivateFiles.h"
#include "reports/engine/ReportLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

const QStringList& ProgramDir::subfolderNames()
{
    // prepare creates each of these below the program folder; Data and Archiv go through
    // PrivateFiles.
    static const QStringList names = {QStringLiteral("Archiv"), QStringLiteral("Data"),
                                      QStringLiteral("FileSQL"), QStringLiteral("Skener"),
                                      QStringLiteral("Davky"), QStringLiteral("Odeslat"),
                                      QStringLiteral("Help")};
    return names;
}

QString ProgramDir::settingsFileIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Velmora.INI"));
}

QString ProgramDir::subfolder(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

Result<ProgramDir> ProgramDir::prepare(const QString& path)
{
    // Made absolute once, so later subfolder paths do not depend on the working directory.
    const QString absolute = QDir(path).absolutePath();
    QDir dir;
    if (!dir.mkpath(absolute))
        return Result<ProgramDir>::failure(QStringLiteral("Složku programu %1 nelze vytvořit.").arg(absolute));
    for (const QString& name : subfolderNames()) {
        const QString folder = QDir(absolute).filePath(name);
        // The database and its backups are the patients' data: their folders are the owner's alone.
        if (name == QLatin1String("Data") || name == QLatin1String("Archiv")) {
            if (Status s = PrivateFiles::makeFolder(folder); !s)
                return s;
        } else if (!dir.mkpath(folder)) {
            return Result<ProgramDir>::failure(QStringLiteral("Složku %1 nelze vytvořit.").arg(folder));
        }
    }
    ProgramDir programDir(absolute);
    const QString ini = programDir.settingsFile();
    // An existing settings file is kept as it is.
    if (!QFileInfo::exists(ini)) {
        // A fresh folder gets the shipped settings so that the administrator sees what can be set.
        if (!QFile::copy(Settings::shippedDefaultsPath(), ini))
            return Result<ProgramDir>::failure(QStringLiteral("Soubor nastavení %1 nelze vytvořit.").arg(ini));
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    const QString questions = QDir(programDir.subfolder(QStringLiteral("Help"))).filePath(QStringLiteral("dotazy.html"));
    // The help page is copied only when it is missing; a failed copy does not stop preparation.
    if (!QFileInfo::exists(questions) && QFile::copy(ShippedFiles::path(QStringLiteral("Help/dotazy.html")), questions))
        QFile::setPermissions(questions, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Report layouts the practice has not adapted come from the shipped ones.
    ReportLibrary::installDefaults(ReportLibrary::shippedFolder(), ReportLibrary::folderIn(absolute));
    return programDir;
}

Result<ProgramDir> ProgramDir::resolve(const QString& explicitDir, const QString& executableDir)
{
    QString chosen = explicitDir;
    // An empty --dir falls back to VELMORA_DIR.
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("VELMORA_DIR");
    if (!chosen.isEmpty()) {
        // A named folder must already exist; prepare only creates what lies below it.
        if (!QFileInfo(chosen).isDir())
            return Result<ProgramDir>::failure(QStringLiteral("Složka programu %1 neexistuje.").arg(chosen));
        return prepare(chosen);
    }
    // Velmora.INI beside the program file marks a portable install.
    if (!executableDir.isEmpty() && QFileInfo::exists(QDir(executableDir).filePath(QStringLiteral("Velmora.INI"))))
        return prepare(executableDir);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // For example ~/.local/share/Velmora on Linux, created by prepare.
    return prepare(QDir(dataHome).filePath(QStringLiteral("Velmora")));
}

} // namespace velmora
