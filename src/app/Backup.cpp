#include "app/Backup.h"

#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Installation.h"
#include "data/PrivateFiles.h"
#include "data/Schema.h"
#include "data/SchemaBuilder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace velmora::Backup {

namespace {

const QStringList kSqliteCompanions = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

Status notABackup(const QString& file, const QString& detail = {})
{
    QString text = QStringLiteral("Soubor %1 není zálohou databáze programu Velmora.").arg(nativePath(file));
    if (!detail.trimmed().isEmpty())
        text += QLatin1Char('\n') + detail.trimmed();
    return Status::failure(text);
}

Status othersConnected(const QString& database)
{
    return Status::failure(
        QStringLiteral("Obnova databáze %1 se nezdařila: k databázi jsou připojeni další uživatelé.").arg(database));
}

// The wait for other workstations has run out (a lock held too long, a busy SQLite file).
Status heldByOthers()
{
    return Status::failure(Database::busyMessage());
}

bool cancelled(const Control& control)
{
    return control.cancel && control.cancel->load();
}

Status stopped()
{
    return Status::failure(QStringLiteral("Přerušeno uživatelem."));
}

// Database names reach pg_dump and pg_restore as connection values, where "=" or spaces would change
// their meaning; the settings never produce such names, and nothing else is accepted here.
Status checkName(const QString& database)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    if (!allowed.match(database).hasMatch())
        return Status::failure(QStringLiteral("Neplatné jméno databáze \"%1\".").arg(database));
    return {};
}

// Ten hexadecimal digits: the part of a scratch name that keeps it apart from every other.
QString randomTag()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 10, 16,
                                    QLatin1Char('0'));
}

// The lock that a scratch file holds while its operation runs, so that a sweep for leftovers passes it
// by. A lock whose process has died is stale at once, whatever its age.
std::unique_ptr<QLockFile> scratchLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

// A file reserved next to its final place and removed again unless it was moved there.
class ScratchFile
{
public:
    ScratchFile() = default;
    ~ScratchFile()
    {
        if (m_path.isEmpty())
            return;
        QFile::remove(m_path);
        for (const QString& suffix : kSqliteCompanions)
            QFile::remove(m_path + suffix);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // The name is `prefix`, a unique tag and `suffix`. The file is created empty and readable by its
    // owner only: it will hold patients' data.
    Status reserve(const QString& dir, const QString& prefix, const QString& suffix = {})
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QString path = QDir(dir).filePath(prefix + randomTag() + suffix);
            auto lock = scratchLock(path);
            if (!lock->tryLock(0)) {
                if (lock->error() == QLockFile::LockFailedError)
                    continue;
                break;
            }
            if (QFileInfo::exists(path))
                continue;
            if (Status s = PrivateFiles::createFile(path); !s)
                return s;
            m_path = path;
            m_lock = std::move(lock);
            return {};
        }
        return Status::failure(QStringLiteral("Do složky %1 nelze zapisovat.").arg(nativePath(dir)));
    }
    const QString& path() const { return m_path; }
    // Moves the file over `target` in one step; an existing target is replaced.
    Status moveOver(const QString& target)
    {
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(m_path.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (error)
            return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2")
                                       .arg(nativePath(target), QString::fromLocal8Bit(error.message())));
        m_path.clear();
        return {};
    }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock; // released after the file is gone
};

// ---- SQLite -------------------------------------------------------------------------------------------

class RawSqlite
{
public:
    ~RawSqlite() { close(); }
    int open(const QString& file, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_extended_result_codes(m_db, 1);
        return rc;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    sqlite3* handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }
    // Runs one statement; `first` receives the first column of its first row.
    int run(const char* sql, QString* first = nullptr)
    {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW && first)
            *first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    sqlite3* m_db = nullptr;
};

