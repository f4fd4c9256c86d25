#include "app/Backup.h"

#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaBuilder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <filesystem>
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

// Database names reach pg_dump and pg_restore as connection values, where "=" or spaces would change
// their meaning; the settings never produce such names, and nothing else is accepted here.
Status checkName(const QString& database)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    if (!allowed.match(database).hasMatch())
        return Status::failure(QStringLiteral("Neplatné jméno databáze \"%1\".").arg(database));
    return {};
}

QString randomTag()
{
    return QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 16);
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

    // `pattern` is a file name with "XXXXXX" where the unique part goes. The file is created empty and
    // readable by its owner only: backups hold patients' data.
    Status reserve(const QString& dir, const QString& pattern)
    {
        QTemporaryFile file(QDir(dir).filePath(pattern));
        file.setAutoRemove(false);
        if (!file.open())
            return Status::failure(QStringLiteral("Do složky %1 nelze zapisovat: %2")
                                       .arg(nativePath(dir), file.errorString()));
        m_path = file.fileName();
        file.close();
        return {};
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

// A page-by-page copy through the online backup API: one read transaction, so the copy is a consistent
// state even while other connections write. The copy leaves WAL mode, so the file alone is the database.
Status copySqlite(const QString& source, const QString& target)
{
    RawSqlite from;
    if (from.open(source, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return Status::failure(
            QStringLiteral("Databázi %1 nelze otevřít: %2").arg(nativePath(source), from.error()));
    sqlite3_busy_timeout(from.handle(), 10000);
    RawSqlite to;
    if (to.open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK)
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(target), to.error()));

    sqlite3_backup* copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!copy)
        return Status::failure(QStringLiteral("Archivace databáze %1 se nezdařila: %2")
                                   .arg(nativePath(source), to.error()));
    const QDeadlineTimer deadline{std::chrono::seconds(kToolTimeoutSeconds)};
    int rc;
    while (true) {
        rc = sqlite3_backup_step(copy, -1);
        if (rc == SQLITE_DONE || !isBusy(rc) || deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        return Status::failure(QStringLiteral("Archivace databáze %1 se nezdařila: %2")
                                   .arg(nativePath(source), QString::fromUtf8(sqlite3_errstr(rc))));
    QString mode;
    if (to.run("pragma journal_mode=delete", &mode) != SQLITE_OK)
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(target), to.error()));
    return {};
}

