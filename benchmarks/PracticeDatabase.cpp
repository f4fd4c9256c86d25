/*
 * Opens the database a benchmark works on and prints its result lines. openPractice turns a
 * program folder into connection parameters the way the program does for its own login: it
 * resolves the folder, reads its settings file and takes the database name from it. openDatabase
 * checks the engine word and its location, and then hands off either to openPractice or to
 * Database::open.
 */
#include "PracticeDatabase.h"

#include "BenchArguments.h"
#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"

#include <QFileInfo>

#include <cstdio>

namespace velmora::bench {

Status openPractice(Database& db, const QString& programDir)
{
    // The folder is checked first so that a mistyped path is reported by name.
    if (!QFileInfo(programDir).isDir())
        return Status::failure(QStringLiteral("no program folder %1").arg(programDir));
    const auto dir = ProgramDir::resolve(programDir, QString());
    if (!dir)
        return dir.status();
    const Settings settings(dir->settingsFile());
    const auto name = ConnectionSettings::databaseName(settings);
    if (!name)
        return name.status();
    const auto params = ConnectionSettings::build(settings, *dir, LoginKind::Own, *name);
    if (!params)
        return params.status();
    return db.open(*params);
}

int openDatabase(Database& db, const QString& first, const QString& second)
{
    ConnectionParams p;
    if (first == QLatin1String("sqlite")) {
        const QFileInfo file(second);
        if (!file.isFile() || file.suffix() != QLatin1String("db")) {
            std::fprintf(stderr, "no database file %s (NAME.db)\n", qPrintable(second));
            return 2;
        }
        p.engine = Engine::SQLite;
        p.dataDir = file.absolutePath();
        // completeBaseName drops only the last suffix: "/data/Velmora.db" gives the folder "/data"
        // and the database "Velmora".
        p.database = file.completeBaseName();
    } else if (first == QLatin1String("postgresql")) {
        // "localhost:5432/velmora" gives server "localhost:5432", port 5432, host "localhost" and
        // database "velmora". Without a '/' the database is empty and the call is refused.
        const QString server = second.section(QLatin1Char('/'), 0, 0);
        const auto port = number(server.section(QLatin1Char(':'), 1), 1, 65535);
        p.engine = Engine::PostgreSQL;
        p.host = server.section(QLatin1Char(':'), 0, 0);
        p.database = second.section(QLatin1Char('/'), 1);
        p.user = QStringLiteral("postgres");
        if (!port || p.host.isEmpty() || p.database.isEmpty()) {
            std::fprintf(stderr, "the connection is HOST:PORT/DATABASE\n");
            return 2;
        }
        p.port = *port;
    } else if (first != QLatin1String("--practice")) {
        std::fprintf(stderr, "the engine is sqlite or postgresql, or --practice DIR\n");
        return 2;
    }
    // For --practice, p stays default and only the folder is used.
    const Status opened = first == QLatin1String("--practice") ? openPractice(db, second) : db.open(p);
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.message()));
        return 1;
    }
    return 0;
}

void printResult(const char* operation, double medianMs, double engineMs)
{
    // The engine column stays empty when engineMs is 0 or less. The temporary behind qPrintable
    // lives until the end of the full expression, so printf reads valid text.
    std::printf("BENCH\t%s\t%.1f\t%s\n", operation, medianMs,
                engineMs > 0 ? qPrintable(QString::number(engineMs, 'f', 1)) : "");
}

} // namespace velmora::bench