bool isBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// A page-by-page copy through the online backup API. The source stays in one read transaction from the
// first step to the last, so the copy is one consistent state even while other connections write. The
// copy leaves WAL mode, so the file alone is the database.
Status copySqlite(const QString& source, const QString& target, const Control& control)
{
    RawSqlite from;
    if (from.open(source, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return Status::failure(
            QStringLiteral("Databázi %1 nelze otevřít: %2").arg(nativePath(source), from.error()));
    sqlite3_busy_timeout(from.handle(), 10000);
    RawSqlite to;
    if (to.open(target, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(target), to.error()));
    auto failed = [&source](int rc) {
        if (isBusy(rc))
            return heldByOthers();
        return Status::failure(QStringLiteral("Archivace databáze %1 se nezdařila: %2")
                                   .arg(nativePath(source), QString::fromUtf8(sqlite3_errstr(rc))));
    };
    int rc = from.run("begin");
    if (rc == SQLITE_OK)
        rc = from.run("select count(*) from sqlite_master");
    if (rc != SQLITE_OK)
        return failed(rc);

    sqlite3_backup* copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!copy)
        return Status::failure(QStringLiteral("Archivace databáze %1 se nezdařila: %2")
                                   .arg(nativePath(source), to.error()));
    constexpr int kPagesPerStep = 1024;
    const QDeadlineTimer deadline{std::chrono::seconds(kToolTimeoutSeconds)};
    bool interrupted = false;
    while (!(interrupted = cancelled(control))) {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
        if (rc == SQLITE_DONE || (rc != SQLITE_OK && !isBusy(rc)) || deadline.hasExpired())
            break;
        if (rc != SQLITE_OK)
            QThread::msleep(100);
    }
    sqlite3_backup_finish(copy);
    from.run("commit");
    if (interrupted)
        return stopped();
    if (rc != SQLITE_DONE)
        return failed(rc);
    QString mode;
    if (to.run("pragma journal_mode=delete", &mode) != SQLITE_OK)
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(target), to.error()));
    return {};
}

Status copyFile(const QString& from, const QString& to, const Control& control)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(nativePath(from), in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(to), out.errorString()));
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (cancelled(control))
            return stopped();
        if (out.write(chunk) != chunk.size())
            return Status::failure(
                QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(to), out.errorString()));
    }
    if (in.error() != QFileDevice::NoError)
        return Status::failure(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(nativePath(from), in.errorString()));
    if (!out.flush())
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(to), out.errorString()));
    return {};
}

// A written SQLite backup is checked as what it must be: a database file whose schema can be read.
Status checkSqliteBackup(const QString& file)
{
    RawSqlite written;
    if (written.open(file, SQLITE_OPEN_READONLY) != SQLITE_OK ||
        written.run("select count(*) from sqlite_master") != SQLITE_OK)
        return Status::failure(QStringLiteral("Zapsaná záloha %1 není úplná.").arg(nativePath(file)));
    return {};
}

// Scratch files in `dir` named by `pattern` (journals and lock aside) that no running operation holds:
// what an operation killed half-way left behind. `what` names the operation in the message.
void removeScratchFiles(const QDir& dir, const QString& pattern, const char* what, const MessageFn& messages)
{
    const QRegularExpression scratch(QStringLiteral("^(%1)(-wal|-shm|-journal|\\.lock)?$").arg(pattern));
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto match = scratch.match(name);
        if (match.hasMatch() && !names.contains(match.captured(1)))
            names << match.captured(1);
    }
    for (const QString& name : std::as_const(names)) {
        const QString path = dir.filePath(name);
        auto lock = scratchLock(path);
        if (!lock->tryLock(0))
            continue; // still running
        const bool copy = QFileInfo::exists(path);
        QStringList kept;
        for (const QString& suffix : QStringList{QString()} + kSqliteCompanions)
            if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix))
                kept << nativePath(path + suffix);
        if (!kept.isEmpty())
            tell(messages,
                 QStringLiteral("Zbytek nedokončené %1 %2 nelze odstranit.")
                     .arg(QString::fromUtf8(what), kept.join(QStringLiteral(", "))),
                 MessageKind::Warning);
        else if (copy)
            tell(messages, QStringLiteral("Odstraněn zbytek nedokončené %1: %2.")
                               .arg(QString::fromUtf8(what), nativePath(path)));
    }
}

// A restore copies the backup to "<database>_obnova_<tag>.db" in the data folder (earlier versions of the
// program used six letters and digits as the tag).
void removeSqliteLeftovers(const ConnectionParams& own, const MessageFn& messages)
{
    removeScratchFiles(
        QDir(own.dataDir),
        QStringLiteral("%1_obnova_[A-Za-z0-9]{6,16}\\.db").arg(QRegularExpression::escape(own.database)),
        "obnovy dat", messages);
}

