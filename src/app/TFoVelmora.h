#pragma once

#include "data/Database.h"

#include <QMainWindow>

namespace velmora {

class ProgramDir;
class Settings;

// The main window. It opens the program database when it is first shown and keeps the connection for
// the whole run; without a usable database it stays open so that the service functions can be reached.
class TFoVelmora : public QMainWindow
{
    Q_OBJECT
public:
    TFoVelmora(const ProgramDir& programDir, const Settings& settings, QWidget* parent = nullptr);

    Database& database() { return m_db; }
    bool dataVersionOk() const { return m_dataVersionOk; }
    // Connects and checks the data version; messages go to message boxes.
    void startUp();

private:
    const ProgramDir& m_programDir;
    const Settings& m_settings;
    Database m_db;
    bool m_dataVersionOk = false;
};

} // namespace velmora
