/*
 * Creates the program database for either engine and reports progress through an optional
 * callback, as steps 1 to 4, each Started and then Done or Skipped. For SQLite the database is a
 * file in the data directory. For PostgreSQL, an administration connection to "master" creates the
 * login and the database, the schema is filled through the own login, and ownership is handed over
 * last. An existing database ends the run with a failure and nothing changed. A failure while
 * filling removes what was created: the SQLite files, or the PostgreSQL database.
 */
#include "data/Installation.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

namespace velmora::Installation {

namespace {

// Calls the callback only when one was given, since a default-constructed StepFn is empty.
void report(const StepFn& steps, int step, StepState state)
{
    if (steps)
        steps(step, state);
}

Status alreadyExists(const QString& database)
{
    return Status::failure(
        QStringLiteral("Databáze %1 již existuje. Instalace nic nepřepisuje.").arg(database));
}

// Removes the database file and its "-wal" and "-shm" companions, so a failed fill leaves no
// partial database behind.
void removeSqliteFiles(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QString::fromLatin1(suffix));
}

Status createSqlite(const ConnectionParams& own, const StepFn& steps)
{
    report(steps, 1, StepState::Started);
    report(steps, 1, StepState::Skipped); // SQLite has no logins of its own
    report(steps, 2, StepState::Started);
    const QString file = own.sqliteFile();
    // Checked before opening, so an existing file is reported as an existing database rather than
    // opened.
    if (QFileInfo::exists(file))
        return alreadyExists(own.database);
    if (!QFileInfo(own.dataDir).isDir())
        return Status::failure(QStringLiteral("Složka %1 neexistuje.").arg(own.dataDir));
    Database db;
    if (Status s = db.open(own, true); !s)
        return Status::failure(QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(file, s.message()));
    report(steps, 2, StepState::Done);
    report(steps, 3, StepState::Started);
    // On failure the connection is closed before the files are removed, and the builder's status
    // is returned unchanged.
    if (Status s = SchemaBuilder::create(db, Schema::kCurrentVersion, true); !s) {
        db.close();
        removeSqliteFiles(file);
        return s;
    }
    report(steps, 3, StepState::Done);
    // There is nothing to hand over for SQLite, but step 4 is still reported so the callback sees
    // all four steps.
    report(steps, 4, StepState::Started);
    report(steps, 4, StepState::Done);
    return {};
}

bool isThisComputer(const QString& host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || address.isLoopback() ||
           host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

Status createPostgres(const ConnectionParams& own, ConnectionParams admin, const StepFn& steps)
{
    // Every copy of the program knows the shipped password: on a server others can reach it would open
    // the practice's data to anyone.
    if (own.passwordIsShippedDefault && !isThisComputer(own.host))
        return Status::failure(
            QStringLiteral("Server %1 není na tomto počítači, a vlastní přihlášení programu (%2) by mělo "
                           "dodávané výchozí heslo.\nZvolte heslo a zapište je do souboru nastavení Velmora.INI, "
                           "oddíl [Connect], klíč OwnPsw (je-li uveden klíč User, pak klíč Psw); pak instalaci spusťte znovu.")
                .arg(own.host, own.user));
    // Server-level statements run on the administration login connected to "master", not to the
    // program database.
    admin.database = QStringLiteral("master");
    Database server;
    if (Status s = server.open(admin); !s)
        return Status::failure(QStringLiteral(" Připojení k SQL serveru se nezdařilo !\n") + s.message());

    report(steps, 1, StepState::Started);
    auto roleExists = server.scalar(QStringLiteral("select 1 from pg_roles where rolname=:role"),
                                    {{QStringLiteral(":role"), own.user}});
    if (!roleExists)
        return roleExists.status();
    // A null scalar means no row was found, so the role is created; an existing role is kept as it
    // is, password included.
    if (roleExists->isNull()) {
        // Only the verifier reaches the statement text, which the server may log.
        const auto verifier = server.passwordVerifier(own.user, own.password);
        if (!verifier)
            return verifier.status();
        if (Status s = execServerFormatted(server,
                                     QStringLiteral("'create role %I login password %L', cast(:role as text), "
                                                    "cast(:verifier as text)"),
                                     {{QStringLiteral(":role"), own.user}, {QStringLiteral(":verifier"), *verifier}});
            !s)
            return s;
        report(steps, 1, StepState::Done);
    } else {
        report(steps, 1, StepState::Skipped); // an existing login is no error
    }
    // The administration login must be able to act as the own login to give it the database.
    execServerFormatted(server, QStringLiteral("'grant %I to current_user', cast(:role as text)"),
                  {{QStringLiteral(":role"), own.user}});

    report(steps, 2, StepState::Started);
    const SqlParams database{{QStringLiteral(":database"), own.database}, {QStringLiteral(":role"), own.user}};
    auto dbExists = server.scalar(QStringLiteral("select 1 from pg_database where datname=:database"),
                                  {{QStringLiteral(":database"), own.database}});
    if (!dbExists)
        return dbExists.status();
    if (!dbExists->isNull())
        return alreadyExists(own.database);
    if (Status s = createDatabase(server, own.database, own.user); !s)
        return s;
    report(steps, 2, StepState::Done);

    report(steps, 3, StepState::Started);
    // Filled through the own login, so that every table belongs to it.
    Database fresh;
    // The connection is closed whether or not filling succeeded, and dropDatabase then uses its
    // default Force.
    Status filled = fresh.open(own);
    if (filled)
        filled = SchemaBuilder::create(fresh, Schema::kCurrentVersion, true);
    fresh.close();
    if (!filled) {
        dropDatabase(server, own.database);
        return filled;
    }
    report(steps, 3, StepState::Done);

    report(steps, 4, StepState::Started);
    if (Status s = execServerFormatted(server, QStringLiteral("'alter database %I owner to %I', cast(:database as text), cast(:role as text)"), database);
        !s)
        return s;
    report(steps, 4, StepState::Done);
    return {};
}

} // namespace

Status execServerFormatted(Database& server, const QString& pattern, const SqlParams& params)
{
    // For example, the pattern "'drop database %I', cast(:database as text)" becomes "select
    // format('drop database %I', cast(:database as text))". The scalar result is the finished
    // statement, which exec then runs without parameters.
    auto statement = server.scalar(QStringLiteral("select format(%1)").arg(pattern), params);
    if (!statement)
        return statement.status();
    return server.exec(statement->toString()).status();
}

Status createDatabase(Database& server, const QString& database, const QString& owner)
{
    return execServerFormatted(server,
                         QStringLiteral("'create database %I owner %I encoding ''UTF8'' template template0', "
                                        "cast(:database as text), cast(:owner as text)"),
                         {{QStringLiteral(":database"), database}, {QStringLiteral(":owner"), owner}});
}

Status renameDatabase(Database& server, const QString& from, const QString& to)
{
    return execServerFormatted(server,
                               QStringLiteral("'alter database %I rename to %I', cast(:from as text), cast(:to as text)"),
                               {{QStringLiteral(":from"), from}, {QStringLiteral(":to"), to}});
}

Status dropDatabase(Database& server, const QString& database, Drop drop)
{
    // Force adds "with (force)", which ends other sessions on the database. "if exists" makes
    // dropping a database that is not there succeed.
    const QString pattern = drop == Drop::Force
                                ? QStringLiteral("'drop database if exists %I with (force)', cast(:database as text)")
                                : QStringLiteral("'drop database if exists %I', cast(:database as text)");
    return execServerFormatted(server, pattern, {{QStringLiteral(":database"), database}});
}

Status createProgramDatabase(const ConnectionParams& own, const ConnectionParams& admin, const StepFn& steps)
{
    // Every engine other than SQLite takes the PostgreSQL path, where `admin` is copied so that
    // its database can be switched to "master".
    return own.engine == Engine::SQLite ? createSqlite(own, steps) : createPostgres(own, admin, steps);
}

} // namespace velmora::Installation