// A backup is written to "<file>.neuplna_<tag>" beside its target.
QString backupScratchPrefix(const QString& target)
{
    return target + QStringLiteral(".neuplna_");
}

void removeBackupLeftovers(const QString& folder, const MessageFn& messages)
{
    removeScratchFiles(QDir(folder), QStringLiteral(".+\\.neuplna_[0-9a-f]{10}"), "archivace dat", messages);
}

// A restored database must carry this program's data version, and not one newer than the program knows.
Status checkProgramDatabase(Database& db, const QString& file)
{
    const auto version = DataUpgrade(db, {}).storedVersion();
    if (!version)
        return notABackup(file);
    if (*version > Schema::kCurrentVersion)
        return Status::failure(QStringLiteral("Záloha %1 pochází z vyšší verze programu (verze dat %2).")
                                   .arg(nativePath(file))
                                   .arg(*version));
    return {};
}

Status restoreSqlite(const ConnectionParams& own, const QString& file, const Control& control)
{
    const QString target = own.sqliteFile();
    if (!QFileInfo(own.dataDir).isDir())
        return Status::failure(QStringLiteral("Složka %1 neexistuje.").arg(nativePath(own.dataDir)));
    removeSqliteLeftovers(own, control.messages);

    ScratchFile fresh;
    if (Status s =
            fresh.reserve(own.dataDir, own.database + QStringLiteral("_obnova_"), QStringLiteral(".db"));
        !s)
        return s;
    if (Status s = copyFile(file, fresh.path(), control); !s)
        return s;

    {
        ConnectionParams copy = own;
        copy.dataDir = QFileInfo(fresh.path()).absolutePath();
        copy.database = QFileInfo(fresh.path()).completeBaseName();
        Database check;
        if (Status s = check.open(copy); !s)
            return notABackup(file, s.message());
        if (Status s = checkProgramDatabase(check, file); !s)
            return s;
        const auto verdict = check.scalar(QStringLiteral("pragma quick_check"));
        if (!verdict || verdict->toString() != QLatin1String("ok"))
            return Status::failure(QStringLiteral("Záloha %1 je poškozená.\n%2")
                                       .arg(nativePath(file), verdict ? verdict->toString() : verdict.message()));
        // Out of WAL mode: the single file must hold everything when it is moved into place.
        if (auto r = check.query(QStringLiteral("pragma journal_mode=delete")); !r)
            return r.status();
    }
    if (cancelled(control))
        return stopped();

    // The old file is taken exclusively before it is replaced: leaving WAL mode succeeds only when no
    // other connection has the database open, and the exclusive lock keeps newcomers out until the new
    // file is in place.
    RawSqlite old;
    if (QFileInfo::exists(target)) {
        if (old.open(target, SQLITE_OPEN_READWRITE) != SQLITE_OK)
            return Status::failure(
                QStringLiteral("Databázi %1 nelze otevřít: %2").arg(nativePath(target), old.error()));
        sqlite3_busy_timeout(old.handle(), 2000);
        QString mode;
        int rc = old.run("pragma journal_mode=delete", &mode);
        if (isBusy(rc) || (rc == SQLITE_OK && mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0))
            return othersConnected(own.database);
        if (rc == SQLITE_OK) {
            rc = old.run("pragma locking_mode=exclusive");
            if (rc == SQLITE_OK)
                rc = old.run("begin exclusive");
            if (isBusy(rc))
                return othersConnected(own.database);
        }
        // Any other failure means the old file is damaged; a restore is exactly what it needs.
    }
    // Journals of the old file would be applied to the new one.
    for (const QString& suffix : kSqliteCompanions)
        if (QFileInfo::exists(target + suffix) && !QFile::remove(target + suffix))
            return Status::failure(
                QStringLiteral("Soubor %1 nelze odstranit.").arg(nativePath(target + suffix)));
    return fresh.moveOver(target);
}

// ---- PostgreSQL ---------------------------------------------------------------------------------------

QString findTool(const QString& name)
{
    const QString packaged = QStringLiteral("/usr/lib/postgresql/15/bin/") + name;
    if (QFileInfo(packaged).isExecutable())
        return packaged;
    return QStandardPaths::findExecutable(name);
}

QString summarise(const QByteArray& output)
{
    QStringList lines;
    for (QString line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() > 300)
            line = line.left(300) + QStringLiteral("…");
        lines << line;
        if (lines.size() == 4)
            break;
    }
    return lines.join(QLatin1Char('\n'));
}

