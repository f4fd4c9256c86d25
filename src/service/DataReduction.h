#pragma once

#include "data/Messages.h"
#include "data/Result.h"

#include <QDate>
#include <QList>

#include <functional>

namespace velmora {

class Database;

// Deleting the data older than a cut-off date and shrinking the database. Only data at least three years
// old may go; whatever is dated from the cut-off on stays.
namespace DataReduction {

constexpr int kMinimumAgeDays = 1096;

// The latest cut-off that deletes anything, and the one the window starts with.
QDate latestCutoff(const QDate& today);
bool deletionAllowed(const QDate& cutoff, const QDate& today);

struct Step
{
    QString title; // "1. Mazání výkonů"
    QString table; // the table it deletes from; empty for the shrink
    int rows = 0;
};

// Told before each step: its number (1 to 6) and title.
using Progress = std::function<void(int step, const QString& title)>;

// Runs the steps, each deletion in its own transaction, then the shrink; returns the steps done. A
// cut-off later than three years ago deletes nothing: it is told so and only the shrink runs (an empty
// list). A failing step stops the reduction; the steps before it stay done.
Result<QList<Step>> reduce(Database& db, const QDate& cutoff, const QDate& today, const Progress& progress = {},
                           const MessageFn& tell = {});
// SQLite VACUUM, PostgreSQL VACUUM (ANALYZE); outside any transaction.
Status shrink(Database& db);

} // namespace DataReduction
} // namespace velmora
