// Timings of the foundation for a person to read: foundation_bench [host:port]
// Creating a new program database, then opening it and checking its data version, on SQLite and, when a
// PostgreSQL server is named (user postgres, no password), there too.
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace velmora;

namespace {

// Times creating the program database through the admin connection, printing its failure message
// but going on, then three rounds of opening a fresh Database and checking the data version, in
// microseconds.
void measure(QTextStream& out, ConnectionParams own, const ConnectionParams& admin)
{
    QElapsedTimer timer;
    timer.start();
    const Status created = Installation::createProgramDatabase(own, admin);
    out << engineName(own.engine) << ": new database " << timer.elapsed() << " ms"
        << (created ? QString() : QStringLiteral(" (") + created.message() + QLatin1Char(')')) << Qt::endl;
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        Database db;
        const Status opened = db.open(own);
        // The version check runs only when opening succeeded; either failure prints "(failed)".
        const bool ok = opened && DataUpgrade(db, {}).upgrade();
        out << engineName(own.engine) << ": open and check version " << timer.nsecsElapsed() / 1000 << " µs"
            << (ok ? QString() : QStringLiteral(" (failed)")) << Qt::endl;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // More than one argument, or one starting with "--", prints the usage.
    if (argc > 2 || (argc > 1 && QByteArray(argv[1]).startsWith("--"))) {
        std::fprintf(stderr, "usage: foundation_bench [host:port]\n");
        return 2;
    }
    QTextStream out(stdout);
    // The temporary folder is removed when main returns; SQLite uses the same parameters as its
    // own and admin connection.
    QTemporaryDir dir;
    ConnectionParams sqlite;
    sqlite.engine = Engine::SQLite;
    sqlite.database = QStringLiteral("VelmoraBench");
    sqlite.dataDir = dir.path();
    measure(out, sqlite, sqlite);

    if (argc > 1) {
        const QString server = QString::fromLocal8Bit(argv[1]);
        ConnectionParams admin;
        admin.engine = Engine::PostgreSQL;
        admin.host = server.section(QLatin1Char(':'), 0, 0);
        // A server given without ":port" yields port 0.
        admin.port = server.section(QLatin1Char(':'), 1, 1).toInt();
        admin.user = QStringLiteral("postgres");
        admin.database = QStringLiteral("master");
        ConnectionParams own = admin;
        // The process id in the name keeps concurrent runs on one server from sharing a database.
        own.database = QStringLiteral("VelmoraBench%1").arg(QCoreApplication::applicationPid());
        measure(out, own, admin);
        // Drops the benchmark database through the admin connection; "with (force)" ends other
        // sessions on it, and a failure is ignored.
        Database cleanup;
        if (cleanup.open(admin))
            cleanup.exec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(own.database));
    }
    return 0;
}
