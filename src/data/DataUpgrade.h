#pragma once

#include "data/Messages.h"
#include "data/Result.h"

#include <QString>

#include <functional>

namespace velmora {

class Database;

// Reads the data version of the program database and brings an older database up to the current one,
// step by step. Each step runs in its own transaction: a step that fails leaves the database at the
// previous version with none of its changes.
class DataUpgrade
{
public:
    DataUpgrade(Database& db, MessageFn messages, std::function<void(bool running)> busy = {});

    // The version stored in VerDat. A database of the oldest shape keeps it in Param.VerDat and is
    // converted first; a database that has neither is not this program's and is refused untouched.
    Result<int> dataVersion();
    // The version as stored, without converting anything.
    Result<int> storedVersion();
    // Runs the steps; true exactly when the database ends at the current version.
    bool upgrade();

    // What orders the facilities (the first Param row is the practice itself): IDParam, or the stored
    // order in a database of a version before the key was added.
    static QString facilityOrder(Database& db);

private:
    Database& m_db;
    MessageFn m_messages;
    std::function<void(bool)> m_busy;
};

} // namespace velmora
