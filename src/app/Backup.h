#pragma once

#include "data/ConnectionParams.h"
#include "data/Messages.h"
#include "data/Result.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <atomic>

namespace velmora {

class Database;

// Backup files of the program database and the restore from them. A backup is the engine's own format:
// a complete SQLite database file, or a pg_dump archive in custom format. Both are built beside their
// target under a name of their own and moved into place only when complete and proven to be this
// program's, so a backup or restore that fails leaves the old file or the current data as they were.
namespace Backup {

// Generous limit for pg_dump and pg_restore; large databases take minutes.
constexpr int kToolTimeoutSeconds = 600;

// How a caller follows a backup or restore that may run on a worker thread.
struct Control
{
    // Set from any thread to stop the work; it stops only where stopping leaves everything as it was,
    // and once the old data are being replaced it goes on to the end.
    const std::atomic_bool* cancel = nullptr;
    // Notes along the way (the removed leftovers of an interrupted restore), called on the working thread.
    MessageFn messages;
};

// "Velmora_250317_0845.bak": the database name, the date as YYMMDD and the time as hhmm.
QString defaultFileName(const QString& databaseName, const QDateTime& at);
QString defaultFilePath(const QString& archiveDir, const QString& databaseName, const QDateTime& at);

// Backs up the database that `db` is connected to into `file` (replacing it) and records `today` in
// Param.Archiv of the first facility. A failure leaves Param.Archiv and any existing file unchanged.
Status backup(Database& db, const QString& file, const QDate& today = QDate::currentDate(),
              const Control& control = {});
// The file only, of the database that `params` names; nothing is recorded.
Status writeBackupFile(const ConnectionParams& params, const QString& file, const Control& control = {});

// Replaces the program database named by `own` with the contents of `file`. The caller closes its own
// connection first and reconnects (and upgrades the data version) afterwards. The database ends owned by
// the own login, which also runs pg_restore. `admin` creates, renames and drops databases on PostgreSQL;
// SQLite ignores it. Leftovers of an interrupted earlier restore are removed first.
Status restore(const ConnectionParams& own, const ConnectionParams& admin, const QString& file,
               const Control& control = {});
// Removes the copies of the data that an interrupted restore of the database `own` left behind (files in
// the data folder, databases on the server, under names only a restore makes) unless a restore still
// running holds them, and tells each one through `messages`.
void removeLeftovers(const ConnectionParams& own, const MessageFn& messages);

// The empty template of the current data version, "Nulova.bak" in the archive folder.
QString emptyTemplatePath(const QString& archiveDir);
// A restore file whose name contains "Nulova" is the empty template.
bool isEmptyTemplate(const QString& file);
// Makes the empty template when it is missing and returns its path; an existing one is kept.
Result<QString> ensureEmptyTemplate(const ConnectionParams& own, const ConnectionParams& admin,
                                    const QString& archiveDir, const Control& control = {});

} // namespace Backup
} // namespace velmora