// Runs a PostgreSQL client tool. The password travels in a password file of this run, readable by its
// owner only and removed afterwards: never in the arguments, nor in the tool's environment, where any
// process it starts and any dump of it would carry it.
Status runTool(const QString& name, const QStringList& arguments, const QString& password,
               const Control& control)
{
    const QString program = findTool(name);
    if (program.isEmpty())
        return Status::failure(
            QStringLiteral("Program %1 nebyl nalezen (balíček postgresql-client-15).").arg(name));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PGPASSWORD"));
    environment.remove(QStringLiteral("PGPASSFILE"));
    QTemporaryFile passwordFile(QDir::temp().filePath(QStringLiteral("velmora-pgpass-XXXXXX")));
    if (!password.isEmpty()) {
        if (!passwordFile.open())
            return Status::failure(QStringLiteral("Nelze vytvořit dočasný soubor pro přihlášení k serveru."));
        QString escaped = password;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
        passwordFile.write((QStringLiteral("*:*:*:*:") + escaped + QLatin1Char('\n')).toUtf8());
        passwordFile.flush();
        environment.insert(QStringLiteral("PGPASSFILE"), passwordFile.fileName());
    }
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return Status::failure(QStringLiteral("Program %1 nelze spustit: %2").arg(program, process.errorString()));
    const QDeadlineTimer deadline{std::chrono::seconds(kToolTimeoutSeconds)};
    while (!process.waitForFinished(200) && process.state() != QProcess::NotRunning) {
        const bool interrupted = cancelled(control);
        if (!interrupted && !deadline.hasExpired())
            continue;
        process.kill();
        process.waitForFinished(5000);
        if (interrupted)
            return stopped();
        return Status::failure(
            QStringLiteral("Program %1 nedoběhl do %2 minut a byl ukončen.").arg(name).arg(kToolTimeoutSeconds / 60));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QByteArray errors = process.readAllStandardError();
        // pg_dump gave up waiting for a table lock that another session holds.
        if (errors.contains("lock timeout"))
            return heldByOthers();
        const QString detail = summarise(errors);
        return Status::failure(QStringLiteral("Program %1 skončil chybou (%2).%3")
                                   .arg(name)
                                   .arg(process.exitCode())
                                   .arg(detail.isEmpty() ? QString() : QLatin1Char('\n') + detail));
    }
    return {};
}

QStringList connectionArguments(const ConnectionParams& params)
{
    QStringList arguments;
    if (!params.host.isEmpty())
        arguments << QStringLiteral("--host=") + params.host;
    arguments << QStringLiteral("--port=") + QString::number(params.port);
    if (!params.user.isEmpty())
        arguments << QStringLiteral("--username=") + params.user;
    arguments << QStringLiteral("--no-password");
    return arguments;
}

Status dumpPostgres(const ConnectionParams& params, const QString& target, const Control& control)
{
    if (Status s = checkName(params.database); !s)
        return s;
    QStringList arguments = connectionArguments(params);
    arguments << QStringLiteral("--format=custom") << QStringLiteral("--file=") + target
              << QStringLiteral("--lock-wait-timeout=%1s").arg(Database::kCommandTimeoutSeconds)
              << QStringLiteral("--dbname=") + params.database;
    if (Status s = runTool(QStringLiteral("pg_dump"), arguments, params.password, control); !s)
        return cancelled(control) ? s
                                  : Status::failure(QStringLiteral("Archivace databáze %1 se nezdařila.\n%2")
                                                        .arg(params.database, s.message()));
    return {};
}

bool startsWithDumpSignature(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && in.read(5) == "PGDMP";
}

// A written archive is checked as what it must be: pg_restore reads its table of contents.
Status checkDump(const QString& file)
{
    const QStringList arguments{QStringLiteral("--list"), QStringLiteral("--file=") + QProcess::nullDevice(),
                                QStringLiteral("--"), file};
    if (!startsWithDumpSignature(file) || !runTool(QStringLiteral("pg_restore"), arguments, QString(), {}))
        return Status::failure(QStringLiteral("Zapsaná záloha %1 není úplná.").arg(nativePath(file)));
    return {};
}

