#include "service/AdminCommands.h"

#include "app/Backup.h"
#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Installation.h"
#include "service/ProcedureList.h"
#include "service/ScriptRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace velmora {

namespace {

struct Environment
{
    ProgramDir programDir;
    Settings settings;
    QString databaseName;
};

} // namespace

AdminCommands::AdminCommands(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

int AdminCommands::usage()
{
    m_err << QStringLiteral(
        "Použití: velmora-admin [--dir SLOŽKA] PŘÍKAZ\n"
        "  init              založí novou databázi programu (existující nikdy nepřepíše)\n"
        "  version           vypíše verzi dat databáze\n"
        "  upgrade           zkontroluje verzi dat a převede databázi na aktuální verzi\n"
        "  sql SOUBOR        provede script SQL (příkazy zakončené \";\" na konci řádku)\n"
        "  procedures-load SOUBOR\n"
        "                    nahradí číselník výkonů ZP (VykDist) řádky ze souboru výkonů ZP (VYK_ZP.SQL)\n"
        "  backup [SOUBOR]   zálohuje databázi (bez jména souboru do složky Archiv) a vypíše jméno zálohy\n"
        "  restore SOUBOR    obnoví databázi ze zálohy; nezdařená obnova databázi nezmění\n");
    m_err.flush();
    return 2;
}

int AdminCommands::run(const QStringList& arguments, const QString& executableDir)
{
    QString dir;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--dir")) {
            if (i + 1 >= arguments.size())
                return usage();
            dir = arguments[++i];
        } else if (arguments[i].startsWith(QLatin1String("--dir="))) {
            dir = arguments[i].mid(6);
        } else {
            positional << arguments[i];
        }
    }
    if (positional.isEmpty())
        return usage();
    const QString command = positional.takeFirst();

    auto fail = [this](const QString& message) {
        m_err << message << Qt::endl;
        return 1;
    };
    const auto programDir = ProgramDir::resolve(dir, executableDir);
    if (!programDir)
        return fail(programDir.message());
    const Settings settings(programDir->settingsFile());
    const auto databaseName = ConnectionSettings::databaseName(settings);
    if (!databaseName)
        return fail(databaseName.message());
    auto params = [&](LoginKind login) {
        return ConnectionSettings::build(settings, *programDir, login, *databaseName);
    };
    const auto own = params(LoginKind::Own);
    if (!own)
        return fail(own.message());

    if (command == QLatin1String("init") && positional.isEmpty()) {
        const auto admin = params(LoginKind::Administration);
        if (!admin)
            return fail(admin.message());
        if (Status s = Installation::createProgramDatabase(*own, *admin); !s)
            return fail(QStringLiteral("Instalace %1 NEPROBĚHLA dobře.\n%2").arg(*databaseName, s.message()));
        m_out << QStringLiteral("Databáze %1 byla vytvořena.").arg(*databaseName) << Qt::endl;
        return 0;
    }

    Database db;
    auto open = [&]() -> bool {
        if (Status s = db.open(*own); !s) {
            fail(QStringLiteral(" Připojení k databázi %1 se nezdařilo !\n%2\n"
                                " Byla již provedena instalace nové databáze ? (velmora-admin init)")
                     .arg(*databaseName, s.message()));
            return false;
        }
        return true;
    };
    const MessageFn print = [this](MessageKind kind, const QString& text) {
        (kind == MessageKind::Error ? m_err : m_out) << text << Qt::endl;
    };

    if (command == QLatin1String("version") && positional.isEmpty()) {
        if (!open())
            return 1;
        const auto version = DataUpgrade(db, print).storedVersion();
        if (!version)
            return fail(version.message());
        m_out << *version << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("upgrade") && positional.isEmpty()) {
        if (!open())
            return 1;
        if (!DataUpgrade(db, print).upgrade())
            return fail(QStringLiteral("Chybná verze datového souboru.\n     Databázi nelze použít!"));
        return 0;
    }
    if (command == QLatin1String("sql") && positional.size() == 1) {
        if (!open())
            return 1;
        ScriptRunner runner(db);
        const ScriptRunner::Outcome outcome = runner.run(positional.first());
        if (!outcome.ok)
            return fail(outcome.message);
        m_out << outcome.inserts << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("procedures-load") && positional.size() == 1) {
        if (!open())
            return 1;
        const auto loaded = loadProcedureListFile(db, positional.first());
        if (!loaded)
            return fail(QStringLiteral("Číselník výkonů ZP nebyl načten, stávající zůstává beze změny.\n") +
                        loaded.message());
        m_out << *loaded << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("backup") && positional.size() <= 1) {
        const QString file = positional.isEmpty()
                                 ? Backup::defaultFilePath(programDir->archiveDir(), *databaseName,
                                                           QDateTime::currentDateTime())
                                 : QFileInfo(positional.first()).absoluteFilePath();
        if (!open())
            return 1;
        if (Status s = Backup::backup(db, file, QDate::currentDate(), {nullptr, print}); !s)
            return fail(QStringLiteral("Archivace dat NEbyla provedena!\n") + s.message());
        m_out << QStringLiteral("Archivace dat byla provedena.") << Qt::endl << QDir::toNativeSeparators(file) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("restore") && positional.size() == 1) {
        const auto admin = params(LoginKind::Administration);
        if (!admin)
            return fail(admin.message());
        // A bare name not found here is looked for in the archive folder, where backups are kept.
        QString file = positional.first();
        if (!QFileInfo::exists(file) && QFileInfo(file).isRelative())
            file = QDir(programDir->archiveDir()).filePath(file);
        file = QFileInfo(file).absoluteFilePath();
        if (file == Backup::emptyTemplatePath(programDir->archiveDir()) && !QFileInfo::exists(file)) {
            const auto made = Backup::ensureEmptyTemplate(*own, *admin, programDir->archiveDir());
            if (!made)
                return fail(QStringLiteral(" Obnova databáse %1 se nezdařila !\n%2").arg(*databaseName, made.message()));
        }
        if (Status s = Backup::restore(*own, *admin, file, {nullptr, print}); !s)
            return fail(QStringLiteral(" Obnova databáse %1 se nezdařila !\n%2").arg(*databaseName, s.message()));
        m_out << QStringLiteral("Obnova dat byla provedena.") << Qt::endl;
        // An older backup comes back at its own data version.
        if (!open())
            return 1;
        if (!DataUpgrade(db, print).upgrade())
            return fail(QStringLiteral("Chybná verze datového souboru.\n     Databázi nelze použít!"));
        return 0;
    }
    return usage();
}

} // namespace velmora
