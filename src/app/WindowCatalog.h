#pragma once

namespace velmora {

class TFoVelmora;

// Which window each menu item opens: one line per window, so the main window knows none of them.
namespace WindowCatalog {
void install(TFoVelmora& mainWindow);
}

} // namespace velmora
