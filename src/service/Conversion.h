#pragma once

#include "data/Messages.h"
#include "data/Result.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace velmora {

class Database;

// Loading tables from SQL script files of the FileSQL folder, group by group: the insurers' code lists on
// a database in use, or every table of an older program into a new database, in a fixed order.
namespace Conversion {

struct Step
{
    enum Kind
    {
        Empty,       // deletes every row of the table `name`
        RelationOff, // the named relation stops guarding writes
        RelationOn,  // and guards them again (rows loaded meanwhile are not checked)
        Script,      // runs the script file `name` + ".SQL"
        DefaultAdmin // the administrator 99 when the staff script left the staff empty
    };
    Kind kind;
    const char* name;
};

struct Item
{
    const char* key;     // "PSC": the box ChBox + key, its progress label Lb + key
    const char* caption; // the box's caption
    int column;          // 0 code lists, 1 outputs, 2 records
    bool codeList;       // may be reloaded on a database already in use
    std::vector<Step> steps;
};

// Every item in the order they are converted.
const std::vector<Item>& items();
const Item* item(const QString& key);

// The database already holds procedures: only the distributed code lists may be reloaded.
Result<bool> inUse(Database& db);

struct Options
{
    QString scriptDir;
    QString adminPassword;                  // the default administrator's, hashed when stored
    std::function<void(int inserts)> progress; // before each statement of a script
    std::function<bool()> stopRequested;       // the running script ends after its current statement
    MessageFn tell;                            // script failures and the default administrator
};

struct ItemOutcome
{
    int inserts = 0; // insert statements of the item's first script
    bool stopped = false;
};

// Runs one item's steps. A failing script is told ("Chyba v příkazu 5") and its remaining statements
// skipped while the item's further steps still run; a failing deletion or relation switch ends it with
// a failure. The item is one transaction: it ends wholly done or, failed or interrupted, wholly undone.
Result<ItemOutcome> run(Database& db, const Item& item, const Options& options);

// Inserts the administrator 99 with the password hashed; the message tells the user the password.
Result<QString> createDefaultAdministrator(Database& db, const QString& password);

} // namespace Conversion
} // namespace velmora
