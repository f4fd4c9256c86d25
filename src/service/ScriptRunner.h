#pragma once

#include "data/Result.h"

#include <functional>

namespace velmora {

class Database;

// Runs an SQL script file: statements of one or more lines, each ending with ";" at the end of a line,
// executed one by one. Statements beginning with "insert" are counted; the first failing statement ends
// the script and is reported by its insert number and the reason ("Chyba v příkazu 5" and a second line).
// A statement of nothing but comments and blanks is skipped. Run inside a transaction of the caller, a
// failing statement is taken back alone and the ones before it stay in the transaction.
class ScriptRunner
{
public:
    struct Outcome
    {
        int inserts = 0;      // insert statements executed (the failing one included)
        bool ok = true;
        bool stopped = false; // a stop request ended the script early (not a failure)
        QString message;      // Czech text of the failure
    };

    explicit ScriptRunner(Database& db);

    // Called before each statement is executed, with the inserts counted so far; a window repaints here.
    void setProgress(std::function<void(int inserts)> progress) { m_progress = std::move(progress); }
    // Asked before every statement; true ends the script after the statement that ran last.
    void setStopRequested(std::function<bool()> stop) { m_stop = std::move(stop); }

    Outcome run(const QString& file);

    // Script files come from Windows tools in CP1250 or as UTF-8; valid UTF-8 wins.
    static QString decode(const QByteArray& bytes);
    // The statement without its "--" and "/* */" comments (quoted text kept whole), trimmed.
    static QString withoutComments(const QString& statement);

private:
    Result<int> execAlone(const QString& sql);

    Database& m_db;
    std::function<void(int)> m_progress;
    std::function<bool()> m_stop;
};

} // namespace velmora