Status copyFile(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(nativePath(from), in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(nativePath(to), out.errorString()));
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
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

Status restoreSqlite(const ConnectionParams& own, const QString& file)
{
    const QString target = own.sqliteFile();
    if (!QFileInfo(own.dataDir).isDir())
        return Status::failure(QStringLiteral("Složka %1 neexistuje.").arg(nativePath(own.dataDir)));

    ScratchFile fresh;
    if (Status s = fresh.reserve(own.dataDir, own.database + QStringLiteral("_obnova_XXXXXX.db")); !s)
        return s;
    if (Status s = copyFile(file, fresh.path()); !s)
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
            return Status::failure(QStringLiteral("Soubor %1 nelze odstranit.").arg(nativePath(target + suffix)));
    if (QFileInfo::exists(target))
        QFile::setPermissions(fresh.path(), QFile::permissions(target));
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

// Runs a PostgreSQL client tool. The password travels in the environment, never in the arguments.
Status runTool(const QString& name, const QStringList& arguments, const QString& password)
{
    const QString program = findTool(name);
    if (program.isEmpty())
        return Status::failure(
            QStringLiteral("Program %1 nebyl nalezen (balíček postgresql-client-15).").arg(name));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return Status::failure(QStringLiteral("Program %1 nelze spustit: %2").arg(program, process.errorString()));
    if (!process.waitForFinished(kToolTimeoutSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        return Status::failure(
            QStringLiteral("Program %1 nedoběhl do %2 minut a byl ukončen.").arg(name).arg(kToolTimeoutSeconds / 60));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString detail = summarise(process.readAllStandardError());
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

Status dumpPostgres(const ConnectionParams& params, const QString& target)
{
    if (Status s = checkName(params.database); !s)
        return s;
    QStringList arguments = connectionArguments(params);
    arguments << QStringLiteral("--format=custom") << QStringLiteral("--file=") + target
              << QStringLiteral("--dbname=") + params.database;
    if (Status s = runTool(QStringLiteral("pg_dump"), arguments, params.password); !s)
        return Status::failure(QStringLiteral("Archivace databáze %1 se nezdařila.\n%2").arg(params.database, s.message()));
    return {};
}

// A statement that the server assembles from bound values with format(): database and role names cannot
// be bound in these statements, so the server quotes them.
Status execFormatted(Database& db, const QString& pattern, const SqlParams& params)
{
    auto statement = db.scalar(QStringLiteral("select format(%1)").arg(pattern), params);
    if (!statement)
        return statement.status();
    return db.exec(statement->toString()).status();
}

Status createDatabase(Database& server, const QString& database, const QString& owner)
{
    return execFormatted(server,
                         QStringLiteral("'create database %I owner %I encoding ''UTF8'' template template0', "
                                        "cast(:database as text), cast(:owner as text)"),
                         {{QStringLiteral(":database"), database}, {QStringLiteral(":owner"), owner}});
}

Status dropDatabase(Database& server, const QString& database)
{
    return execFormatted(server, QStringLiteral("'drop database if exists %I with (force)', cast(:database as text)"),
                         {{QStringLiteral(":database"), database}});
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

Status connectServer(Database& server, ConnectionParams admin)
{
    admin.database = QStringLiteral("master");
    if (Status s = server.open(admin); !s)
        return Status::failure(QStringLiteral(" Připojení k SQL serveru se nezdařilo !\n") + s.message());
    return {};
}

// A database made for the length of one operation and dropped again unless kept.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(Database& server) : m_server(server) {}
    ~ScratchDatabase()
    {
        if (!m_name.isEmpty())
            dropDatabase(m_server, m_name);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    Status create(const QString& name, const QString& owner)
    {
        if (Status s = createDatabase(m_server, name, owner); !s)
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

bool startsWithDumpSignature(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && in.read(5) == "PGDMP";
}

Status restorePostgres(const ConnectionParams& own, const ConnectionParams& admin, const QString& file)
{
    if (Status s = checkName(own.database); !s)
        return s;
    if (!startsWithDumpSignature(file))
        return notABackup(file);
    Database server;
    if (Status s = connectServer(server, admin); !s)
        return s;

    const QString tag = randomTag();
    ScratchDatabase fresh(server);
    if (Status s = fresh.create(own.database.left(40) + QStringLiteral("_obn_") + tag, own.user); !s)
        return s;

    // Every object is created by the own login, whoever owned it where the backup was made.
    ConnectionParams into = admin;
    into.database = fresh.name();
    QStringList arguments = connectionArguments(into);
    arguments << QStringLiteral("--dbname=") + fresh.name() << QStringLiteral("--no-owner")
              << QStringLiteral("--no-privileges") << QStringLiteral("--role=") + own.user
              << QStringLiteral("--single-transaction") << QStringLiteral("--exit-on-error") << file;
    if (Status s = runTool(QStringLiteral("pg_restore"), arguments, admin.password); !s)
        return notABackup(file, s.message());
    {
        Database check;
        if (Status s = check.open(into); !s)
            return s;
        if (Status s = checkProgramDatabase(check, file); !s)
            return s;
    }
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

    const QString old = own.database.left(40) + QStringLiteral("_old_") + tag;
    const SqlParams names{{QStringLiteral(":from"), fresh.name()},
                          {QStringLiteral(":to"), own.database},
                          {QStringLiteral(":old"), old}};
    {
        Transaction swap(server);
        Status s = swap.status();
        if (s && *exists)
            s = execFormatted(server, QStringLiteral("'alter database %I rename to %I', cast(:to as text), cast(:old as text)"),
                              names);
        if (s)
            s = execFormatted(server, QStringLiteral("'alter database %I rename to %I', cast(:from as text), cast(:to as text)"),
                              names);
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
        dropDatabase(server, old); // a leftover old copy is harmless, the swap has succeeded
    return {};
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

Status writeBackupFile(const ConnectionParams& params, const QString& file)
{
    const QFileInfo info(file);
    if (!info.dir().exists())
        return Status::failure(QStringLiteral("Složka %1 neexistuje.").arg(nativePath(info.absolutePath())));
    if (info.isDir())
        return Status::failure(QStringLiteral("%1 je složka, ne soubor.").arg(nativePath(file)));
    ScratchFile scratch;
    if (Status s = scratch.reserve(info.absolutePath(), info.fileName() + QStringLiteral(".XXXXXX")); !s)
        return s;
    const Status written = params.engine == Engine::SQLite ? copySqlite(params.sqliteFile(), scratch.path())
                                                           : dumpPostgres(params, scratch.path());
    if (!written)
        return written;
    return scratch.moveOver(info.absoluteFilePath());
}

Status backup(Database& db, const QString& file, const QDate& today)
{
    if (!db.isOpen())
        return Status::failure(QStringLiteral("Databáze není připojena."));
    if (Status s = writeBackupFile(db.params(), file); !s)
        return s;
    auto stored = db.exec(QStringLiteral("update Param set Archiv=:day where %1=(select min(%1) from Param)")
                              .arg(DataUpgrade::facilityOrder(db)),
                          {{QStringLiteral(":day"), today}});
    if (!stored)
        return Status::failure(QStringLiteral("Záloha je uložena v %1, ale datum archivace nelze zapsat.\n%2")
                                   .arg(nativePath(file), stored.message()));
    return {};
}

Status restore(const ConnectionParams& own, const ConnectionParams& admin, const QString& file)
{
    if (!QFileInfo(file).isFile())
        return Status::failure(QStringLiteral("Soubor nelze nalézt.\n%1").arg(nativePath(file)));
    return own.engine == Engine::SQLite ? restoreSqlite(own, file) : restorePostgres(own, admin, file);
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
                                    const QString& archiveDir)
{
    const QString path = emptyTemplatePath(archiveDir);
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(archiveDir))
        return Result<QString>::failure(QStringLiteral("Složku %1 nelze vytvořit.").arg(nativePath(archiveDir)));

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
        if (Status s = writeBackupFile(empty, path); !s)
            return s;
        return path;
    }

    Database server;
    if (Status s = connectServer(server, admin); !s)
        return s;
    ScratchDatabase scratch(server);
    if (Status s = scratch.create(own.database.left(40) + QStringLiteral("_nul_") + randomTag(), own.user); !s)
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
    if (Status s = writeBackupFile(empty, path); !s)
        return s;
    return path;
}

} // namespace velmora::Backup
