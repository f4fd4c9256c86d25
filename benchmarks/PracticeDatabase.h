#pragma once

#include "data/Database.h"

namespace velmora::bench {

// Opens the program database of an existing practice, named by its program folder as `velmora-admin
// --dir` names it (its Velmora.INI says which engine and database). Benchmarks run with
// "--practice DIR" work on such a practice, the generated one that scripts/bench.sh keeps.
Status openPractice(Database& db, const QString& programDir);

// Opens what a benchmark's two arguments name: "sqlite FILE.db", "postgresql HOST:PORT/DATABASE" (user
// postgres) or "--practice DIR". Returns the exit code for main: 2 after a wrong call, 1 when the database
// does not open (both said on stderr), 0 when it is open.
int openDatabase(Database& db, const QString& first, const QString& second);

// A result line for scripts/bench.sh: the operation, its median and, where one applies, the time the
// engine alone needs for the same statements (0: none).
void printResult(const char* operation, double medianMs, double engineMs);

} // namespace velmora::bench
