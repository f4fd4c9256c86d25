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

Engine engine(const Settings& settings);
// "Velmora" followed by [Connect] DBF; refused when it could not name a file or a database safely.
Result<QString> databaseName(const Settings& settings);
Result<ConnectionParams> build(const Settings& settings, const ProgramDir& programDir, LoginKind login,
                               const QString& database);

} // namespace ConnectionSettings
} // namespace velmora
