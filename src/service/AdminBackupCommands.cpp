/*
 * Runs the backup and restore commands of velmora-admin, each returning 0 on success or what the
 * context's fail returns. Backup opens the database and writes a copy to the named file, or to a
 * time-stamped file in the archive folder. Restore needs both login parameter sets and puts the
 * backup back over the database. Then it opens the database again and upgrades its data version,
 * since the restored data may be older.
 */
#include "app/Backup.h"
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace velmora::AdminBackupCommands {

int backup(AdminContext& c, const QStringList& arguments)
{
    // With no argument, the file name is built from the archive folder, the database name and the
    // current time. A given name is made absolute against the current directory.
    const QString file = arguments.isEmpty() ? Backup::defaultFilePath(c.programDir().archiveDir(), c.databaseName(),
                                                                       QDateTime::currentDateTime())
                                             : QFileInfo(arguments.first()).absoluteFilePath();
    Database db;
    if (!c.open(db))
        return 1;
    if (Status s = Backup::backup(db, file); !s)
        return c.fail(QStringLiteral("Archivace dat NEbyla provedena!\n") + s.message());
    c.out() << QStringLiteral("Archivace dat byla provedena.") << Qt::endl << QDir::toNativeSeparators(file) << Qt::endl;
    return 0;
}

int restore(AdminContext& c, const QStringList& arguments)
{
    // Both the own and the administration login parameters must be read before the backup file is
    // looked at at all.
    const auto own = c.params(LoginKind::Own);
    if (!own)
        return c.fail(own.message());
    const auto admin = c.params(LoginKind::Administration);
    if (!admin)
        return c.fail(admin.message());
    const QString archive = c.programDir().archiveDir();
    // A bare name not found here is looked for in the archive folder, where backups are kept.
    QString file = arguments.first();
    if (!QFileInfo::exists(file) && QFileInfo(file).isRelative())
        file = QDir(archive).filePath(file);
    file = QFileInfo(file).absoluteFilePath();
    // The empty template is made on demand, only when it is the file asked for and it is not there
    // yet.
    if (file == Backup::emptyTemplatePath(archive) && !QFileInfo::exists(file)) {
        const auto made = Backup::ensureEmptyTemplate(*own, *admin, archive);
        if (!made)
            return c.fail(QStringLiteral(" Obnova databáse %1 se nezdařila !\n%2").arg(c.databaseName(), made.message()));
    }
    if (Status s = Backup::restore(*own, *admin, file); !s)
        return c.fail(QStringLiteral(" Obnova databáse %1 se nezdařila !\n%2").arg(c.databaseName(), s.message()));
    c.out() << QStringLiteral("Obnova dat byla provedena.") << Qt::endl;
    // An older backup comes back at its own data version.
    Database db;
    if (!c.open(db))
        return 1;
    if (!DataUpgrade(db, c.print()).upgrade())
        return c.fail(QStringLiteral("Chybná verze datového souboru.\n     Databázi nelze použít!"));
    return 0;
}

} // namespace velmora::AdminBackupCommands
