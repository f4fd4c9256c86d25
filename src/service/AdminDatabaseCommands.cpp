/*
 * Implements the database-level commands: creating the program database, reporting its stored data
 * version, upgrading it and checking its integrity. Each takes the shared context and ignores its
 * argument list. All but init open the existing database through the context first; init resolves
 * both connection parameter sets itself because the database is not there yet. A failure goes
 * through the context's fail and exits 1; a success prints one result line on out and returns 0.
 */
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Installation.h"
#include "data/IntegrityCheck.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

namespace velmora::AdminDatabaseCommands {

int init(AdminContext& c, const QStringList&)
{
    // Both logins are resolved before anything is created, so a settings fault stops init with
    // nothing done.
    const auto own = c.params(LoginKind::Own);
    if (!own)
        return c.fail(own.message());
    const auto admin = c.params(LoginKind::Administration);
    if (!admin)
        return c.fail(admin.message());
    if (Status s = Installation::createProgramDatabase(*own, *admin); !s)
        return c.fail(QStringLiteral("Instalace %1 NEPROBĚHLA dobře.\n%2").arg(c.databaseName(), s.message()));
    c.out() << QStringLiteral("Databáze %1 byla vytvořena.").arg(c.databaseName()) << Qt::endl;
    return 0;
}

int version(AdminContext& c, const QStringList&)
{
    Database db;
    if (!c.open(db))
        return 1;
    // Only reads the version kept in the database; unlike upgrade it changes nothing.
    const auto version = DataUpgrade(db, c.print()).storedVersion();
    if (!version)
        return c.fail(version.message());
    c.out() << *version << Qt::endl;
    return 0;
}

int upgrade(AdminContext& c, const QStringList&)
{
    Database db;
    if (!c.open(db))
        return 1;
    if (!DataUpgrade(db, c.print()).upgrade())
        return c.fail(QStringLiteral("Chybná verze datového souboru.\n     Databázi nelze použít!"));
    return 0;
}

int check(AdminContext& c, const QStringList&)
{
    Database db;
    if (!c.open(db))
        return 1;
    const auto report = IntegrityCheck::run(db);
    if (!report)
        return c.fail(QStringLiteral("Kontrolu databáze %1 nelze provést.\n%2").arg(c.databaseName(), report.message()));
    // Success means an empty fault list. With any faults, each one is listed on its own indented
    // line and the command exits 1.
    if (report->faults.isEmpty()) {
        c.out() << QStringLiteral("Databáze %1 je v pořádku (%2).").arg(c.databaseName(), report->method) << Qt::endl;
        return 0;
    }
    return c.fail(QStringLiteral("Databáze %1 NENÍ v pořádku (%2):\n  %3\n"
                                 "Nepracujte s ní dál a obnovte ji z poslední dobré zálohy (velmora-admin restore).")
                      .arg(c.databaseName(), report->method, report->faults.join(QStringLiteral("\n  "))));
}

} // namespace velmora::AdminDatabaseCommands
