#include "data/Database.h"
#include "service/AdminCommands.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
        suffix = QStringLiteral("A%1").arg(QCoreApplication::applicationPid());
        role = QStringLiteral("vmown%1").arg(QCoreApplication::applicationPid());
        QString ini = QStringLiteral("[Connect]\nDBF=%1\n").arg(suffix);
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
        if (testEngine() == Engine::PostgreSQL && test::postgresAvailable()) {
            Database admin;
            if (admin.open(TestDatabase::serverParams())) {
                admin.exec(QStringLiteral("drop database if exists \"Velmora%1\" with (force)").arg(suffix));
                admin.exec(QStringLiteral("drop role if exists %1").arg(role));
            }
        }
    }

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

TEST_F(AdminFixture, InitCreatesOnceAndVersionReads18)
{
    ASSERT_EQ(run({QStringLiteral("init")}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("byla vytvořena")));
    ASSERT_EQ(run({QStringLiteral("version")}), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("18"));

    ASSERT_EQ(run({QStringLiteral("sql"), script(QStringLiteral("insert into Lekari (ICZ, Prijmeni)\n"
                                                                "values ('12345678', 'NOVÁK');\n"
                                                                "insert into Lekari (ICZ) values ('22345678');\n"))}),
              0)
        << err.toStdString();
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
    EXPECT_EQ(run({QStringLiteral("sql"), path}), 1);
    EXPECT_EQ(err.trimmed(), QStringLiteral("Chyba v příkazu 3"));
}

TEST_F(AdminFixture, MissingDatabaseAndBadArgumentsGiveCzechErrors)
{
    EXPECT_EQ(run({QStringLiteral("version")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("se nezdařilo")));
    EXPECT_EQ(run({QStringLiteral("frobnicate")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("Použití")));
    QStringList missingDir{QStringLiteral("--dir"), QStringLiteral("/nonexistent/velmora"), QStringLiteral("version")};
    QString o, e;
    QTextStream os(&o), es(&e);
    EXPECT_EQ(AdminCommands(os, es).run(missingDir, QString()), 1);
    EXPECT_TRUE(e.contains(QStringLiteral("neexistuje")));
}
