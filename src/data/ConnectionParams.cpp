/*
 * Names each engine for display, and builds the SQLite file path as the database name plus ".db"
 * inside dataDir.
 */
#include "data/ConnectionParams.h"

#include <QDir>

namespace velmora {

QString engineName(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

QString ConnectionParams::sqliteFile() const
{
    return QDir(dataDir).filePath(database + QStringLiteral(".db"));
}

} // namespace velmora
