#pragma once

#include "data/ConnectionParams.h"
#include "data/Result.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velmora {

class Database;

// Backup files of the program database and the restore from them. A backup is the engine's own format:
// a complete SQLite database file, or a pg_dump archive in custom format. A restore is built beside the
// current database and swapped in only when it is complete and proven to be this program's, so a restore
// that fails leaves the current data as they were.
namespace Backup {

// Generous limit for pg_dump and pg_restore; large databases take minutes.
constexpr int kToolTimeoutSeconds = 600;

// "Velmora_250317_0845.bak": the database name, the date as YYMMDD and the time as hhmm.
QString defaultFileName(const QString& databaseName, const QDateTime& at);
QString defaultFilePath(const QString& archiveDir, const QString& databaseName, const QDateTime& at);

// Backs up the database that `db` is connected to into `file` (replacing it), then records `today` in
// Param.Archiv of the first facility. A failure leaves Param.Archiv and any existing file unchanged.
Status backup(Database& db, const QString& file, const QDate& today = QDate::currentDate());
// The file only, of the database that `params` names; nothing is recorded.
Status writeBackupFile(const ConnectionParams& params, const QString& file);

// Replaces the program database named by `own` with the contents of `file`. The caller closes its own
// connection first and reconnects (and upgrades the data version) afterwards. The database ends owned by
// the own login. `admin` creates, renames and drops databases on PostgreSQL; SQLite ignores it.
Status restore(const ConnectionParams& own, const ConnectionParams& admin, const QString& file);

// The empty template of the current data version, "Nulova.bak" in the archive folder.
QString emptyTemplatePath(const QString& archiveDir);
// A restore file whose name contains "Nulova" is the empty template.
bool isEmptyTemplate(const QString& file);
// Makes the empty template when it is missing and returns its path; an existing one is kept.
Result<QString> ensureEmptyTemplate(const ConnectionParams& own, const ConnectionParams& admin,
                                    const QString& archiveDir);

} // namespace Backup
} // namespace velmora