// Sessions of others on `database`. A connection closed a moment ago may still be leaving, so a few
// seconds pass before anyone counts as connected.
Result<int> otherSessions(Database& server, const QString& database)
{
    const QDeadlineTimer grace{std::chrono::seconds(3)};
    while (true) {
        auto count = server.scalar(
            QStringLiteral("select count(*) from pg_stat_activity where datname=:database and pid<>pg_backend_pid()"),
            {{QStringLiteral(":database"), database}});
        if (!count)
            return count.status();
        if (count->toInt() == 0 || grace.hasExpired())
            return count->toInt();
        QThread::msleep(100);
    }
}

Result<bool> databaseExists(Database& server, const QString& database)
{
    auto found = server.scalar(QStringLiteral("select 1 from pg_database where datname=:database"),
                               {{QStringLiteral(":database"), database}});
    if (!found)
        return found.status();
    return !found->isNull();
}

Status connectServer(Database& server, ConnectionParams login)
{
    login.database = QStringLiteral("master");
    if (Status s = server.open(login); !s)
        return Status::failure(QStringLiteral(" Připojení k SQL serveru se nezdařilo !\n") + s.message());
    return {};
}

// Databases made for the length of one operation are named "<database>_<kind>_<tag>": "obn" the restored
// copy, "old" the replaced database until it is dropped, "nul" the empty template being built. The
// session that made them holds an advisory lock on the tag until it ends.
constexpr int kScratchLockClass = 0x564d; // "VM"

QString scratchPrefix(const QString& database)
{
    return database.left(40) + QLatin1Char('_');
}

QString scratchName(const QString& database, const char* kind, const QString& tag)
{
    return scratchPrefix(database) + QLatin1String(kind) + QLatin1Char('_') + tag;
}

SqlParams tagLock(const QString& tag)
{
    return {{QStringLiteral(":class"), kScratchLockClass}, {QStringLiteral(":tag"), tag}};
}

Status holdTag(Database& server, const QString& tag)
{
    return server
        .scalar(QStringLiteral("select pg_advisory_lock(cast(:class as integer), hashtext(:tag))"),
                tagLock(tag))
        .status();
}

void removeServerLeftovers(Database& server, const QString& database, const MessageFn& messages)
{
    const QRegularExpression pattern(QStringLiteral("^%1(obn|old|nul)_([0-9a-f]{1,16})$")
                                         .arg(QRegularExpression::escape(scratchPrefix(database))));
    auto names =
        server.query(QStringLiteral("select datname from pg_database where left(datname, length(:p))=:p"),
                     {{QStringLiteral(":p"), scratchPrefix(database)}});
    QStringList leftovers;
    while (names && names->next())
        leftovers << names->value(0).toString();
    for (const QString& name : std::as_const(leftovers)) {
        const auto match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString tag = match.captured(2);
        auto free = server.scalar(
            QStringLiteral("select pg_try_advisory_lock(cast(:class as integer), hashtext(:tag))"),
            tagLock(tag));
        if (!free || !free->toBool())
            continue; // an operation still running
        // Without force: a pg_restore that outlived its program is still filling it; a later sweep takes it.
        const Status dropped =
            Installation::dropDatabase(server, name, Installation::Drop::IfUnused);
        server.scalar(QStringLiteral("select pg_advisory_unlock(cast(:class as integer), hashtext(:tag))"),
                      tagLock(tag));
        if (dropped)
            tell(messages, QStringLiteral("Odstraněn zbytek nedokončené obnovy dat: databáze %1.").arg(name));
        else
            tell(messages,
                 QStringLiteral("Zbytek nedokončené obnovy dat, databázi %1, nelze odstranit.").arg(name),
                 MessageKind::Warning);
    }
}

// A database made for the length of one operation and dropped again unless kept.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(Database& server) : m_server(server) {}
    ~ScratchDatabase()
    {
        if (!m_name.isEmpty())
            Installation::dropDatabase(m_server, m_name);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    Status create(const QString& name, const QString& owner)
    {
        if (Status s = Installation::createDatabase(m_server, name, owner); !s)
            return s;
        m_name = name;
        return {};
    }
    const QString& name() const { return m_name; }
    void keep() { m_name.clear(); }

private:
    Database& m_server;
    QString m_name;
};

