#pragma once

#include <QString>

namespace velmora {

enum class Engine { SQLite, PostgreSQL };

QString engineName(Engine engine);

// Everything needed to open one connection. `database` is the program's own name of the database
// ("Velmora", "Velmora2", or "master" for the server itself); each engine maps it to a file or a catalog.
struct ConnectionParams
{
    Engine engine = Engine::SQLite;
    QString database;
    QString dataDir; // SQLite: the folder holding the database files
    QString host;    // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString workstationId;
    // The password is the one every copy of the program ships with (or none): fit for a server on this
    // computer only.
    bool passwordIsShippedDefault = false;

    bool isServerLevel() const { return database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0; }
    QString sqliteFile() const;
};

} // namespace velmora
