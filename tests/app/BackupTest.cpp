/*
 * Tests backup and restore on whichever engine the run uses: SQLite files in a data folder or
 * PostgreSQL databases on a server. The fixture gives each test a database with two facility rows
 * and one doctor. state() reduces the data to the first facility's name, the doctor count and the
 * patient count, so a check compares one string. The fixture's restore() closes the connection,
 * restores and reopens. The tests require that failed, cancelled or refused operations change
 * nothing, that interrupted ones leave nothing behind, and that restored data get the expected
 * owner and file permissions.
 */
#include "app/Backup.h"
#include "app/ProgramDir.h"
#include "app/StartUp.h"
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "service/AdminCommands.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

// Found by argument-dependent lookup, so gtest prints a QString in failure messages as quoted text
// instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::testEngine;

namespace {

// An ASSERT in a void helper returns only from the helper, so a failed statement marks the test
// failed but the test goes on.
void exec(Database& db, const QString& sql)
{
    auto r = db.exec(sql);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.message().toStdString();
}

// A failed query counts as a test failure and yields a null QVariant, which the callers turn into
// 0 or an empty string.
QVariant value(Database& db, const QString& sql)
{
    auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.message().toStdString();
    return r ? *r : QVariant();
}

int count(Database& db, const QString& table)
{
    // The table name is pasted into the SQL, not bound as a parameter, so only plain table names
    // fit.
    return value(db, QStringLiteral("select count(*) from ") + table).toInt();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ConnectionParams adminParams()
{
    // On PostgreSQL the restore gets the server administration connection; on SQLite it gets
    // default-constructed parameters.
    return testEngine() == Engine::PostgreSQL ? TestDatabase::serverParams() : ConnectionParams{};
}

// Databases on the server whose names start with `prefix`: what a restore must not leave behind.
QStringList serverDatabases(const QString& prefix)
{
    QStringList names;
    // SQLite has no server databases, so the list is always empty there.
    if (testEngine() != Engine::PostgreSQL)
        return names;
    Database server;
    EXPECT_TRUE(server.open(TestDatabase::serverParams()).ok());
    // left(datname, length(:p))=:p matches the prefix literally, without LIKE wildcards, so
    // underscores in the names count as themselves.
    auto q = server.query(
        QStringLiteral("select datname from pg_database where left(datname, length(:p))=:p order by 1"),
        {{QStringLiteral(":p"), prefix}});
    while (q && q->next())
        names << q->value(0).toString();
    return names;
}

// A program database with a facility and a doctor, the state that the restores below must keep or bring back.
class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        t = std::make_unique<TestDatabase>();
        // The Archiv folder under the test's program folder must exist before any backup is
        // written into it.
        QDir().mkpath(archive());
        // Inserted in this order so that the first facility by IDParam, whose name state() reads,
        // is the first row.
        exec(db(), QStringLiteral("insert into Param (SmlZariz, Nazev) values ('12345678', 'Rehabilitace Brno')"));
        exec(db(), QStringLiteral("insert into Param (SmlZariz, Nazev) values ('87654321', 'Pobočka')"));
        exec(db(), QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('11111111', 'NOVÁK')"));
    }
    void TearDown() override
    {
        if (t && testEngine() == Engine::PostgreSQL) {
            // Nothing of the swap may outlive the test: neither the fresh copy nor the old database.
            EXPECT_EQ(serverDatabases(t->params().database), QStringList{t->params().database});
        }
    }

    Database& db() { return t->db(); }
    QString archive() const { return QDir(t->programDir()).filePath(QStringLiteral("Archiv")); }
    QString archived(const QString& name) const { return QDir(archive()).filePath(name); }
    // For the fixture data this gives the string in original: the first facility's name, one
    // doctor, no patients.
    QString state() { return value(db(), QStringLiteral("select Nazev from Param order by IDParam")).toString() +
                             QLatin1Char('/') + QString::number(count(db(), QStringLiteral("Lekari"))) +
                             QLatin1Char('/') + QString::number(count(db(), QStringLiteral("Pacienti"))); }

    Status restore(const QString& file, const Backup::Control& control = {})
    {
        // The fixture's own connection is closed first, because a restore is refused while other
        // connections are open.
        db().close();
        const Status restored = Backup::restore(t->params(), adminParams(), file, control);
        // Reopened whatever the outcome, so the checks that follow read the data as the restore
        // left them.
        const Status reopened = db().open(t->params());
        EXPECT_TRUE(reopened.ok()) << reopened.message().toStdString();
        return restored;
    }

    // Changes every part of state(): renames every facility, removes the doctor and adds one
    // patient.
    void changeData()
    {
        exec(db(), QStringLiteral("update Param set Nazev='Přejmenováno'"));
        exec(db(), QStringLiteral("delete from Lekari"));
        exec(db(), QStringLiteral("insert into Pacienti (RC, Prijmeni) values ('8501010005', 'PACIENT')"));
    }

    std::unique_ptr<TestDatabase> t;
    // state() of the fixture data before any change.
    const QString original = QStringLiteral("Rehabilitace Brno/1/0");
};

} // namespace

