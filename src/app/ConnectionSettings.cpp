/*
 * Reads the [Connect] section through Settings and turns it into connection parameters. engine
 * vets the engine name, and check puts the readability of the file in front of that. databaseName
 * builds and vets the name. build calls check before it assembles engine, host, port, user and
 * password for one login, and takes the database name as an argument.
 */
#include "app/ConnectionSettings.h"

#include "app/ProgramDir.h"
#include "app/Settings.h"

#include <QDir>
#include <QRegularExpression>

namespace velmora {

namespace {
const QString kConnect = QStringLiteral("Connect");
}

namespace ConnectionSettings {

Result<Engine> engine(const Settings& settings)
{
    // The value comes from the file, else the shipped defaults, else empty text; it is trimmed, so
    // "Engine=  " counts as empty too.
    const QString value = settings.value(kConnect, QStringLiteral("Engine")).trimmed();
    if (value.isEmpty()) // "Engine=" keeps the embedded database, as when the key is missing
        return Engine::SQLite;
    // Compared without regard to case: "postgresql" selects PostgreSQL.
    for (const Engine known : {Engine::SQLite, Engine::PostgreSQL})
        if (value.compare(engineName(known), Qt::CaseInsensitive) == 0)
            return known;
    // A misspelt server name must not quietly mean the embedded database.
    return Result<Engine>::failure(
        QStringLiteral("Neznámá hodnota \"%1\" klíče Engine v oddílu [Connect] souboru nastavení %2.\n"
                       "Povolené hodnoty jsou %3 a %4.")
            .arg(value, settings.path(), engineName(Engine::SQLite), engineName(Engine::PostgreSQL)));
}

Status check(const Settings& settings)
{
    // An unreadable file is reported as such before its engine is looked at.
    if (!settings.readStatus())
        return settings.readStatus();
    return engine(settings).status();
}

Result<QString> databaseName(const Settings& settings)
{
    // An empty DBF gives just "Velmora", which passes; "Test 2" gives "VelmoraTest 2", refused for
    // its blank. The prefix takes 7 of the 60 characters.
    const QString name = QStringLiteral("Velmora") + settings.value(kConnect, QStringLiteral("DBF")).trimmed();
    // The name becomes a file name and a server catalog name: letters, digits and "_" only.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]{1,60}$"));
    if (!allowed.match(name).hasMatch())
        return Result<QString>::failure(
            QStringLiteral("Neplatné jméno databáze \"%1\" v nastavení (DBF).").arg(name));
    return name;
}

Result<ConnectionParams> build(const Settings& settings, const ProgramDir& programDir, LoginKind login,
                               const QString& database)
{
    if (Status s = check(settings); !s)
        return s;
    ConnectionParams params;
    // Cannot fail here: check has already refused an unknown engine.
    params.engine = *engine(settings);
    params.database = database;
    params.dataDir = programDir.dataDir();
    params.workstationId = settings.value(kConnect, QStringLiteral("WorkStationID")).trimmed();

    // "." and ".\instance" name the local server on its default port.
    const QString source = settings.value(kConnect, QStringLiteral("DataSource")).trimmed();
    params.host = QStringLiteral("localhost");
    // The last colon splits host from port: "server:5433" gives host "server" and port 5433, and
    // "server" alone leaves the port as ConnectionParams sets it. ":5433" has its colon at index 0
    // and becomes the whole host.
    if (!source.isEmpty() && !source.startsWith(QLatin1Char('.'))) {
        const qsizetype colon = source.lastIndexOf(QLatin1Char(':'));
        params.host = colon > 0 ? source.left(colon) : source;
        if (colon > 0) {
            bool ok = false;
            params.port = source.mid(colon + 1).toInt(&ok);
            if (!ok || params.port <= 0 || params.port > 65535)
                return Result<ConnectionParams>::failure(
                    QStringLiteral("Neplatný port serveru \"%1\" v nastavení (DataSource).").arg(source));
        }
    }

    // A user named in the file serves both logins with the file's password.
    const QString namedUser = settings.fileValue(kConnect, QStringLiteral("User")).trimmed();
    const QString password = settings.value(kConnect, QStringLiteral("Psw"));
    if (!namedUser.isEmpty()) {
        params.user = namedUser;
        params.password = password;
        params.passwordIsShippedDefault =
            password.isEmpty() || password == settings.shippedValue(kConnect, QStringLiteral("Psw"));
    } else if (login == LoginKind::Own) {
        params.user = settings.value(kConnect, QStringLiteral("OwnUser")).trimmed();
        params.password = settings.value(kConnect, QStringLiteral("OwnPsw"));
        params.passwordIsShippedDefault =
            params.password.isEmpty() || params.password == settings.shippedValue(kConnect, QStringLiteral("OwnPsw"));
    } else {
        // The administration login uses the same Psw and leaves passwordIsShippedDefault as
        // ConnectionParams sets it.
        params.user = settings.value(kConnect, QStringLiteral("AdminUser")).trimmed();
        params.password = password;
    }
    return params;
}

} // namespace ConnectionSettings
} // namespace velmora