Status restorePostgres(const ConnectionParams& own, const ConnectionParams& admin, const QString& file,
                       const Control& control)
{
    if (Status s = checkName(own.database); !s)
        return s;
    if (!startsWithDumpSignature(file))
        return notABackup(file);
    Database server;
    if (Status s = connectServer(server, admin); !s)
        return s;
    removeServerLeftovers(server, own.database, control.messages);

    const QString tag = randomTag();
    if (Status s = holdTag(server, tag); !s)
        return s;
    ScratchDatabase fresh(server);
    if (Status s = fresh.create(scratchName(own.database, "obn", tag), own.user); !s)
        return s;

    // The own login, which owns the new database, fills it: whatever the archive holds runs with no more
    // rights than the program has anyway, and every object belongs to that login.
    ConnectionParams into = own;
    into.database = fresh.name();
    QStringList arguments = connectionArguments(into);
    arguments << QStringLiteral("--dbname=") + fresh.name() << QStringLiteral("--no-owner")
              << QStringLiteral("--no-privileges") << QStringLiteral("--single-transaction")
              << QStringLiteral("--exit-on-error") << QStringLiteral("--") << file;
    if (Status s = runTool(QStringLiteral("pg_restore"), arguments, own.password, control); !s)
        return cancelled(control) ? s : notABackup(file, s.message());
    {
        Database check;
        if (Status s = check.open(into); !s)
            return s;
        if (Status s = checkProgramDatabase(check, file); !s)
            return s;
    }
    if (cancelled(control))
        return stopped();
    if (auto waiting = otherSessions(server, fresh.name()); !waiting || *waiting > 0)
        return waiting ? Status::failure(QStringLiteral("Databázi %1 nelze převzít.").arg(fresh.name()))
                       : waiting.status();

    auto exists = databaseExists(server, own.database);
    if (!exists)
        return exists.status();
    if (*exists) {
        auto others = otherSessions(server, own.database);
        if (!others)
            return others.status();
        if (*others > 0)
            return othersConnected(own.database);
    }

    const QString old = scratchName(own.database, "old", tag);
    {
        Transaction swap(server);
        Status s = swap.status();
        if (s && *exists)
            s = Installation::renameDatabase(server, own.database, old);
        if (s)
            s = Installation::renameDatabase(server, fresh.name(), own.database);
        if (s)
            s = swap.commit();
        if (!s) {
            // Someone connected between the check and the rename.
            if (server.lastError().nativeErrorCode() == QLatin1String("55006")) // object in use
                return othersConnected(own.database);
            return s;
        }
    }
    fresh.keep();
    if (*exists)
        Installation::dropDatabase(server, old); // one left behind is removed by a later sweep; the swap has succeeded
    return {};
}

// Writes the backup of the database `params` names into `scratch`, reserved beside `file`, and checks it.
Status writeChecked(const ConnectionParams& params, const QString& file, ScratchFile& scratch,
                    const Control& control)
{
    const QFileInfo info(file);
    if (!info.dir().exists())
        return Status::failure(QStringLiteral("Složka %1 neexistuje.").arg(nativePath(info.absolutePath())));
    if (info.isDir())
        return Status::failure(QStringLiteral("%1 je složka, ne soubor.").arg(nativePath(file)));
    removeBackupLeftovers(info.absolutePath(), control.messages);
    if (Status s = scratch.reserve(info.absolutePath(), backupScratchPrefix(info.fileName())); !s)
        return s;
    if (params.engine == Engine::SQLite) {
        if (Status s = copySqlite(params.sqliteFile(), scratch.path(), control); !s)
            return s;
        return checkSqliteBackup(scratch.path());
    }
    if (Status s = dumpPostgres(params, scratch.path(), control); !s)
        return s;
    return checkDump(scratch.path());
}

} // namespace

QString defaultFileName(const QString& databaseName, const QDateTime& at)
{
    return databaseName + at.toString(QStringLiteral("_yyMMdd_HHmm")) + QStringLiteral(".bak");
}

QString defaultFilePath(const QString& archiveDir, const QString& databaseName, const QDateTime& at)
{
    return QDir(archiveDir).filePath(defaultFileName(databaseName, at));
}

Status writeBackupFile(const ConnectionParams& params, const QString& file, const Control& control)
{
    ScratchFile scratch;
    if (Status s = writeChecked(params, file, scratch, control); !s)
        return s;
    return scratch.moveOver(QFileInfo(file).absoluteFilePath());
}

