/*
 * Runs an SQL script file and loads a procedure code list file, both against the opened program
 * database. In a terminal, the sql command watches for Ctrl+C through an InterruptFlag. It also
 * shows the running count of insert statements on err, overwritten in place.
 */
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"
#include "service/InterruptFlag.h"
#include "service/ProcedureList.h"
#include "service/ScriptRunner.h"

#include <QElapsedTimer>

#include <optional>

namespace velmora::AdminScriptCommands {

int sql(AdminContext& c, const QStringList& arguments)
{
    Database db;
    if (!c.open(db))
        return 1;
    ScriptRunner runner(db);
    // Created only when a person watches. The stop callback reads it by reference, so it must live
    // until the run ends.
    std::optional<InterruptFlag> interrupt;
    QElapsedTimer shown;
    if (c.interactive) {
        interrupt.emplace();
        runner.setStopRequested([&interrupt] { return interrupt->raised(); });
        shown.start();
        runner.setProgress([&c, &shown](int inserts) {
            // Redraws at most every 200 ms, so a script with many inserts does not flood the
            // terminal.
            if (shown.elapsed() < 200)
                return;
            shown.restart();
            c.err() << QStringLiteral("\rPříkazů insert: %1").arg(inserts) << Qt::flush;
        });
    }
    const ScriptRunner::Outcome outcome = runner.run(arguments.first());
    // Returns to the start of the progress line, so the messages that follow begin at the left
    // margin.
    if (c.interactive)
        c.err() << QStringLiteral("\r") << Qt::flush;
    if (!outcome.ok)
        return c.fail(outcome.message);
    if (outcome.stopped)
        return c.fail(QStringLiteral("Script byl zastaven, provedeno příkazů insert: %1.").arg(outcome.inserts));
    c.out() << outcome.inserts << Qt::endl;
    return 0;
}

int proceduresLoad(AdminContext& c, const QStringList& arguments)
{
    Database db;
    if (!c.open(db))
        return 1;
    const auto loaded = loadProcedureListFile(db, arguments.first());
    if (!loaded)
        return c.fail(QStringLiteral("Číselník výkonů ZP nebyl načten, stávající zůstává beze změny.\n") +
                      loaded.message());
    c.out() << *loaded << Qt::endl;
    return 0;
}

} // namespace velmora::AdminScriptCommands
