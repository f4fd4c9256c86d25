#pragma once

#include "data/Result.h"
#include "data/Schema.h"

namespace velmora {

class Database;

// Creates the tables of a given data version on an open, empty database and maintains the objects the
// program adds beyond them (indexes, the transaction journal).
namespace SchemaBuilder {

// Every table, key, named constraint and index of `version`; with `withRows`, the template rows too.
// Runs in one transaction.
Status create(Database& db, int version, bool withRows);
// Indexes and program tables that every database of the current version gets whatever its history;
// safe to run repeatedly.
Status ensureProgramObjects(Database& db);
// Inserts one row of `table` from column values, with bound parameters.
Status insertRow(Database& db, const QString& table, const QVariantMap& values);

} // namespace SchemaBuilder
} // namespace velmora
