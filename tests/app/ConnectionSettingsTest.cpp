/*
 * Checks that the connection parameters, engine and database name are read from an INI file in a
 * temporary program folder, and that Settings copes with unreadable files, bad values and
 * single-key writes. Each test builds a Folder, which writes the INI text and then opens
 * ProgramDir and Settings over it. The test passes those to ConnectionSettings::build, engine,
 * databaseName or check and compares the results. Table-driven tests stream the INI text into each
 * expectation, so a failure names its case.
 */
#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

// Members are destroyed in reverse order, so settings and programDir go before dir deletes the
// folder.
struct Folder
{
    // The INI is written first and the optionals are emplaced afterwards, so ProgramDir and
    // Settings see the file's contents when they are built.
    Folder(const QString& ini)
    {
        // The file name must match what ProgramDir::settingsFile() returns;
        // WritesOneKeyAndKeepsTheRest reads the same file back through it.
        QFile file(QDir(dir.path()).filePath(QStringLiteral("Velmora.INI")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();
        programDir.emplace(*ProgramDir::prepare(dir.path()));
        settings.emplace(programDir->settingsFile());
    }
    QTemporaryDir dir;
    std::optional<ProgramDir> programDir;
    std::optional<Settings> settings;
};

} // namespace

TEST(ConnectionSettings, LoginsFollowTheSettingsFile)
{
    struct Case
    {
        const char* ini;
        LoginKind login;
        const char* user;
        const char* password;
        const char* host;
        int port;
    };
    // An empty INI gives each login its own default user and password on localhost:5432. User
    // replaces both users, and without Psw both logins take the administration default password.
    // Section and key names match in any case. A backslash instance form of DataSource falls back
    // to localhost:5432. "host:port" is split into 5433, and a bare host keeps 5432. AdminUser
    // changes only the administration user name.
    const Case cases[] = {
        // No Connect section: every value from the shipped defaults.
        {"", LoginKind::Own, "tamu", "kwzt", "localhost", 5432},
        {"", LoginKind::Administration, "sa", "xbQR58/37", "localhost", 5432},
        // A named user serves both logins with Psw, never the fixed own password.
        {"[Connect]\nUser=ordinace\n", LoginKind::Own, "ordinace", "xbQR58/37", "localhost", 5432},
        {"[connect]\nuser=ordinace\nPsw=heslo\n", LoginKind::Administration, "ordinace", "heslo", "localhost", 5432},
        {"[Connect]\nDataSource=.\\mssqlvm\n", LoginKind::Own, "tamu", "kwzt", "localhost", 5432},
        {"[Connect]\nDataSource=db.ordinace.cz:5433\n", LoginKind::Own, "tamu", "kwzt", "db.ordinace.cz", 5433},
        {"[Connect]\nDataSource=server\nAdminUser=postgres\n", LoginKind::Administration, "postgres", "xbQR58/37",
         "server", 5432},
    };
    for (const Case& c : cases) {
        Folder f(QString::fromUtf8(c.ini));
        auto params = ConnectionSettings::build(*f.settings, *f.programDir, c.login, QStringLiteral("Velmora"));
        // ASSERT stops this test here, because dereferencing a failed result below would not be
        // meaningful.
        ASSERT_TRUE(params.ok()) << c.ini;
        EXPECT_EQ(params->user, QString::fromUtf8(c.user)) << c.ini;
        EXPECT_EQ(params->password, QString::fromUtf8(c.password)) << c.ini;
        EXPECT_EQ(params->host, QString::fromUtf8(c.host)) << c.ini;
        EXPECT_EQ(params->port, c.port) << c.ini;
    }
}

// Checks the default name and engine, DBF appended as a suffix ("Velmora" plus "2" gives
// "Velmora2"), and a lower-case engine value. A DBF value containing quotes and a semicolon is
// refused by both databaseName and build. The hostile case also has a non-numeric port.
TEST(ConnectionSettings, DatabaseNameAndBadValues)
{
    Folder plain(QString{});
    EXPECT_EQ(*ConnectionSettings::databaseName(*plain.settings), QStringLiteral("Velmora"));
    EXPECT_EQ(*ConnectionSettings::engine(*plain.settings), Engine::SQLite);
    Folder second(QStringLiteral("[Connect]\nDBF=2\nEngine=postgresql\n"));
    EXPECT_EQ(*ConnectionSettings::databaseName(*second.settings), QStringLiteral("Velmora2"));
    EXPECT_EQ(*ConnectionSettings::engine(*second.settings), Engine::PostgreSQL);
    Folder hostile(QStringLiteral("[Connect]\nDBF=x\"; drop database y\nDataSource=host:port\n"));
    EXPECT_FALSE(ConnectionSettings::databaseName(*hostile.settings).ok());
    EXPECT_FALSE(ConnectionSettings::build(*hostile.settings, *hostile.programDir, LoginKind::Own,
                                           QStringLiteral("Velmora"))
                     .ok());
    // The control bytes and the line without "=" must not stop parsing. The non-numeric Timer
    // falls back to the default of 90.
    Folder garbage(QStringLiteral("[DB]\nTimer=abc\n\x01\x02 nonsense\n"));
    EXPECT_EQ(garbage.settings->intValue(QStringLiteral("DB"), QStringLiteral("Timer"), 90), 90);
}

TEST(ConnectionSettings, OnlyAKnownEngineIsTaken)
{
    // The engine value is trimmed and matched in any case, and an empty value means SQLite.
    // Near-miss spellings and other engines give an error instead of a default.
    const std::pair<const char*, std::optional<Engine>> cases[] = {
        {"[Connect]\nEngine=SQLite\n", Engine::SQLite},
        {"[Connect]\nEngine= sqlite \n", Engine::SQLite},
        {"[Connect]\nEngine=\n", Engine::SQLite},
        {"[Connect]\nEngine=POSTGRESQL\n", Engine::PostgreSQL},
        {"[Connect]\nEngine=PostgresSQL\n", std::nullopt},
        {"[Connect]\nEngine=Postgres\n", std::nullopt},
        {"[Connect]\nEngine=MSSQL\n", std::nullopt},
    };
    for (const auto& [ini, expected] : cases) {
        Folder f(QString::fromUtf8(ini));
        const auto engine = ConnectionSettings::engine(*f.settings);
        const auto params = ConnectionSettings::build(*f.settings, *f.programDir, LoginKind::Own, QStringLiteral("Velmora"));
        ASSERT_EQ(engine.ok(), expected.has_value()) << ini;
        EXPECT_EQ(params.ok(), expected.has_value()) << ini;
        if (expected) {
            EXPECT_EQ(*engine, *expected) << ini;
            EXPECT_EQ(params->engine, *expected) << ini;
        } else {
            // The engine error names the key, while build's message lists both engines it accepts.
            EXPECT_TRUE(engine.message().contains(QStringLiteral("Engine"))) << ini;
            EXPECT_TRUE(params.message().contains(QStringLiteral("SQLite a PostgreSQL"))) << ini;
        }
    }
}

TEST(ConnectionSettings, TheShippedOwnPasswordIsMarked)
{
    // passwordIsShippedDefault is set when the own login ends up with a default password. That
    // happens when OwnPsw is missing, repeats the default, or is empty, and also when a named User
    // has no Psw and so gets the administration default. Only a password supplied in the file
    // clears it.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"[Connect]\nOwnPsw=kwzt\n", true},
        {"[Connect]\nOwnPsw=\n", true},
        {"[Connect]\nOwnPsw=Ordinace-2026\n", false},
        {"[Connect]\nUser=ordinace\n", true},
        {"[Connect]\nUser=ordinace\nPsw=Ordinace-2026\n", false},
    };
    for (const auto& [ini, shipped] : cases) {
        Folder f(QString::fromUtf8(ini));
        const auto own = ConnectionSettings::build(*f.settings, *f.programDir, LoginKind::Own, QStringLiteral("Velmora"));
        ASSERT_TRUE(own.ok()) << ini;
        EXPECT_EQ(own->passwordIsShippedDefault, shipped) << ini;
    }
}

