#pragma once

#include "data/Result.h"

namespace velmora {

class Dataset;

// The service window's free look into the tables: the typed text runs as "select " + text in a
// transaction the engine itself keeps read-only, so the browser can never change data.
namespace TableBrowser {

// The typed text without comments and a closing ";"; refused when it holds a further statement.
Result<QString> statementOf(const QString& typed);
// Opens `result` (a dataset without an update table) on "select " + the typed text, read whole inside
// the read-only transaction. A refusal leaves `result` closed.
Status open(Dataset& result, const QString& typed);

} // namespace TableBrowser
} // namespace velmora
