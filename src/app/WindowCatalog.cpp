#include "app/WindowCatalog.h"

#include "app/TFoVelmora.h"
#include "codelists/CodeListWindow.h"

namespace velmora::WindowCatalog {

void install(TFoVelmora& mainWindow)
{
    mainWindow.setWindowFactory(QStringLiteral("TFoLekari"), CodeLists::menuFactory(QStringLiteral("TFoLekari")));
    mainWindow.setWindowFactory(QStringLiteral("TFoZdrPojP"), CodeLists::menuFactory(QStringLiteral("TFoZdrPojP")));
    mainWindow.setWindowFactory(QStringLiteral("TFoDiagnozy"), CodeLists::menuFactory(QStringLiteral("TFoDiagnozy")));
    mainWindow.setWindowFactory(QStringLiteral("TFoPracov"), CodeLists::menuFactory(QStringLiteral("TFoPracov")));
    mainWindow.setWindowFactory(QStringLiteral("TFoVykU"), CodeLists::menuFactory(QStringLiteral("TFoVykU")));
    mainWindow.setWindowFactory(QStringLiteral("TFoVykD"), CodeLists::menuFactory(QStringLiteral("TFoVykD")));
    mainWindow.setWindowFactory(QStringLiteral("TFoVykZ"), CodeLists::menuFactory(QStringLiteral("TFoVykZ")));
    mainWindow.setWindowFactory(QStringLiteral("TFoOdbornost"), CodeLists::menuFactory(QStringLiteral("TFoOdbornost")));
    mainWindow.setWindowFactory(QStringLiteral("TFoOdborP"), CodeLists::menuFactory(QStringLiteral("TFoOdborP")));
    mainWindow.setWindowFactory(QStringLiteral("TFoParam"), CodeLists::menuFactory(QStringLiteral("TFoParam")));
    mainWindow.setWindowFactory(QStringLiteral("TFoPSC"), CodeLists::menuFactory(QStringLiteral("TFoPSC")));
    mainWindow.setWindowFactory(QStringLiteral("TFoTexty"), CodeLists::menuFactory(QStringLiteral("TFoTexty")));
}

} // namespace velmora::WindowCatalog
