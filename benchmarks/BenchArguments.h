#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::bench {

// The arguments "[count] [host:port]" of a benchmark, checked so that a typing error never becomes a run
// over no rows or a division by zero.
struct Arguments
{
    int count = 0;
    QString server; // empty: SQLite
};

// Reads `args` (without the program name); `fallback` is the count when none is given. Options ("--name
// value") go to `options` in pairs when the caller takes any. Prints the reason and gives nothing for a
// count outside [low, high], a server that is not host:port, or anything more.
std::optional<Arguments> readArguments(const QStringList& args, int fallback, int low, int high,
                                       QStringList* options = nullptr);

// A whole number within [low, high].
std::optional<int> number(const QString& text, int low, int high);

} // namespace velmora::bench
