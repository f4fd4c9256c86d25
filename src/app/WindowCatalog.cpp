#include "app/WindowCatalog.h"

#include "app/TFoVelmora.h"
#include "billing/TFoDavky.h"
#include "codelists/CodeListWindow.h"
#include "records/TFoKarta.h"
#include "reports/TFoStat.h"
#include "reports/TFoVypSHB.h"

namespace velmora::WindowCatalog {

void install(TFoVelmora& mainWindow)
{
    // The code lists, made by one window mechanism from their declarations.
    for (const char* key : {"TFoLekari", "TFoZdrPojP", "TFoDiagnozy", "TFoPracov", "TFoVykU", "TFoVykD", "TFoVykZ",
                            "TFoOdbornost", "TFoOdborP", "TFoParam", "TFoPSC", "TFoTexty"})
        mainWindow.setWindowFactory(QString::fromLatin1(key), CodeLists::menuFactory(QString::fromLatin1(key)));
    mainWindow.setWindowFactory(QStringLiteral("TFoDavky"), [](Shell& shell) { return new billing::TFoDavky(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoStat"), [](Shell& shell) { return new reports::TFoStat(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoVypSHB"), [&mainWindow](Shell& shell) {
        auto* window = new reports::TFoVypSHB(shell);
        window->setPickerOpener([&mainWindow](QPoint position, const QString& initial) {
            CodeLists::open(mainWindow, QStringLiteral("TFoZdrPojP"), position, 1, initial);
        });
        return window;
    });
}

QWidget* makePatientCard(TFoVelmora& mainWindow, const records::CardOptions& options)
{
    auto* card = new records::TFoKarta(mainWindow.database(), options);
    card->setPickerOpener([&mainWindow](const records::TFoKarta::PickerRequest& request) {
        const QPoint position =
            request.list == QLatin1String("TFoTexty") ? mainWindow.codeListPosition() : request.position;
        CodeLists::open(mainWindow, request.list, position, 1, request.present, request.insurer);
    });
    return card;
}

} // namespace velmora::WindowCatalog
