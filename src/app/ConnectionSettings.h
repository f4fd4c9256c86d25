#pragma once

#include "data/ConnectionParams.h"
#include "data/Result.h"

namespace velmora {

class ProgramDir;
class Settings;

enum class LoginKind { Own, Administration };

// Turns the [Connect] section of the settings file into connection parameters: the program's own login
// for normal work, the administration login for installation and restore.
namespace ConnectionSettings {

// [Connect] Engine: "SQLite" or "PostgreSQL" in any letter case; anything else is refused by name.
Result<Engine> engine(const Settings& settings);
// Whether the program can start on these settings: the file is readable and the engine known.
Status check(const Settings& settings);
// "Velmora" followed by [Connect] DBF; refused when it could not name a file or a database safely.
Result<QString> databaseName(const Settings& settings);
Result<ConnectionParams> build(const Settings& settings, const ProgramDir& programDir, LoginKind login,
                               const QString& database);

} // namespace ConnectionSettings
} // namespace velmora
