#pragma once

#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/Messages.h"

#include <QTextStream>

namespace velmora {

class Database;

// What every velmora-admin command works with: the program folder with its settings, the database
// name, and the two output streams (results to `out`, Czech messages of failures to `err`).
class AdminContext
{
public:
    AdminContext(QTextStream& out, QTextStream& err, ProgramDir programDir, Settings settings, QString databaseName);

    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    const ProgramDir& programDir() const { return m_programDir; }
    const Settings& settings() const { return m_settings; }
    const QString& databaseName() const { return m_databaseName; }

    Result<ConnectionParams> params(LoginKind login) const;
    // Opens the program database; on failure prints why and returns false.
    bool open(Database& db);
    // Prints `message` to err and returns the failure exit code.
    int fail(const QString& message);
    // Messages of the core: errors to err, the rest to out.
    MessageFn print();

    // Set when a person watches in a terminal: long commands show their progress on err and stop
    // cleanly on Ctrl+C.
    bool interactive = false;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    ProgramDir m_programDir;
    Settings m_settings;
    QString m_databaseName;
};

} // namespace velmora
