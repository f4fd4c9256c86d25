#pragma once

class QWidget;

namespace velmora {

class TFoVelmora;
namespace records {
struct CardOptions;
}

// Which window each menu item opens: one line per window, so the main window knows none of them.
namespace WindowCatalog {
void install(TFoVelmora& mainWindow);
// A staff member's patient card described by `options`; its pickers open the code lists.
QWidget* makePatientCard(TFoVelmora& mainWindow, const records::CardOptions& options);
}

} // namespace velmora
