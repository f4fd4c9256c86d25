/*
 * Holds the command table of velmora-admin and runs one command line against it. Run takes --dir
 * out of the arguments and looks the first remaining word up in the table, checking the count of
 * the rest against it. It then settles the program folder, reads and checks the connection
 * settings, and hands an AdminContext to the command's function. Usage prints the same table. Exit
 * codes are 2 for a wrong call and 1 for a failure found here; otherwise the command's own code is
 * returned.
 */
#include "service/AdminCommands.h"

#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmora {

const std::vector<AdminCommand>& adminCommands()
{
    using namespace AdminDatabaseCommands;
    using namespace AdminScriptCommands;
    using namespace AdminBackupCommands;
    using namespace AdminBatchFileCommands;
    using namespace AdminBillingCommands;
    using namespace AdminInvoiceCommands;
    using namespace AdminDemoCommands;
    // Built once on the first call and kept for the life of the program; usage prints the commands
    // in this order. The counts bound the words after the command name, so each switch with its
    // value counts as two. Batch, for example, needs --facility and --cutoff with their values, 4
    // words, and takes at most 10.
    static const std::vector<AdminCommand> all = {
        {QStringLiteral("init"), {}, QStringLiteral("založí novou databázi programu (existující nikdy nepřepíše)"), 0, 0,
         init, true},
        {QStringLiteral("version"), {}, QStringLiteral("vypíše verzi dat databáze"), 0, 0, version},
        {QStringLiteral("upgrade"), {}, QStringLiteral("zkontroluje verzi dat a převede databázi na aktuální verzi"), 0,
         0, upgrade},
        {QStringLiteral("check"), {}, QStringLiteral("zkontroluje celistvost databáze (soubor, indexy, vazby)"), 0, 0,
         check},
        {QStringLiteral("sql"), QStringLiteral("SOUBOR"),
         QStringLiteral("provede script SQL (příkazy zakončené \";\" na konci řádku)"), 1, 1, sql},
        {QStringLiteral("procedures-load"), QStringLiteral("SOUBOR"),
         QStringLiteral("nahradí číselník výkonů ZP (VykDist) řádky ze souboru výkonů ZP (VYK_ZP.SQL)"), 1, 1,
         proceduresLoad},
        {QStringLiteral("backup"), QStringLiteral("[SOUBOR]"),
         QStringLiteral("zálohuje databázi (bez jména souboru do složky Archiv) a vypíše jméno zálohy"), 0, 1, backup},
        {QStringLiteral("restore"), QStringLiteral("SOUBOR"),
         QStringLiteral("obnoví databázi ze zálohy; nezdařená obnova databázi nezmění"), 1, 1, restore},
        {QStringLiteral("batch-files"), QStringLiteral("ČÍSLO"),
         QStringLiteral("vytvoří znovu soubor dávky a průvodku dávky z aktuálních dat (do složky Davky)"), 1, 1,
         batchFiles},
        {QStringLiteral("batch"),
         QStringLiteral("--facility IČZ --cutoff RRRR-MM-DD [--type 1] [--insurers 111,205] [--regular] "
                        "[--corrective]"),
         QStringLiteral("vytvoří dávky ZP z výkonů provedených do data a vypíše je (číslo, druh, ZP, počet, body, "
                        "Kč)"),
         4, 10, batch},
        {QStringLiteral("batch-cancel"), QStringLiteral("ČÍSLO"),
         QStringLiteral("zruší dávku a uvolní její výkony pro jinou dávku"), 1, 1, batchCancel},
        {QStringLiteral("export"), QStringLiteral("ČÍSLO"),
         QStringLiteral("zkopíruje soubor dávky do složky Odeslat jako KDavka.<kód ZP> a vypíše jeho jméno"), 1, 1,
         exportBatch},
        {QStringLiteral("invoice"), QStringLiteral("--batch ČÍSLO --issued RRRR-MM-DD [--due RRRR-MM-DD]"),
         QStringLiteral("vystaví fakturu původní dávky (číslo z parametrů pracoviště dávky) a vypíše její číslo"),
         4, 6, invoice},
        {QStringLiteral("invoice-file"), QStringLiteral("ČÍSLO"),
         QStringLiteral("vytvoří soubor faktury FDavka.<kód ZP> ve složce Odeslat a vypíše jeho jméno"), 1, 1,
         invoiceFile},
        {QStringLiteral("demo"), QStringLiteral("--patients N [--years R] [--seed S]"),
         QStringLiteral("naplní novou prázdnou databázi vymyšlenou ukázkovou praxí (stejná pro stejné semínko)"), 2,
         6, demo},
    };
    return all;
}

AdminCommands::AdminCommands(QTextStream& out, QTextStream& err, bool interactive)
    : m_out(out), m_err(err), m_interactive(interactive)
{
}

int AdminCommands::usage()
{
    m_err << QStringLiteral("Použití: velmora-admin [--dir SLOŽKA] PŘÍKAZ") << Qt::endl;
    for (const AdminCommand& command : adminCommands()) {
        const QString call = command.arguments.isEmpty() ? command.name : command.name + u' ' + command.arguments;
        // A call shorter than 18 characters shares its line with the description, padded on the
        // right to 18 columns. A longer call gets its own line, and the description starts the
        // next line after 20 spaces.
        if (call.size() < 18)
            m_err << QStringLiteral("  %1").arg(call, -18) << command.description << Qt::endl;
        else
            m_err << QStringLiteral("  %1\n%2").arg(call, QString(20, u' ')) << command.description << Qt::endl;
    }
    // 2 marks a wrong call, apart from the 1 that failures return.
    return 2;
}

int AdminCommands::run(const QStringList& arguments, const QString& executableDir)
{
    QString dir;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // --dir may come anywhere, as two words or as --dir=, and a later one replaces an earlier
        // one. --dir as the last word, with no value, is a wrong call.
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
    const QString name = positional.takeFirst();
    const auto& commands = adminCommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const AdminCommand& c) { return c.name == name; });
    // An unknown name, or too few or too many remaining words, gives the usage and 2 before any
    // folder or setting is touched.
    if (command == commands.end() || positional.size() < command->minArguments ||
        positional.size() > command->maxArguments)
        return usage();

    auto fail = [this](const QString& message) {
        m_err << message << Qt::endl;
        return 1;
    };
    // A new practice may name its future folder; every other command needs one that exists.
    const QString named = dir.isEmpty() ? qEnvironmentVariable("VELMORA_DIR") : dir;
    if (!named.isEmpty() && !QFileInfo::exists(named)) {
        if (!command->createsProgramDir)
            return fail(QStringLiteral("Složka programu %1 neexistuje.\nNovou složku s databází založí příkaz "
                                       "velmora-admin --dir %1 init.")
                            .arg(named));
        // mkpath also makes any missing parent folders.
        if (!QDir().mkpath(named))
            return fail(QStringLiteral("Složku programu %1 nelze vytvořit.").arg(named));
    }
    const auto programDir = ProgramDir::resolve(dir, executableDir);
    if (!programDir)
        return fail(programDir.message());
    // The settings are checked before the database name is read from them, and they are moved into
    // the context, so they are not used here after that.
    Settings settings(programDir->settingsFile());
    if (Status s = ConnectionSettings::check(settings); !s)
        return fail(s.message());
    const auto databaseName = ConnectionSettings::databaseName(settings);
    if (!databaseName)
        return fail(databaseName.message());

    AdminContext context(m_out, m_err, *programDir, std::move(settings), *databaseName);
    // The interactive flag given to the constructor reaches the command only through the context.
    context.interactive = m_interactive;
    return command->run(context, positional);
}

} // namespace velmora
