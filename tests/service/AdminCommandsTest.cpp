/*
 * Tests the command-line administration and the integrity check. AdminCommands runs in-process,
 * with its output and error streams captured into strings. AdminFixture writes a Velmora.INI into
 * a temporary folder. The file names a database with a suffix taken from the process id, and on
 * PostgreSQL also the test server, the administrator and an own role of the same suffix. TearDown
 * drops that database and role again. The tests call init before anything that needs the database.
 * They then cover statement scripts, version and upgrade, check, reduce and convert, the exit
 * codes for bad arguments and bad settings, and how the own login's password reaches the server.
 */
#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/Database.h"
#include "data/Installation.h"
#include "data/IntegrityCheck.h"
#include "data/Schema.h"
#include "service/AdminCommands.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::testEngine;

namespace {

// A program folder with settings for the test engine and a database name of its own.
class AdminFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // The process id keeps the database and role names of parallel test runs apart.
        suffix = QStringLiteral("A%1").arg(QCoreApplication::applicationPid());
        role = QStringLiteral("vmown%1").arg(QCoreApplication::applicationPid());
        QString ini = QStringLiteral("[Connect]\nDBF=%1\n").arg(suffix);
        // On SQLite the settings name only the database; on PostgreSQL they add the server address
        // and the two logins.
        if (testEngine() == Engine::PostgreSQL) {
            const ConnectionParams server = TestDatabase::serverParams();
            ini += QStringLiteral("Engine=PostgreSQL\nDataSource=%1:%2\nAdminUser=postgres\nOwnUser=%3\n")
                       .arg(server.host)
                       .arg(server.port)
                       .arg(role);
        }
        QFile file(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
    }
    void TearDown() override
    {
        // The database is dropped with force, which ends any session a test left open; nothing is
        // dropped when the server cannot be reached.
        if (testEngine() == Engine::PostgreSQL && test::postgresAvailable()) {
            Database admin;
            if (admin.open(TestDatabase::serverParams())) {
                admin.exec(QStringLiteral("drop database if exists \"Velmora%1\" with (force)").arg(suffix));
                admin.exec(QStringLiteral("drop role if exists %1").arg(role));
            }
        }
    }

    // Clears both captures so each call's output is checked on its own, and prepends --dir so
    // every command works on the temporary folder.
    int run(const QStringList& arguments)
    {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        AdminCommands commands(o, e);
        return commands.run(QStringList{QStringLiteral("--dir"), dir.path()} + arguments, QString());
    }

    QString script(const QString& text)
    {
        // Every script goes to the same file, truncated on opening, so each call replaces the
        // previous script.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("FileSQL/test.SQL"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    QTemporaryDir dir;
    QString suffix;
    QString role;
    QString out;
    QString err;
};

} // namespace

TEST_F(AdminFixture, InitCreatesOnceAndVersionReads19)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("byla vytvořena")));
    // The version command prints the schema version of the newly created database.
    ASSERT_EQ(run({QStringLiteral("version")}), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("19"));

    ASSERT_EQ(run({QStringLiteral("sql"), script(QStringLiteral("insert into Lekari (ICZ, Prijmeni)\n"
                                                                "values ('12345678', 'NOVÁK');\n"
                                                                "insert into Lekari (ICZ) values ('22345678');\n"))}),
              0)
        << err.toStdString();
    // The sql command prints how many statements it ran: here 2, one for each insert.
    EXPECT_EQ(out.trimmed(), QStringLiteral("2"));

    // A second installation refuses and leaves the data alone.
    EXPECT_EQ(run({QStringLiteral("init")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("již existuje")));
    ASSERT_EQ(run({QStringLiteral("sql"), script(QStringLiteral("select 1 from Lekari;\n"))}), 0);
    ASSERT_EQ(run({QStringLiteral("upgrade")}), 0) << err.toStdString();
}

TEST_F(AdminFixture, ScriptStopsAtTheFirstFailingStatement)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    const QString path = script(QStringLiteral("insert into PSC (PSC, Misto) values ('11000', 'Praha 1');\n"
                                               "insert into PSC (PSC, Misto) values ('60200', 'Brno');\n"
                                               "insert into Nic (A) values (1);\n"
                                               "insert into PSC (PSC, Misto) values ('70030', 'Ostrava');\n"));
    // The third statement names a table that does not exist. The command exits with 1; the first
    // error line names the statement by its position, and the following lines carry the engine's
    // reason.
    EXPECT_EQ(run({QStringLiteral("sql"), path}), 1);
    const QString firstLine = err.section(u'\n', 0, 0);
    const QString reason = err.section(u'\n', 1);
    EXPECT_EQ(firstLine, QStringLiteral("Chyba v příkazu 3"));
    EXPECT_TRUE(reason.contains(QStringLiteral("nic"), Qt::CaseInsensitive)) << err.toStdString();
}