// The name is the database name, then two-digit year, month and day, then hour and minute. Seconds
// are dropped, and single-digit fields are zero-padded: in the second case the minute 5 becomes
// 05.
TEST(BackupName, IsDatabaseNameWithDateAndTime)
{
    const struct
    {
        const char* database;
        QDateTime at;
        const char* expected;
    } cases[] = {
        {"Velmora", QDateTime(QDate(2025, 3, 17), QTime(8, 45, 59)), "Velmora_250317_0845.bak"},
        {"Velmora2", QDateTime(QDate(2009, 12, 31), QTime(23, 5)), "Velmora2_091231_2305.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Backup::defaultFileName(QString::fromLatin1(c.database), c.at), QString::fromLatin1(c.expected));
    // defaultFilePath joins the folder and the same name with a slash.
    EXPECT_EQ(Backup::defaultFilePath(QStringLiteral("/prog/Archiv"), QStringLiteral("Velmora"), cases[0].at),
              QStringLiteral("/prog/Archiv/Velmora_250317_0845.bak"));
}

TEST_F(BackupTest, RecordsTheDateOnTheFirstFacilityOnlyWhenTheFileIsWritten)
{
    const QDate day(2025, 3, 17);
    const QString firstArchiv = QStringLiteral("select Archiv from Param order by IDParam");

    // A target below a plain file cannot be written, whoever runs the test.
    writeFile(archived(QStringLiteral("soubor")), "x");
    // The failure must leave the first facility's Archiv column null, because the date is recorded
    // only after the file exists.
    const Status failed = Backup::backup(db(), archived(QStringLiteral("soubor/Velmora.bak")), day);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.message().isEmpty());
    EXPECT_TRUE(value(db(), firstArchiv).isNull());

    // An existing file of the name is replaced, and no scratch file stays beside it.
    const QString file = archived(QStringLiteral("Velmora_250317_0845.bak"));
    writeFile(file, "stará záloha");
    const Status done = Backup::backup(db(), file, day);
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    // The file must begin with the engine's own signature: a SQLite database file, or a PostgreSQL
    // custom-format dump.
    EXPECT_TRUE(readFile(file).startsWith(testEngine() == Engine::SQLite ? "SQLite format 3" : "PGDMP"));
    // Hidden files are listed too, so a leftover scratch file would show up. Only the plain file
    // from the first step and the backup may remain.
    EXPECT_EQ(QDir(archive()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
              (QStringList{QStringLiteral("soubor"), QStringLiteral("Velmora_250317_0845.bak")}));
    // Only the first facility by IDParam gets the date; the second keeps null.
    EXPECT_EQ(value(db(), firstArchiv).toDate(), day);
    EXPECT_TRUE(value(db(), QStringLiteral("select Archiv from Param where SmlZariz='87654321'")).isNull());
}

TEST_F(BackupTest, RestoreBringsBackTheDataOfTheBackup)
{
    const QString file = archived(QStringLiteral("zaloha.bak"));
    ASSERT_TRUE(Backup::backup(db(), file).ok());
    changeData();
    // Unless changeData really alters the state, the comparison after the restore would prove
    // nothing.
    ASSERT_NE(state(), original);

    const Status restored = restore(file);
    ASSERT_TRUE(restored.ok()) << restored.message().toStdString();
    EXPECT_EQ(state(), original);
    // On SQLite only the database file may remain in the data folder, apart from its WAL and
    // shared-memory files, so no copy made during the restore stays behind.
    if (testEngine() == Engine::SQLite) {
        const QString name = t->params().database;
        QStringList files = QDir(t->params().dataDir).entryList(QDir::Files);
        files.removeAll(name + QStringLiteral(".db-wal"));
        files.removeAll(name + QStringLiteral(".db-shm"));
        EXPECT_EQ(files, QStringList{name + QStringLiteral(".db")});
    }
}

TEST_F(BackupTest, RestoreReplacesABrokenOrMissingDatabase)
{
    const QString file = archived(QStringLiteral("zaloha.bak"));
    ASSERT_TRUE(Backup::backup(db(), file).ok());
    db().close();
    if (testEngine() == Engine::SQLite) {
        // Filler bytes overwrite the database file, and a journal file of filler is put beside it,
        // so the restore must replace a file that does not open as a database.
        writeFile(t->params().sqliteFile(), QByteArray(8192, '\x13'));
        writeFile(t->params().sqliteFile() + QStringLiteral("-journal"), QByteArray(512, '\x13'));
    } else {
        Database server;
        ASSERT_TRUE(server.open(TestDatabase::serverParams()).ok());
        // On PostgreSQL the database is dropped entirely, so the restore must create it anew.
        exec(server, QStringLiteral("drop database \"%1\"").arg(t->params().database));
    }

    const Status restored = restore(file);
    ASSERT_TRUE(restored.ok()) << restored.message().toStdString();
    EXPECT_EQ(state(), original);
}

TEST_F(BackupTest, BackupWhileAnotherConnectionWritesHoldsWhatWasCommitted)
{
    // Committed but, on SQLite, still only in the write-ahead log.
    exec(db(), QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('22222222', 'POTVRZENÝ')"));
    // The second connection's insert stays uncommitted until after the backup is written. The
    // backup must hold the committed doctor and not this one.
    auto other = t->openAnother();
    ASSERT_TRUE(other->begin().ok());
    exec(*other, QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('33333333', 'NEPOTVRZENÝ')"));

    const QString file = archived(QStringLiteral("zaloha.bak"));
    // writeBackupFile works from connection parameters, not through the fixture's open connection.
    const Status done = Backup::writeBackupFile(t->params(), file);
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    ASSERT_TRUE(other->commit().ok());
    other.reset();

    ASSERT_TRUE(restore(file).ok());
    // The committed row is in the restored data once and the uncommitted one not at all, though it
    // was committed after the backup.
    EXPECT_EQ(value(db(), QStringLiteral("select count(*) from Lekari where ICZ='22222222'")).toInt(), 1);
    EXPECT_EQ(value(db(), QStringLiteral("select count(*) from Lekari where ICZ='33333333'")).toInt(), 0);
}

TEST_F(BackupTest, FailedRestoreLeavesTheCurrentDataAsTheyWere)
{
    const QString good = archived(QStringLiteral("dobra.bak"));
    ASSERT_TRUE(Backup::backup(db(), good).ok());
    changeData();
    const QString current = state();

    const QByteArray backup = readFile(good);
    // Filler bytes and the first half of a real backup: one is no backup at all, the other a
    // cut-off one.
    writeFile(archived(QStringLiteral("nahodny.bak")), QByteArray(4096, '\x5a'));
    writeFile(archived(QStringLiteral("useknuty.bak")), backup.left(backup.size() / 2));
    {
        // A complete backup in the engine's own format, of a database that is not this program's.
        TestDatabase foreign(0);
        exec(foreign.db(), QStringLiteral("create table Cizi (A integer)"));
        exec(foreign.db(), QStringLiteral("insert into Cizi (A) values (1)"));
        ASSERT_TRUE(Backup::writeBackupFile(foreign.params(), archived(QStringLiteral("cizi.bak"))).ok());
    }

    const struct
    {
        const char* file;
        const char* reason;
        bool cancelled;
    } cases[] = {
        {"nahodny.bak", "není zálohou", false},       {"useknuty.bak", "", false},
        {"cizi.bak", "není zálohou", false},          {"chybi.bak", "Soubor nelze nalézt.", false},
        {"dobra.bak", "Přerušeno uživatelem.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The control gets a pointer to the flag and no message callback.
        const std::atomic_bool cancel{c.cancelled};
        const Status restored = restore(archived(QString::fromLatin1(c.file)), {&cancel, {}});
        EXPECT_FALSE(restored.ok());
        EXPECT_TRUE(restored.message().contains(QString::fromUtf8(c.reason))) << restored.message().toStdString();
        // After every failure the data must stay exactly as changeData left them.
        EXPECT_EQ(state(), current);
    }
    // None of the failed restores may leave a working copy named with _obnova_ in the data folder.
    QStringList data = QDir(t->params().dataDir).entryList(QDir::Files);
    EXPECT_TRUE(data.filter(QStringLiteral("_obnova_")).isEmpty()) << data.join(QLatin1Char(' ')).toStdString();
}

TEST_F(BackupTest, RestoreIsRefusedWhileAnotherWorkstationIsConnected)
{
    const QString file = archived(QStringLiteral("zaloha.bak"));
    ASSERT_TRUE(Backup::backup(db(), file).ok());
    changeData();
    const QString current = state();

    auto other = t->openAnother();
    // The other connection reads once, so it is really connected when the restore runs, and it
    // sees the changed data.
    ASSERT_EQ(value(*other, QStringLiteral("select count(*) from Pacienti")).toInt(), 1);
    const Status refused = restore(file);
    EXPECT_EQ(refused.message(),
              QStringLiteral("Obnova databáze %1 se nezdařila: k databázi jsou připojeni další uživatelé.")
                  .arg(t->params().database));
    EXPECT_EQ(state(), current);
    // The other workstation keeps working on the same data.
    exec(*other, QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('44444444', 'DALŠÍ')"));
    // The fixture's reopened connection sees the other one's insert as the only doctor, because
    // changeData removed the original one.
    EXPECT_EQ(count(db(), QStringLiteral("Lekari")), 1);
}

TEST_F(BackupTest, AnOlderBackupIsRestoredAndThenUpgraded)
{
    const QString file = archived(QStringLiteral("verze17.bak"));
    {
        // A test database at data version 17 with its own facility row. Only its backup file is
        // used after the block ends.
        TestDatabase older(17);
        exec(older.db(), QStringLiteral("insert into Param (SmlZariz, Nazev) values ('12345678', 'Stará data')"));
        ASSERT_TRUE(Backup::backup(older.db(), file).ok());
    }
    const Status restored = restore(file);
    ASSERT_TRUE(restored.ok()) << restored.message().toStdString();

    QStringList messages;
    // The upgrade reports through a callback; only the texts are collected.
    DataUpgrade upgrade(db(), [&](MessageKind, const QString& text) { messages << text; });
    EXPECT_EQ(upgrade.storedVersion().valueOr(0), 17);
    EXPECT_TRUE(upgrade.upgrade());
    EXPECT_EQ(upgrade.storedVersion().valueOr(0), Schema::kCurrentVersion);
    // Exactly one message is expected for the step up from 17, naming version 19.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Byl proveden UpGrade dat na verzi 19.")});
    // The restored facility name survives the upgrade.
    EXPECT_EQ(value(db(), QStringLiteral("select Nazev from Param")).toString(), QStringLiteral("Stará data"));
}

TEST_F(BackupTest, EmptyTemplateIsMadeWhenMissingAndRestoresAnEmptyDatabase)
{
    const QString path = Backup::emptyTemplatePath(archive());
    // The template's path depends on the archive folder alone, and the file must not exist before
    // the call.
    ASSERT_FALSE(QFileInfo::exists(path));
    // ensureEmptyTemplate returns the path of the template it made.
    const auto made = Backup::ensureEmptyTemplate(t->params(), adminParams(), archive());
    ASSERT_TRUE(made.ok()) << made.message().toStdString();
    EXPECT_EQ(*made, path);
    EXPECT_TRUE(Backup::isEmptyTemplate(path));

    const Status restored = restore(path);
    ASSERT_TRUE(restored.ok()) << restored.message().toStdString();
    EXPECT_EQ(DataUpgrade(db(), {}).storedVersion().valueOr(0), Schema::kCurrentVersion);
    EXPECT_EQ(count(db(), QStringLiteral("Param")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("Lekari")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("TypPoj")), 5); // template rows

    // An existing template is kept as it is.
    writeFile(path, "dodaná šablona");
    ASSERT_TRUE(Backup::ensureEmptyTemplate(t->params(), adminParams(), archive()).ok());
    // The existing file's bytes are left untouched, even though they are no database.
    EXPECT_EQ(readFile(path), QByteArray("dodaná šablona"));
}

TEST(BackupOwner, RestoredTemplateBelongsToTheOwnLogin)
{
    if (testEngine() != Engine::PostgreSQL)
        GTEST_SKIP() << "logins exist only on PostgreSQL";
    VELMORA_REQUIRE_ENGINE();
    // The process id in the role name keeps parallel test runs from using the same role.
    const QString role = QStringLiteral("vmbackup%1").arg(QCoreApplication::applicationPid());
    Database server;
    ASSERT_TRUE(server.open(TestDatabase::serverParams()).ok());
    exec(server, QStringLiteral("create role %1 login").arg(role));
    {
        TestDatabase t; // made by the administration login
        ConnectionParams own = t.params();
        // Only the user changes; the database name and the server stay those of the test database.
        own.user = role;
        const QString archive = QDir(t.programDir()).filePath(QStringLiteral("Archiv"));
        QDir().mkpath(archive);
        // The checks below expect the restored database and every table in its public schema to
        // belong to this role, not to the administration login that made the test database.
        const auto made = Backup::ensureEmptyTemplate(own, TestDatabase::serverParams(), archive);
        ASSERT_TRUE(made.ok()) << made.message().toStdString();
        t.db().close();
        const Status restored = Backup::restore(own, TestDatabase::serverParams(), *made);
        ASSERT_TRUE(restored.ok()) << restored.message().toStdString();

        const SqlParams name{{QStringLiteral(":db"), own.database}};
        // datdba holds the owner's id; pg_get_userbyid turns it into the role name.
        EXPECT_EQ(server.scalar(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname=:db"), name)
                      ->toString(),
                  role);
        Database restoredDb;
        ASSERT_TRUE(restoredDb.open(own).ok());
        // string_agg over the distinct owners gives one bare name only if every public table has
        // the same owner.
        EXPECT_EQ(value(restoredDb, QStringLiteral("select string_agg(distinct tableowner, ',') from pg_tables "
                                                   "where schemaname='public'"))
                      .toString(),
                  role);
        // The restored template holds exactly one VerDat row.
        EXPECT_EQ(value(restoredDb, QStringLiteral("select count(*) from VerDat")).toInt(), 1);
    }
    // Dropped only after the block has ended and its test database objects are destroyed.
    exec(server, QStringLiteral("drop role %1").arg(role));
}

TEST(BackupOwner, AnArchiveRunsWithTheOwnLoginsRightsOnly)
{
    if (testEngine() != Engine::PostgreSQL)
        GTEST_SKIP() << "logins exist only on PostgreSQL";
    VELMORA_REQUIRE_ENGINE();
    const QString role = QStringLiteral("vmown%1").arg(QCoreApplication::applicationPid());
    // Two process-specific names: the login that restores, and a role that must never come into
    // existence.
    const QString intruder = QStringLiteral("vmzly%1").arg(QCoreApplication::applicationPid());
    Database server;
    ASSERT_TRUE(server.open(TestDatabase::serverParams()).ok());
    exec(server, QStringLiteral("create role %1 login").arg(role));
    {
        TestDatabase t;
        ConnectionParams own = t.params();
        own.user = role;
        // A crafted backup: a table comment of the program's own backup, rewritten in place (same length)
        // into statements that take back the restoring session's original rights.
        const QString marker = QStringLiteral("VMPAD") + QString(80, QLatin1Char('x'));
        // The marker ends up in the dump inside a COMMENT ON TABLE statement, where its text can
        // be found.
        exec(t.db(), QStringLiteral("comment on table Param is '%1'").arg(marker));
        const QString file = QDir(t.programDir()).filePath(QStringLiteral("podvrh.bak"));
        ASSERT_TRUE(Backup::writeBackupFile(t.params(), file).ok());
        QByteArray archive = readFile(file);
        // The marker is 85 characters, 5 letters and 80 x. The end lies two bytes past it, after
        // the closing quote and semicolon, and the start is found by searching backwards from
        // there.
        const qsizetype end = archive.indexOf(marker.toLatin1()) + marker.size() + 2; // through "';"
        const qsizetype start = archive.lastIndexOf("COMMENT ON TABLE", end);
        ASSERT_GT(start, 0);
        QByteArray payload = QStringLiteral("RESET ROLE; CREATE ROLE %1; --").arg(intruder).toLatin1();
        // The new text must fit within the statement's bytes. The rest is padded with x so the
        // archive keeps its length.
        ASSERT_LT(payload.size(), end - start);
        payload += QByteArray(end - start - payload.size(), 'x');
        archive.replace(start, end - start, payload);
        writeFile(file, archive);
        // The comment is removed from the live database, so the data checked afterwards do not
        // carry it.
        ASSERT_TRUE(t.db().exec(QStringLiteral("comment on table Param is null")).ok());

        t.db().close();
        const Status restored = Backup::restore(own, TestDatabase::serverParams(), file);
        // The restore must fail with the not-a-backup reason, no role of that name may exist, and
        // the old database must still open with its one VerDat row.
        EXPECT_FALSE(restored.ok());
        EXPECT_TRUE(restored.message().contains(QStringLiteral("není zálohou")))
            << restored.message().toStdString();
        EXPECT_TRUE(server
                        .scalar(QStringLiteral("select 1 from pg_roles where rolname=:r"),
                                {{QStringLiteral(":r"), intruder}})
                        ->isNull());
        ASSERT_TRUE(t.db().open(t.params()).ok());
        EXPECT_EQ(value(t.db(), QStringLiteral("select count(*) from VerDat")).toInt(), 1);
    }
    // if exists, because the role is expected never to have been created.
    exec(server, QStringLiteral("drop role if exists %1").arg(intruder));
    exec(server, QStringLiteral("drop role %1").arg(role));
}

TEST_F(BackupTest, AdminCommandsBackUpAndRestore)
{
    // Settings are written into the program folder, and the commands are given only --dir and that
    // folder.
    t->writeSettings();
    db().close();
    QString out, err;
    auto run = [&](const QStringList& arguments) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        return AdminCommands(o, e).run(QStringList{QStringLiteral("--dir"), t->programDir()} + arguments, QString());
    };
    // The failure line of a restore, expected at the start of the error output.
    const QString failed = QStringLiteral(" Obnova databáse %1 se nezdařila !").arg(t->params().database);

    // A backup without a file name prints a confirmation line and then the written path. The path
    // must lie in the Archiv folder and match the database name, six digits, four digits and .bak.
    ASSERT_EQ(run({QStringLiteral("backup")}), 0) << err.toStdString();
    const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Archivace dat byla provedena."));
    const QFileInfo written(lines[1]);
    EXPECT_TRUE(written.isFile());
    EXPECT_EQ(written.absolutePath(), QFileInfo(archive()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1_\\d{6}_\\d{4}\\.bak$").arg(t->params().database))
                    .match(written.fileName())
                    .hasMatch())
        << written.fileName().toStdString();

    ASSERT_EQ(db().open(t->params()).ok(), true);
    changeData();
    db().close();
    // The bare file name is enough here, and the restore must bring back the fixture's original
    // state.
    ASSERT_EQ(run({QStringLiteral("restore"), written.fileName()}), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("Obnova dat byla provedena."));
    ASSERT_TRUE(db().open(t->params()).ok());
    EXPECT_EQ(state(), original);
    db().close();

    writeFile(archived(QStringLiteral("nahodny.bak")), QByteArray(100, 'x'));
    // A failed restore or backup exits with 1; restore without a file name exits with 2.
    EXPECT_EQ(run({QStringLiteral("restore"), archived(QStringLiteral("nahodny.bak"))}), 1);
    EXPECT_TRUE(err.startsWith(failed)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("není zálohou"))) << err.toStdString();

    writeFile(archived(QStringLiteral("soubor")), "x");
    EXPECT_EQ(run({QStringLiteral("backup"), archived(QStringLiteral("soubor/x.bak"))}), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Archivace dat NEbyla provedena!"))) << err.toStdString();
    EXPECT_EQ(run({QStringLiteral("restore")}), 2);

    // The empty template is made on demand.
    ASSERT_EQ(run({QStringLiteral("restore"), QStringLiteral("Nulova.bak")}), 0) << err.toStdString();
    ASSERT_TRUE(db().open(t->params()).ok());
    EXPECT_EQ(count(db(), QStringLiteral("Lekari")), 0);
    EXPECT_EQ(DataUpgrade(db(), {}).storedVersion().valueOr(0), Schema::kCurrentVersion);
}

TEST_F(BackupTest, ARefusedBackupLeavesTheOldFileByteForByte)
{
    const QString file = archived(QStringLiteral("Velmora_250317_0845.bak"));
    const QByteArray old = "předchozí záloha téhož jména";
    const QString busy = Database::busyMessage();
    TestDatabase foreign(0);
    exec(foreign.db(), QStringLiteral("create table Cizi (A integer)"));
    // Kept outside the lambdas so that its transaction can be ended inside the case.
    std::unique_ptr<Database> other;

    const struct
    {
        const char* name;
        std::function<Status()> backup;
        QString message;
    } cases[] = {
        {"not this program's database", [&] { return Backup::backup(foreign.db(), file); },
         QStringLiteral("Databáze %1 není databází programu Velmora (chybí verze dat). Nebyla změněna.")
             .arg(foreign.params().database)},
        {"another workstation holds the facility row beyond the wait",
         [&] {
             // A short wait of this connection stands for the long one of the program.
             exec(db(), testEngine() == Engine::SQLite ? QStringLiteral("pragma busy_timeout=300")
                                                       : QStringLiteral("set lock_timeout=300"));
             // Another connection begins a transaction and updates every facility row without
             // changing it. This holds the rows' locks while the backup tries to record its date.
             other = t->openAnother();
             EXPECT_TRUE(other->begin().ok());
             exec(*other, QStringLiteral("update Param set Nazev=Nazev"));
             const Status s = Backup::backup(db(), file);
             // Destroying the other connection ends its transaction before the next case runs.
             other.reset();
             return s;
         },
         busy},
        {"cancelled",
         [&] {
             // The cancel flag is set from the start, so the backup must stop with nothing
             // written.
             const std::atomic_bool cancel{true};
             return Backup::backup(db(), file, QDate(2025, 3, 17), {&cancel, {}});
         },
         QStringLiteral("Přerušeno uživatelem.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with the same old bytes in the target file.
        writeFile(file, old);
        const Status refused = c.backup();
        EXPECT_EQ(refused.message(), c.message);
        EXPECT_EQ(readFile(file), old);
        // Only the old file may remain in the folder: a refusal leaves no partial file.
        EXPECT_EQ(QDir(archive()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(file).fileName()});
        // No facility gets a backup date from a refused backup.
        EXPECT_TRUE(value(db(), QStringLiteral("select max(Archiv) from Param")).isNull());
    }
}

TEST_F(BackupTest, LeftoversOfAnInterruptedRestoreAreRemovedAtStartAndAtTheNextRestore)
{
    const QString name = t->params().database;
    // What a restore killed at various moments leaves behind, what one still running holds, and names
    // that only look alike.
    QStringList leftovers;
    QStringList kept;
    QStringList held;
    std::unique_ptr<QLockFile> running;
    std::unique_ptr<Database> runningSession;
    if (testEngine() == Engine::SQLite) {
        const QDir data(t->params().dataDir);
        // Two names shaped like a restore's working copy, one of them with a WAL file beside it;
        // the sweep must remove both.
        leftovers = {name + QStringLiteral("_obnova_Ab3dE9.db"),
                     name + QStringLiteral("_obnova_0a1b2c3d4e.db")};
        for (const QString& file : leftovers)
            writeFile(data.filePath(file), QByteArray(4096, 'p'));
        writeFile(data.filePath(leftovers[1] + QStringLiteral("-wal")), "wal");
        // Names that differ only in suffix, prefix or extension; the sweep must not touch them.
        kept = {name + QStringLiteral("_obnova_poznamky.txt"), QStringLiteral("Jiny_obnova_Ab3dE9.db"),
                name + QStringLiteral("_obnova_Ab3dE9.db.bak")};
        for (const QString& file : kept)
            writeFile(data.filePath(file), "data");
        // The working copy of a restore that is still running: its lock file is held, so the copy
        // must be left alone.
        held = {name + QStringLiteral("_obnova_ffffffffff.db")};
        writeFile(data.filePath(held[0]), "data");
        running = std::make_unique<QLockFile>(data.filePath(held[0] + QStringLiteral(".lock")));
        // tryLock(0) takes the lock without waiting.
        ASSERT_TRUE(running->tryLock(0));
        kept += held;
    } else {
        Database server;
        ASSERT_TRUE(server.open(TestDatabase::serverParams()).ok());
        // The leftovers use the markers _obn_, _old_ and _nul_. The kept names change the marker
        // or the suffix after it.
        leftovers = {name + QStringLiteral("_obn_0a1b2c3d4e"), name + QStringLiteral("_old_0a1b2c3d4e"),
                     name + QStringLiteral("_nul_123456789a")};
        kept = {name + QStringLiteral("_obnx_0a1b2c3d4e"), name + QStringLiteral("_obn_zaloha")};
        held = {name + QStringLiteral("_obn_ffffffffff")};
        for (const QString& database : leftovers + kept + held)
            exec(server, QStringLiteral("create database \"%1\"").arg(database));
        runningSession = std::make_unique<Database>();
        ASSERT_TRUE(runningSession->open(TestDatabase::serverParams()).ok());
        // This session holds the advisory lock on the pair (22093, hashtext of the copy's suffix).
        // While it does, the copy with that suffix counts as in use.
        ASSERT_TRUE(
            runningSession->scalar(QStringLiteral("select pg_advisory_lock(22093, hashtext('ffffffffff'))"))
                .ok());
        // Held copies are expected to survive the first two sweeps.
        kept += held;
    }
    auto present = [&]() {
        QStringList names;
        if (testEngine() == Engine::SQLite) {
            // The database's own journals come and go with its connections.
            for (const QString& file : QDir(t->params().dataDir).entryList(QDir::Files))
                if (!file.startsWith(name + QStringLiteral(".db")))
                    names << file;
        } else {
            names = serverDatabases(name + QLatin1Char('_'));
        }
        names.sort();
        return names;
    };
    auto expected = [&](const QStringList& extra) {
        QStringList names = kept + extra;
        // On SQLite each held copy also has its lock file in the folder.
        if (testEngine() == Engine::SQLite) {
            for (const QString& file : held)
                names << file + QStringLiteral(".lock");
        }
        names.sort();
        return names;
    };
    auto told = [&](const QStringList& removed) {
        QStringList texts;
        for (const QString& leftover : removed)
            texts << QStringLiteral("Odstraněn zbytek nedokončené obnovy dat: %1.")
                         .arg(testEngine() == Engine::SQLite
                                  ? QDir::toNativeSeparators(QDir(t->params().dataDir).filePath(leftover))
                                  : QStringLiteral("databáze ") + leftover);
        texts.sort();
        return texts;
    };

    QStringList messages;
    const MessageFn collect = [&](MessageKind, const QString& text) { messages << text; };
    // Start-up initialisation sweeps the leftovers and reports one message for each item it
    // removes.
    StartUp::postConnectInit(db(), collect, {}, QDate(2025, 3, 17));
    // Sorted, because the test does not fix the order in which items are removed.
    messages.sort();
    EXPECT_EQ(messages, told(leftovers));
    EXPECT_EQ(present(), expected({}));

    // The next restore sweeps too, before it makes a copy of its own.
    const QString file = archived(QStringLiteral("zaloha.bak"));
    ASSERT_TRUE(Backup::writeBackupFile(t->params(), file).ok());
    const QString again = testEngine() == Engine::SQLite ? name + QStringLiteral("_obnova_9f8e7d6c5b.db")
                                                         : name + QStringLiteral("_old_9f8e7d6c5b");
    if (testEngine() == Engine::SQLite) {
        writeFile(QDir(t->params().dataDir).filePath(again), "copy");
    } else {
        Database server;
        ASSERT_TRUE(server.open(TestDatabase::serverParams()).ok());
        exec(server, QStringLiteral("create database \"%1\"").arg(again));
    }
    messages.clear();
    // A control without a cancel flag but with the collecting callback, so the restore's own sweep
    // is reported.
    const Status restored = restore(file, {nullptr, collect});
    ASSERT_TRUE(restored.ok()) << restored.message().toStdString();
    EXPECT_EQ(messages, told({again}));
    // The restore leaves no copy of its own.
    EXPECT_EQ(present(), expected({}));

    // A restore that is no longer running leaves its copy to the next sweep.
    running.reset();
    // Releasing the lock file and the advisory session ends the running restore, so
    // removeLeftovers now removes its copy.
    runningSession.reset();
    messages.clear();
    Backup::removeLeftovers(t->params(), collect);
    EXPECT_EQ(messages, told(held));
    // The held copy is gone, so it leaves the lists of expected names.
    kept.removeAll(held[0]);
    held.clear();
    EXPECT_EQ(present(), expected({}));

    // Kept databases are dropped by hand, because no sweep removes them and TearDown allows
    // nothing else under the prefix.
    if (testEngine() == Engine::PostgreSQL) {
        Database server;
        ASSERT_TRUE(server.open(TestDatabase::serverParams()).ok());
        for (const QString& database : std::as_const(kept))
            exec(server, QStringLiteral("drop database \"%1\"").arg(database));
    }
}

TEST_F(BackupTest, APartialFileOfAKilledBackupIsRemovedByTheNextBackupIntoItsFolder)
{
    // A backup file name with the partial-file marker and a suffix after it, as a killed backup
    // leaves it.
    const QString partial = archived(QStringLiteral("Velmora_250317_0845.bak.neuplna_0a1b2c3d4e"));
    writeFile(partial, QByteArray(4096, 'p'));
    {
        // The lock of a process that has ended: this program's lock file with the number of a finished
        // process.
        QLockFile lock(partial + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.tryLock(0));
        QList<QByteArray> lines = readFile(partial + QStringLiteral(".lock")).split('\n');
        lock.unlock();
        QProcess ended;
        // The id is read before the process finishes, since it is no longer available afterwards.
        ended.start(QStringLiteral("true"), {});
        ASSERT_TRUE(ended.waitForStarted());
        lines[0] = QByteArray::number(ended.processId());
        ASSERT_TRUE(ended.waitForFinished());
        writeFile(partial + QStringLiteral(".lock"), lines.join('\n'));
    }
    // Contains the marker text, but not in the form of a partial backup; it must stay.
    writeFile(archived(QStringLiteral("poznamky.neuplna_pro_lekare")), "data");

    QStringList messages;
    const Status done =
        Backup::backup(db(), archived(QStringLiteral("zaloha.bak")), QDate(2025, 3, 17),
                       {nullptr, [&](MessageKind, const QString& text) { messages << text; }});
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    // Exactly one removal is reported, the partial file. The listing shows that its lock file is
    // gone too.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Odstraněn zbytek nedokončené archivace dat: %1.")
                                        .arg(QDir::toNativeSeparators(partial))});
    EXPECT_EQ(QDir(archive()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("poznamky.neuplna_pro_lekare"), QStringLiteral("zaloha.bak")}));
}

TEST(FileSafety, ARefusedDatabaseFileIsNeverWritten)
{
    if (testEngine() != Engine::SQLite)
        GTEST_SKIP() << "database files exist only on SQLite";
    QTemporaryDir dir;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("Data"));
    ASSERT_TRUE(QDir().mkpath(data));
    ConnectionParams params;
    params.engine = Engine::SQLite;
    params.dataDir = data;
    params.database = QStringLiteral("Velmora");

    // Another program's database, made with the SQLite library alone.
    QByteArray foreign;
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("cizi.db"));
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "create table Zakaznici (Jmeno text); insert into Zakaznici values ('A');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        foreign = readFile(path);
        ASSERT_FALSE(foreign.isEmpty());
    }
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"empty file", QByteArray(), true},
        {"another program's database", foreign, true},
        {"not a database", QByteArray(3000, '\x13'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(params.sqliteFile(), c.bytes);
        {
            Database db;
            const Status opened = db.open(params);
            EXPECT_EQ(opened.ok(), c.opens) << opened.message().toStdString();
            if (opened) {
                QStringList messages;
                // postConnectInit must report the data version as not valid and say that the
                // database was left unchanged.
                const StartUpState state = StartUp::postConnectInit(
                    db, [&](MessageKind, const QString& text) { messages << text; }, {}, QDate(2025, 3, 17));
                EXPECT_FALSE(state.dataVersionOk);
                EXPECT_TRUE(messages.join(QLatin1Char('\n')).contains(QStringLiteral("Nebyla změněna.")))
                    << messages.join(QLatin1Char('|')).toStdString();
            }
        }
        // Whether or not it opened, the file keeps its exact bytes, and no journal or other file
        // may appear beside it.
        EXPECT_EQ(readFile(params.sqliteFile()), c.bytes);
        EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{QStringLiteral("Velmora.db")});
    }
}

TEST(FileSafety, PatientDataAreTheOwnersAloneWhateverTheUmask)
{
    VELMORA_REQUIRE_ENGINE();
    // With umask 0 nothing is masked off, so every mode checked below comes from the program
    // itself.
    const mode_t previous = ::umask(0);
    QTemporaryDir dir;
    const auto folder = ProgramDir::prepare(QDir(dir.path()).filePath(QStringLiteral("Velmora")));
    ASSERT_TRUE(folder.ok()) << folder.message().toStdString();
    // st_mode & 07777 keeps the permission, setuid, setgid and sticky bits; -1 marks a path that
    // stat cannot reach.
    auto mode = [](const QString& path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(folder->dataDir()), 0700);
    EXPECT_EQ(mode(folder->archiveDir()), 0700);
    EXPECT_EQ(mode(folder->scriptDir()), 0777); // nothing of the patients' data there

    TestDatabase t;
    const QString backup = QDir(folder->archiveDir()).filePath(QStringLiteral("zaloha.bak"));
    ASSERT_TRUE(Backup::backup(t.db(), backup).ok());
    QStringList files{backup};
    if (testEngine() == Engine::SQLite) {
        // A database made now, its write-ahead log and shared memory, and the one a restore puts in place.
        const QString file = t.params().sqliteFile();
        files << file << file + QStringLiteral("-wal") << file + QStringLiteral("-shm");
        t.db().close();
        // The restore replaces the database file, so the checks cover the file it puts in place.
        ASSERT_TRUE(Backup::restore(t.params(), {}, backup).ok());
        ASSERT_TRUE(t.db().open(t.params()).ok());
        // A write after reopening, so the log files are there when their modes are checked.
        exec(t.db(), QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('11111111', 'NOVÁK')"));
    }
    for (const QString& file : std::as_const(files))
        EXPECT_EQ(mode(file), 0600) << file.toStdString();
    ::umask(previous);
}