TEST(Settings, AFileThatCannotBeReadIsNeverTakenForTheDefaults)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Velmora.INI"));
    // A missing file is not an error, while a file that exists but cannot be read is.
    EXPECT_TRUE(Settings(path).readStatus().ok()) << "a missing file means the shipped defaults";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is passed explicitly because the UTF-16 data holds zero bytes that would end a C
    // string. The leading two bytes are the little-endian byte order mark.
    file.write(QByteArray("\xff\xfe[\0C\0o\0n\0n\0e\0c\0t\0]\0", 20));
    file.close();
    Settings utf16(path);
    ASSERT_FALSE(utf16.readStatus().ok());
    EXPECT_TRUE(utf16.readStatus().message().contains(path));
    // check fails on its own when the settings file could not be read, with no connection attempt.
    EXPECT_FALSE(ConnectionSettings::check(utf16).ok());
    // Writing the scanner settings must not replace the unreadable file by one line.
    EXPECT_FALSE(utf16.setValue(QStringLiteral("Scanner"), QStringLiteral("DPI"), QStringLiteral("300")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The size is unchanged at 20 bytes, so the refused setValue left the file untouched.
    EXPECT_EQ(file.size(), 20);
}

TEST(ConnectionSettings, UnreachableServerAndMissingFileFailCleanly)
{
    // Port 1 on the loopback address is expected to have no listener, so open must fail instead of
    // hanging or crashing.
    Folder f(QStringLiteral("[Connect]\nEngine=PostgreSQL\nDataSource=127.0.0.1:1\n"));
    auto params = ConnectionSettings::build(*f.settings, *f.programDir, LoginKind::Own, QStringLiteral("Velmora"));
    Database db;
    EXPECT_FALSE(db.open(*params).ok());
    EXPECT_FALSE(db.isOpen());
    Folder local(QString{});
    auto file = ConnectionSettings::build(*local.settings, *local.programDir, LoginKind::Own, QStringLiteral("Velmora"));
    // The same Database object is reused after a failed open. With the default SQLite settings,
    // opening fails and must not create the database file as a side effect.
    EXPECT_FALSE(db.open(*file).ok());
    EXPECT_FALSE(QFile::exists(file->sqliteFile()));
}

TEST(Settings, WritesOneKeyAndKeepsTheRest)
{
    // The leading comment with non-ASCII text and the blank line between sections must survive the
    // rewrite byte for byte in UTF-8.
    Folder f(QStringLiteral("; poznámka\n[Connect]\nDBF=2\n\n[Scanner]\nDPI=150\n"));
    ASSERT_TRUE(f.settings->setValue(QStringLiteral("Scanner"), QStringLiteral("DPI"), QStringLiteral("300")));
    ASSERT_TRUE(f.settings->setValue(QStringLiteral("Scanner"), QStringLiteral("Color"), QStringLiteral("1")));
    QFile file(f.programDir->settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An existing key is replaced in place, and a new key is appended at the end of its own
    // section.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("; poznámka\n[Connect]\nDBF=2\n\n[Scanner]\nDPI=300\nColor=1\n"));
    EXPECT_EQ(f.settings->value(QStringLiteral("Scanner"), QStringLiteral("DPI")), QStringLiteral("300"));
    // It holds the logins: once the program writes it, it is its owner's alone.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther),
              QFileDevice::Permissions());
}
