#include "app/WindowCatalog.h"

#include "app/TFoVelmora.h"

namespace velmora::WindowCatalog {

void install(TFoVelmora& mainWindow)
{
    // mainWindow.setWindowFactory("TFoLekari", [](TFoVelmora& main) -> QWidget* { return new ...; });
    Q_UNUSED(mainWindow);
}

} // namespace velmora::WindowCatalog
