#pragma once

#include "data/Result.h"

#include <functional>

namespace velmora {

class Database;

// Runs an SQL script file: statements of one or more lines, each ending with ";" at the end of a line,
// executed one by one. Statements beginning with "insert" are counted; the first failing statement ends
// the script and is reported by its insert number ("Chyba v příkazu 5").
class ScriptRunner
{
public:
    struct Outcome
    {
        int inserts = 0;  // insert statements executed (the failing one included)
        bool ok = true;
        QString message;  // Czech text of the failure
    };

    explicit ScriptRunner(Database& db);

    void setProgress(std::function<void(int inserts)> progress) { m_progress = std::move(progress); }
    // Asked before every statement; true stops the script after the current one.
    void setStopRequested(std::function<bool()> stop) { m_stop = std::move(stop); }

    Outcome run(const QString& file);

    // Script files come from Windows tools in CP1250 or as UTF-8; valid UTF-8 wins.
    static QString decode(const QByteArray& bytes);

private:
    Database& m_db;
    std::function<void(int)> m_progress;
    std::function<bool()> m_stop;
};

} // namespace velmora