Status backup(Database& db, const QString& file, const QDate& today, const Control& control)
{
    if (!db.isOpen())
        return Status::failure(QStringLiteral("Databáze není připojena."));
    // A database that is not this program's is refused before anything is written.
    if (const auto version = DataUpgrade(db, {}).storedVersion(); !version)
        return version.status();
    ScratchFile scratch;
    if (Status s = writeChecked(db.params(), file, scratch, control); !s)
        return s;
    if (cancelled(control))
        return stopped();

    // The day is recorded and the file moved into place together: either both happen or neither.
    auto refused = [&db](const Status& s) {
        const SqlErrorKind kind = db.lastErrorKind();
        if (kind == SqlErrorKind::Busy || kind == SqlErrorKind::Timeout)
            return heldByOthers();
        return Status::failure(QStringLiteral("Datum archivace nelze zapsat.\n") + s.message());
    };
    Transaction tx(db);
    if (!tx.status())
        return refused(tx.status());
    auto stored = db.exec(QStringLiteral("update Param set Archiv=:day where %1=(select min(%1) from Param)")
                              .arg(DataUpgrade::facilityOrder(db)),
                          {{QStringLiteral(":day"), today}});
    if (!stored)
        return refused(stored.status());
    if (Status s = scratch.moveOver(QFileInfo(file).absoluteFilePath()); !s)
        return s;
    if (Status s = tx.commit(); !s)
        return refused(s);
    return {};
}

Status restore(const ConnectionParams& own, const ConnectionParams& admin, const QString& file,
               const Control& control)
{
    if (!QFileInfo(file).isFile())
        return Status::failure(QStringLiteral("Soubor nelze nalézt.\n%1").arg(nativePath(file)));
    return own.engine == Engine::SQLite ? restoreSqlite(own, file, control)
                                        : restorePostgres(own, admin, file, control);
}

void removeLeftovers(const ConnectionParams& own, const MessageFn& messages)
{
    if (own.engine == Engine::SQLite) {
        removeSqliteLeftovers(own, messages);
        return;
    }
    // The own login owns every database a restore leaves behind, so it may drop them.
    Database server;
    if (connectServer(server, own))
        removeServerLeftovers(server, own.database, messages);
}

QString emptyTemplatePath(const QString& archiveDir)
{
    return QDir(archiveDir).filePath(QStringLiteral("Nulova.bak"));
}

bool isEmptyTemplate(const QString& file)
{
    return QFileInfo(file).fileName().contains(QLatin1String("Nulova"), Qt::CaseInsensitive);
}

Result<QString> ensureEmptyTemplate(const ConnectionParams& own, const ConnectionParams& admin,
                                    const QString& archiveDir, const Control& control)
{
    const QString path = emptyTemplatePath(archiveDir);
    if (QFileInfo::exists(path))
        return path;
    if (Status s = PrivateFiles::makeFolder(archiveDir); !s)
        return s;

    if (own.engine == Engine::SQLite) {
        QTemporaryDir work;
        if (!work.isValid())
            return Result<QString>::failure(QStringLiteral("Nelze vytvořit dočasnou složku."));
        ConnectionParams empty = own;
        empty.dataDir = work.path();
        empty.database = QStringLiteral("Nulova");
        {
            Database db;
            Status s = db.open(empty, true);
            if (s)
                s = SchemaBuilder::create(db, Schema::kCurrentVersion, true);
            if (!s)
                return s;
        }
        if (Status s = writeBackupFile(empty, path, control); !s)
            return s;
        return path;
    }

    Database server;
    if (Status s = connectServer(server, admin); !s)
        return s;
    const QString tag = randomTag();
    if (Status s = holdTag(server, tag); !s)
        return s;
    ScratchDatabase scratch(server);
    if (Status s = scratch.create(scratchName(own.database, "nul", tag), own.user); !s)
        return s;
    ConnectionParams empty = own;
    empty.database = scratch.name();
    {
        // Built through the own login, so that every table belongs to it.
        Database db;
        Status s = db.open(empty);
        if (s)
            s = SchemaBuilder::create(db, Schema::kCurrentVersion, true);
        if (!s)
            return s;
    }
    if (Status s = writeBackupFile(empty, path, control); !s)
        return s;
    return path;
}

} // namespace velmora::Backup
