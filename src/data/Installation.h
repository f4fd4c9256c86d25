#pragma once

#include "data/ConnectionParams.h"
#include "data/Result.h"

#include <functional>

namespace velmora {

class Database;

// Creates the program database at the current data version from the empty template, in four steps:
// 1 the program's own login, 2 the database, 3 its tables and template rows, 4 handing it to the own
// login. An existing database is never touched.
namespace Installation {

enum class StepState { Started, Done, Skipped };
using StepFn = std::function<void(int step, StepState state)>;

// `own` names the database and the login the program works with; `admin` reaches the server with the
// right to create logins and databases (PostgreSQL only; SQLite needs no login).
Status createProgramDatabase(const ConnectionParams& own, const ConnectionParams& admin, const StepFn& steps = {});

// PostgreSQL, on the administration login's server connection: the one wording of creating, renaming and
// dropping a database (names quoted by the server, never spliced). Backup and restore use them too.
// Database and role names cannot be bound in these statements: `pattern` is the argument list of the
// server's format() over bound values, e.g. "'drop database %I', cast(:database as text)".
Status execServerFormatted(Database& server, const QString& pattern, const QVariantMap& params);
Status createDatabase(Database& server, const QString& database, const QString& owner);
Status renameDatabase(Database& server, const QString& from, const QString& to);
// `Force` ends other sessions on it first; `IfUnused` fails while anyone is connected.
enum class Drop { Force, IfUnused };
Status dropDatabase(Database& server, const QString& database, Drop drop = Drop::Force);

} // namespace Installation
} // namespace velmora
