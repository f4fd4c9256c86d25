#include "app/ShippedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {

const QString kCompiledIn = QStringLiteral(":/velmora");

} // namespace

QString ShippedFiles::folder()
{
    // Without an application object there is no program file to start from.
    return folderFor(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QString ShippedFiles::folderFor(const QString& executableDir)
{
    if (executableDir.isEmpty())
        return kCompiledIn;
    // VELMORA_SHARE_FROM_BIN: the install's share folder relative to its program folder ("../share/velmora").
    const QString installed =
        QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral(VELMORA_SHARE_FROM_BIN)));
    return QFileInfo::exists(QDir(installed).filePath(QStringLiteral("Velmora.INI"))) ? installed : kCompiledIn;
}

QString ShippedFiles::path(const QString& name)
{
    return folder() + QLatin1Char('/') + name;
}

} // namespace velmora
