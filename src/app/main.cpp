/*
 * Starts the program: it answers --help before any Qt object exists, then creates the application
 * with Czech translations and finds the program folder from --dir or the fallbacks listed in the
 * help text. It checks the connection settings read from that folder's settings file, and only
 * then builds the data module and the main window that works through it. A failure in the folder
 * or settings step shows an error message with no parent window and ends the program with exit
 * code 1.
 */
#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/QtTranslations.h"
#include "app/Settings.h"
#include "app/TFoVelmora.h"
#include "data/TDmVelmora.h"
#include "widgets/Prompts.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before the window system is needed, so it works on a terminal without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Použití: velmora [--dir SLOŽKA]\n"
                       "  --dir SLOŽKA  složka programu (nastavení Velmora.INI, databáze a soubory praxe);\n"
                       "                bez ní proměnná VELMORA_DIR, jinak ~/.local/share/Velmora\n"
                       "  --help        vypíše tento návod\n"
                       "Správa databáze z příkazové řádky: velmora-admin --help\n",
                       stdout);
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    velmora::QtTranslations::installCzech(app);

    QString explicitDir;
    const QStringList arguments = QApplication::arguments();
    // A --dir with nothing after it is ignored, and a repeated --dir keeps the last folder, so
    // "--dir A --dir B" gives B; explicitDir stays empty when no folder is given.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("--dir") && i + 1 < arguments.size())
            explicitDir = arguments[++i];

    // The result carries either the resolved folder or the message shown below it.
    const auto programDir = velmora::ProgramDir::resolve(explicitDir, QApplication::applicationDirPath());
    if (!programDir) {
        velmora::Prompts::instance().message(nullptr, velmora::MessageKind::Error, programDir.message());
        return 1;
    }
    const velmora::Settings settings(programDir->settingsFile());
    if (velmora::Status s = velmora::ConnectionSettings::check(settings); !s) {
        velmora::Prompts::instance().message(nullptr, velmora::MessageKind::Error, s.message());
        return 1;
    }
    // The data module comes first: every window works through its connection and datasets.
    velmora::TDmVelmora dataModule;
    // The window is declared after the data module and holds it by reference, so it is destroyed
    // first and never outlives the module.
    velmora::TFoVelmora window(dataModule, *programDir, settings);
    window.show();
    // The process exit code is the one the event loop returns.
    return QApplication::exec();
}
