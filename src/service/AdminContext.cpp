/*
 * Holds what every velmora-admin command shares and gives it the common steps. It builds
 * connection parameters from the settings, the program folder and the database name, opens the
 * database under the administrator's name, and routes messages to the two streams. A command calls
 * open before its first query. Because open prints its own failure, the caller only returns 1.
 * Both fail and print write errors to err, so out carries only results.
 */
#include "service/AdminContext.h"

#include "data/Database.h"

namespace velmora {

AdminContext::AdminContext(QTextStream& out, QTextStream& err, ProgramDir programDir, Settings settings,
                           QString databaseName)
    : m_out(out), m_err(err), m_programDir(std::move(programDir)), m_settings(std::move(settings)),
      m_databaseName(std::move(databaseName))
{
}

Result<ConnectionParams> AdminContext::params(LoginKind login) const
{
    return ConnectionSettings::build(m_settings, m_programDir, login, m_databaseName);
}

bool AdminContext::open(Database& db)
{
    const auto own = params(LoginKind::Own);
    if (!own) {
        fail(own.message());
        return false;
    }
    if (Status s = db.open(*own); !s) {
        // A busy database exists: only a missing one needs the installation.
        fail(db.lastErrorWasBusy()
                 ? s.message()
                 : QStringLiteral(" Připojení k databázi %1 se nezdařilo !\n%2\n"
                                  " Byla již provedena instalace nové databáze ? (velmora-admin init)")
                       .arg(m_databaseName, s.message()));
        return false;
    }
    // Whatever a script changes in the medical record is the administrator's in its history.
    if (Status s = db.setActor(QStringLiteral("admin")); !s) {
        fail(s.message());
        return false;
    }
    return true;
}

int AdminContext::fail(const QString& message)
{
    m_err << message << Qt::endl;
    return 1;
}

MessageFn AdminContext::print()
{
    // The lambda captures this, so it must not be called after the context is gone.
    return [this](MessageKind kind, const QString& text) {
        (kind == MessageKind::Error ? m_err : m_out) << text << Qt::endl;
    };
}

} // namespace velmora