TEST_F(AdminFixture, StatementsOfOnlyCommentsAreSkipped)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    // The script has a semicolon and a double dash inside a quoted value, lines holding only
    // comments or only a semicolon, a commented-out insert, and a block comment before a
    // statement. Only the two real inserts may run.
    const QString path = script(QStringLiteral("-- PSČ pro Prahu;\n"
                                               "insert into PSC (PSC, Misto) values ('11000', 'Praha -- 1;');\n"
                                               "/* Brno; */\n"
                                               "   ;\n"
                                               "-- insert into PSC (PSC, Misto) values ('60200', 'Brno');\n"
                                               "/* a comment */ insert into PSC (PSC, Misto) values ('70030', 'Ostrava');\n"));
    ASSERT_EQ(run({QStringLiteral("sql"), path}), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("2"));
    Database db;
    // Opens the installed database with the own login, built from the same settings and folder as
    // the commands use, to read the data back.
    ASSERT_TRUE(db.open(*ConnectionSettings::build(Settings(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI"))),
                                                   *ProgramDir::prepare(dir.path()), LoginKind::Own,
                                                   QStringLiteral("Velmora") + suffix)));
    EXPECT_EQ(db.scalar(QStringLiteral("select Misto from PSC where PSC='11000'")).valueOr({}).toString(),
              QStringLiteral("Praha -- 1;"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PSC")).valueOr({}).toInt(), 2);
}

TEST_F(AdminFixture, MissingDatabaseAndBadArgumentsGiveCzechErrors)
{
    // The version command before init finds no database and exits with 1; an unknown command exits
    // with 2 and prints the usage.
    EXPECT_EQ(run({QStringLiteral("version")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("se nezdařilo")));
    EXPECT_EQ(run({QStringLiteral("frobnicate")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("Použití")));
    // Asked for, the usage is an answer: on the output, exit 0.
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("invoice-file")));
    EXPECT_TRUE(err.isEmpty());
    // The folder named with --dir does not exist: the command exits with 1, suggests init, and
    // must not create the folder.
    QStringList missingDir{QStringLiteral("--dir"), QStringLiteral("/nonexistent/velmora"), QStringLiteral("version")};
    QString o, e;
    QTextStream os(&o), es(&e);
    EXPECT_EQ(AdminCommands(os, es).run(missingDir, QString()), 1);
    EXPECT_TRUE(e.contains(QStringLiteral("neexistuje")));
    EXPECT_TRUE(e.contains(QStringLiteral("init")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/velmora")));
}

TEST_F(AdminFixture, InitCreatesTheNamedFolderThatDoesNotExistYet)
{
    // A server database needs [Connect] settings before the folder can serve; the embedded one does not.
    if (testEngine() != Engine::SQLite)
        GTEST_SKIP() << "an embedded database in a new folder";
    // The fresh folder has no settings, so init writes Velmora.INI itself and makes the database
    // without a suffix.
    const QString fresh = QDir(dir.path()).filePath(QStringLiteral("nova/ordinace"));
    QString o, e;
    QTextStream os(&o), es(&e);
    ASSERT_EQ(AdminCommands(os, es).run({QStringLiteral("--dir"), fresh, QStringLiteral("init")}, QString()), 0)
        << e.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(fresh).filePath(QStringLiteral("Data/Velmora.db"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(fresh).filePath(QStringLiteral("Velmora.INI"))));
}

TEST_F(AdminFixture, UnreadableOrMisspeltSettingsAreRefusedByName)
{
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("Velmora.INI"));
    struct Case
    {
        const char* name;
        QByteArray content; // empty: the settings "file" is a folder
        QStringList expected;
    };
    // A settings file in UTF-16 with a byte order mark, which the reader must refuse rather than
    // misread.
    const QByteArray utf16("\xff\xfe[\0C\0o\0n\0n\0e\0c\0t\0]\0\n\0", 22);
    const Case cases[] = {
        {"misspelt engine", "[Connect]\nEngine=PostgresSQL\n",
         {QStringLiteral("PostgresSQL"), QStringLiteral("Engine"), QStringLiteral("SQLite"), QStringLiteral("PostgreSQL")}},
        {"UTF-16", utf16, {ini, QStringLiteral("nelze přečíst")}},
        {"binary", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10), {ini, QStringLiteral("nelze přečíst")}},
        {"not UTF-8", "[Connect]\nDBF=\xe8\n", {ini, QStringLiteral("UTF-8")}},
        {"folder", QByteArray(), {ini, QStringLiteral("složka")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both a file and a folder of that name are removed, so each case starts from nothing left
        // by the one before.
        QFile::remove(ini);
        QDir(ini).removeRecursively();
        if (c.content.isEmpty()) {
            ASSERT_TRUE(QDir().mkdir(ini));
        } else {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        // Each case must fail with exit code 1 before any database file is made, under either
        // name, and its message must contain the case's expected parts, such as the settings
        // file's path.
        EXPECT_EQ(run({QStringLiteral("init")}), 1);
        for (const QString& part : c.expected)
            EXPECT_TRUE(err.contains(part)) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Data/Velmora%1.db").arg(suffix))));
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Data/Velmora.db"))));
    }
}

TEST_F(AdminFixture, CheckGivesAVerdictOnTheWholeDatabase)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    ASSERT_EQ(run({QStringLiteral("sql"), script(QStringLiteral(
                                              "insert into Pacienti (Prijmeni, Jmeno, RC) values ('Čermák', 'Jan', '8501010090');\n"
                                              "insert into Pacienti (Prijmeni, Jmeno, RC) values ('Chalupa', 'Petr', '7001011234');\n"))}),
              0)
        << err.toStdString();
    // Two valid patients: the check passes with exit code 0 and prints its verdict on the output.
    ASSERT_EQ(run({QStringLiteral("check")}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("je v pořádku")));

    // A referral written while its relation to the patients was switched off points nowhere.
    {
        Database db;
        ASSERT_TRUE(db.open(*ConnectionSettings::build(Settings(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI"))),
                                                       *ProgramDir::prepare(dir.path()), LoginKind::Own,
                                                       QStringLiteral("Velmora") + suffix)));
        // The foreign key from referrals to patients is dropped, a referral naming a patient that
        // does not exist is inserted, and the key is added back. Re-adding it succeeds even with
        // the orphan in place, so only the check can find it.
        const Schema::ForeignKey& fk = *Schema::foreignKey(QStringLiteral("PKIDZadPac"));
        ASSERT_TRUE(db.execAll(db.dialect().dropForeignKey(fk)).ok());
        auto orphan = db.exec(QStringLiteral("insert into Zadanky (PKPacienta) values (999999)"));
        ASSERT_TRUE(orphan.ok()) << orphan.message().toStdString();
        ASSERT_TRUE(db.execAll(db.dialect().addForeignKey(fk, false)).ok());
    }
    // The damaged database gives exit code 1, and the verdict names the broken key.
    EXPECT_EQ(run({QStringLiteral("check")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("NENÍ v pořádku"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("PKIDZadPac"))) << err.toStdString();
}

TEST_F(AdminFixture, CheckFindsADamagedSqliteFile)
{
    if (testEngine() != Engine::SQLite)
        GTEST_SKIP() << "a file of the embedded database";
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Data/Velmora%1.db").arg(suffix));
    int page = 0;
    int pageSize = 0;
    {
        Database db;
        ASSERT_TRUE(db.open(*ConnectionSettings::build(Settings(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI"))),
                                                       *ProgramDir::prepare(dir.path()), LoginKind::Own,
                                                       QStringLiteral("Velmora") + suffix)));
        // The index of the Czech surnames: the stock tools cannot even read it.
        page = db.scalar(QStringLiteral("select rootpage from sqlite_master where type='index' and tbl_name='Pacienti' "
                                        "and sql like '%Prijmeni%'"))
                   .valueOr({})
                   .toInt();
        pageSize = db.scalar(QStringLiteral("pragma page_size")).valueOr({}).toInt();
        // The truncating checkpoint moves the write-ahead log into the main file and empties the
        // log, so the raw overwrite below is not undone by pages still in the log.
        ASSERT_TRUE(db.query(QStringLiteral("pragma wal_checkpoint(truncate)")).ok());
    }
    ASSERT_GT(page, 0);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    // Pages are numbered from 1: with page 5 and a page size of 4096 the index starts at byte
    // 16384. The cast keeps the product from overflowing int.
    ASSERT_TRUE(raw.seek(qint64(page - 1) * pageSize));
    raw.write(QByteArray(pageSize, '\x5a'));
    raw.close();

    // The overwritten index page makes the check fail with its verdict on the error stream.
    EXPECT_EQ(run({QStringLiteral("check")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("NENÍ v pořádku"))) << err.toStdString();
}

TEST(AdminInit, ARemoteServerNeedsAPasswordOfThePracticesOwn)
{
    QTemporaryDir dir;
    // Rewrites the settings for each case, so they name a PostgreSQL server with the given
    // [Connect] lines.
    auto write = [&](const QString& connect) {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[Connect]\nEngine=PostgreSQL\n%1").arg(connect).toUtf8());
    };
    auto init = [&](QString& err) {
        QString out;
        QTextStream o(&out), e(&err);
        return AdminCommands(o, e).run({QStringLiteral("--dir"), dir.path(), QStringLiteral("init")}, QString());
    };
    // 192.0.2.1 is a documentation address: nothing may even be tried there.
    for (const char* connect : {"DataSource=192.0.2.1:5432\n", "DataSource=192.0.2.1\nOwnPsw=kwzt\n",
                                "DataSource=192.0.2.1\nOwnPsw=\n", "DataSource=192.0.2.1\nUser=ordinace\n"}) {
        SCOPED_TRACE(connect);
        write(QString::fromLatin1(connect));
        QString err;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(init(err), 1);
        EXPECT_TRUE(err.contains(QStringLiteral("OwnPsw"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("[Connect]"))) << err.toStdString();
        // Three seconds is far below a connection timeout, so passing shows the refusal came from
        // the settings alone.
        EXPECT_LT(timer.elapsed(), 3000) << "refused before any connection attempt";
    }
}

TEST_F(AdminFixture, TheOwnLoginsPasswordReachesTheServerOnlyHashed)
{
    if (testEngine() != Engine::PostgreSQL)
        GTEST_SKIP() << "server logins";
    const Settings settings(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI")));
    const ProgramDir programDir = *ProgramDir::prepare(dir.path());
    const QString name = QStringLiteral("Velmora") + suffix;
    const auto own = ConnectionSettings::build(settings, programDir, LoginKind::Own, name);
    // Installation needs both the own login to create and the administrator login that creates it.
    const auto admin = ConnectionSettings::build(settings, programDir, LoginKind::Administration, name);
    ASSERT_TRUE(own.ok() && admin.ok());
    Database watcher;
    ASSERT_TRUE(watcher.open(TestDatabase::serverParams()).ok());
    QString roleStatement;
    // The progress callback runs during the installation, so the watcher session can look at the
    // installing session between steps.
    const Status created = Installation::createProgramDatabase(*own, *admin, [&](int step, Installation::StepState state) {
        // Right after the login is made, the installing session's last statement is still on view.
        if (step == 1 && state == Installation::StepState::Done)
            roleStatement = watcher
                                .scalar(QStringLiteral("select query from pg_stat_activity where query ilike "
                                                       "'create role%' and pid<>pg_backend_pid()"))
                                .valueOr({})
                                .toString();
    });
    ASSERT_TRUE(created.ok()) << created.message().toStdString();
    // The role statement carries a SCRAM-SHA-256 verifier instead of the password as a quoted
    // literal, yet the own login can still open the database with the password.
    EXPECT_TRUE(roleStatement.contains(QStringLiteral("SCRAM-SHA-256$"))) << roleStatement.toStdString();
    EXPECT_FALSE(roleStatement.contains(QStringLiteral("'") + own->password + QStringLiteral("'")))
        << roleStatement.toStdString();
    Database asOwn;
    EXPECT_TRUE(asOwn.open(*own).ok()) << "the own login works with its password";
}

TEST(IntegrityCheckOnTheServer, UsesAmcheckWhereTheAdministratorInstalledIt)
{
    VELMORA_REQUIRE_ENGINE();
    if (testEngine() != Engine::PostgreSQL)
        GTEST_SKIP() << "a server extension";
    TestDatabase t;
    // Without the extension the check uses its plain method and finds no faults.
    auto plain = IntegrityCheck::run(t.db());
    ASSERT_TRUE(plain.ok()) << plain.message().toStdString();
    EXPECT_TRUE(plain->faults.isEmpty()) << plain->faults.join(u'\n').toStdString();
    EXPECT_FALSE(plain->method.contains(QStringLiteral("amcheck")));

    auto installed = t.db().exec(QStringLiteral("create extension if not exists amcheck"));
    // Creating the extension can fail for lack of the module or of rights, so the test then skips
    // instead of failing.
    if (!installed)
        GTEST_SKIP() << "amcheck is not available on this server";
    // A patient row puts something into the indexes the extension then verifies.
    ASSERT_TRUE(t.db().exec(QStringLiteral("insert into Pacienti (Prijmeni, Jmeno) values ('Čermák', 'Jan')")).ok());
    auto checked = IntegrityCheck::run(t.db());
    ASSERT_TRUE(checked.ok()) << checked.message().toStdString();
    EXPECT_TRUE(checked->method.contains(QStringLiteral("amcheck")));
    EXPECT_TRUE(checked->faults.isEmpty()) << checked->faults.join(u'\n').toStdString();
}

namespace {

TEST_F(AdminFixture, ReduceDeletesOnlyDataThreeYearsOldAndCountsTheRows)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    // Yesterday's referral is one of two referrals for the same patient; the other one, from 2019,
    // has one procedure.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_EQ(run({QStringLiteral("sql"),
                   script(QStringLiteral(
                              "insert into Lekari (ICZ, Prijmeni, Platnost) values ('12345678', 'Černý', 0);\n"
                              "insert into Pacienti (RC, Prijmeni, KodZP) values ('8001011234', 'Starý', '111');\n"
                              "insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DatumZad, DiagZakl)\n"
                              " select IDPacienta, RC, '111', '12345678', '12345678', '2019-05-01', 'M545' from Pacienti;\n"
                              "insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DatumZad, DiagZakl)\n"
                              " select IDPacienta, RC, '111', '12345678', '12345678', '%1', 'M545' from Pacienti;\n"
                              "insert into Vykony (PKPacienta, PKZadanky, KodZP, Datum, Vykon, Pocet)\n"
                              " select PKPacienta, IDZadanky, '111', '2019-05-02', '21001', 1 from Zadanky where "
                              "DatumZad<'2020-01-01';\n")
                              .arg(yesterday))}),
              0)
        << err.toStdString();
    const struct
    {
        QStringList arguments;
        int exit;
        const char* said;
    } refused[] = {
        {{QStringLiteral("--before"), QDate::currentDate().addYears(-2).toString(Qt::ISODate)}, 1,
         "Mohou být smazána jen data starší tří let!"},
        {{QStringLiteral("--before"), QStringLiteral("2099-01-01")}, 1, "Mohou být smazána jen data starší tří let!"},
        {{QStringLiteral("--before"), QStringLiteral("1.1.2020")}, 1, "Chybné datum"},
        {{QStringLiteral("--after"), QStringLiteral("2020-01-01")}, 1, "Neznámý přepínač --after"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(run(QStringList{QStringLiteral("reduce")} + c.arguments), c.exit) << c.said;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
    }
    // With a cut-off of 2020-01-01 the old procedure and the old referral go. The patient, who
    // still has yesterday's referral, is not counted.
    ASSERT_EQ(run({QStringLiteral("reduce"), QStringLiteral("--before"), QStringLiteral("2020-01-01")}), 0)
        << err.toStdString();
    // The counts come one line per table in a fixed order, including tables with nothing deleted.
    EXPECT_EQ(out, QStringLiteral("Vykony: 1\nZadanky: 1\nPacienti: 0\nDavkyZP: 0\nFaktury: 0\nHistorie: 0\n"));
}

TEST_F(AdminFixture, ConvertLoadsTheGroupsFromTheScriptFolder)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    // Group scripts are read from FileSQL, one file per group under its own name.
    auto write = [this](const char* name, const QString& text) {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("FileSQL/") + QString::fromLatin1(name) + QStringLiteral(".SQL")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    QString postal;
    // Six postal inserts, the fifth of which names a column that does not exist.
    for (int i = 1; i <= 6; ++i)
        postal += i == 5 ? QStringLiteral("insert into PSC (PSC, Neni) values ('1100%1', 'X');\n").arg(i)
                         : QStringLiteral("insert into PSC (PSC, Misto) values ('1100%1', 'Praha');\n").arg(i);
    write("PSC", postal);
    write("Pracov", QString());
    // The error in the postal script fails the whole command with exit code 1. The postal line
    // still comes first in the output, although the staff group is named first in --tables. The
    // empty staff script reports 0 rows, and the output also holds the staff member expected
    // there.
    EXPECT_EQ(run({QStringLiteral("convert"), QStringLiteral("--tables"), QStringLiteral("Pracovnici,PSC")}), 1);
    EXPECT_EQ(out.section(u'\n', 0, 0), QStringLiteral("PSC: 5")) << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Chyba v příkazu 5"))) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Pracovnici: 0")));
    EXPECT_TRUE(out.contains(QStringLiteral("99 Administrátor"))) << out.toStdString();

    // A group name the command does not know is refused by name, with exit code 1.
    EXPECT_EQ(run({QStringLiteral("convert"), QStringLiteral("--tables"), QStringLiteral("Kocky")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Neznámá skupina Kocky"))) << err.toStdString();
}

} // namespace
