#pragma once

#include "data/Result.h"

#include <QStringList>

namespace velmora {

class Database;

// The full check of a program database, run on the program's own connection so that SQLite's collation
// CZECH is there (the stock tools cannot check these files without it). SQLite: integrity_check and
// foreign_key_check; PostgreSQL: amcheck when the extension is installed in the database, otherwise every
// row of every table is read. On both: no row breaks a named relation.
namespace IntegrityCheck {

struct Report
{
    QString method;     // what was checked, for the verdict
    QStringList faults; // empty: the database is sound
};

// A failure means the check itself could not run (not connected, busy); faults are in the report.
Result<Report> run(Database& db);

} // namespace IntegrityCheck
} // namespace velmora
