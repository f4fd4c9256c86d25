/*
 * Builds and removes per-test databases on the engine chosen through environment variables. The
 * constructor makes a unique name from the process id and a process-wide counter and creates a
 * Data folder in a temporary program folder. On PostgreSQL it first creates the database through
 * an administration connection. It then opens the database and optionally builds the schema. The
 * destructor closes the database and, on PostgreSQL, drops it. openAnother and writeSettings both
 * reuse m_params, so they reach the same database.
 */
#include "support/TestDatabase.h"

#include "data/SchemaBuilder.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace velmora::test {

Engine testEngine()
{
    // The comparison ignores case. Unset or any other value selects SQLite.
    return qEnvironmentVariable("VELMORA_TEST_ENGINE").compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0
               ? Engine::PostgreSQL
               : Engine::SQLite;
}

bool postgresAvailable()
{
    // Only the variable's presence counts; the server is not contacted here.
    return !qEnvironmentVariable("VELMORA_TEST_PG").isEmpty();
}

ConnectionParams TestDatabase::serverParams()
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    const QString server = qEnvironmentVariable("VELMORA_TEST_PG", QStringLiteral("127.0.0.1:5432"));
    p.host = server.section(QLatin1Char(':'), 0, 0);
    // A missing or non-numeric port parses to 0 and falls back to 5432, so a value with no colon
    // keeps only the host.
    p.port = server.section(QLatin1Char(':'), 1, 1).toInt();
    if (p.port == 0)
        p.port = 5432;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("master");
    p.workstationId = QStringLiteral("test");
    return p;
}

TestDatabase::TestDatabase(int version)
{
    // The counter is shared by every TestDatabase in the process and the pid separates parallel
    // test processes. For example, pid 4711 and counter 2 give VelmoraT4711_2.
    static QAtomicInt counter;
    const QString name = QStringLiteral("VelmoraT%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1));
    // The Data folder is where the SQLite files go, named by m_params.database.
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    if (testEngine() == Engine::PostgreSQL) {
        m_params = serverParams();
        Database admin;
        const Status opened = admin.open(m_params);
        EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
        // Quoting keeps the mixed-case name as written. PostgreSQL would otherwise fold it to
        // lower case, and the later open by exact name would miss it.
        auto created = admin.exec(QStringLiteral("create database \"%1\"").arg(name));
        EXPECT_TRUE(created.ok()) << created.message().toStdString();
    } else {
        m_params.engine = Engine::SQLite;
        m_params.dataDir = QDir(m_dir.path()).filePath(QStringLiteral("Data"));
    }
    m_params.database = name;
    const Status opened = m_db.open(m_params, true);
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    // Version 0 skips the schema build and leaves an empty database.
    if (version > 0) {
        const Status built = SchemaBuilder::create(m_db, version, true);
        EXPECT_TRUE(built.ok()) << built.message().toStdString();
    }
}

TestDatabase::~TestDatabase()
{
    // The test's own connection is closed first. "with (force)" also ends any other sessions still
    // connected, such as an openAnother left open.
    m_db.close();
    if (m_params.engine == Engine::PostgreSQL) {
        Database admin;
        // If the administration connection fails, the database is left on the server without a
        // report.
        if (admin.open(serverParams()))
            admin.exec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(m_params.database));
    }
}

// A failed open is only an expectation, so the caller still receives the unopened connection.
std::unique_ptr<Database> TestDatabase::openAnother() const
{
    auto other = std::make_unique<Database>();
    const Status opened = other->open(m_params);
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    return other;
}

void TestDatabase::writeSettings(const QString& extraConnectLines) const
{
    QFile ini(QDir(m_dir.path()).filePath(QStringLiteral("Velmora.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("[Connect]\n");
    // The Velmora prefix is cut from the name, so VelmoraT4711_2 is written as DBF=T4711_2.
    text += QStringLiteral("DBF=%1\n").arg(m_params.database.mid(QStringLiteral("Velmora").size()));
    if (m_params.engine == Engine::PostgreSQL) {
        text += QStringLiteral("Engine=PostgreSQL\nDataSource=%1:%2\nUser=postgres\n")
                    .arg(m_params.host)
                    .arg(m_params.port);
    }
    // The extra lines are appended as given, so the caller supplies their line breaks.
    text += extraConnectLines;
    ini.write(text.toUtf8());
}

} // namespace velmora::test
