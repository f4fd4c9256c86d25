#include "app/WindowCatalog.h"

#include "app/TFoVelmora.h"
#include "codelists/CodeListWindow.h"

namespace velmora::WindowCatalog {

void install(TFoVelmora& mainWindow)
{
    // The code lists, made by one window mechanism from their declarations.
    for (const char* key : {"TFoLekari", "TFoZdrPojP", "TFoDiagnozy", "TFoPracov", "TFoVykU", "TFoVykD", "TFoVykZ",
                            "TFoOdbornost", "TFoOdborP", "TFoParam", "TFoPSC", "TFoTexty"})
        mainWindow.setWindowFactory(QString::fromLatin1(key), CodeLists::menuFactory(QString::fromLatin1(key)));
}

} // namespace velmora::WindowCatalog
