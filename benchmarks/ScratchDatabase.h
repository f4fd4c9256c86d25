#pragma once

#include "data/ConnectionParams.h"
#include "data/Database.h"

#include <QTemporaryDir>

namespace velmora::bench {

// A database for one benchmark run: a file in a scratch folder on SQLite, or a database of its own on the
// PostgreSQL server "host:port" (user postgres), dropped when the run ends.
class ScratchDatabase
{
public:
    ScratchDatabase(const QString& prefix, const QString& server);
    ~ScratchDatabase();

    // Opens `db` on the new database with the tables of the current version.
    Status open(Database& db);

private:
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    Database m_admin;
    Status m_created;
};

} // namespace velmora::bench
