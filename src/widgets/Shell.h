#pragma once

#include "app/Login.h"

#include <QPoint>

class QString;
class QWidget;

namespace velmora {

class ProgramDir;
class TDmVelmora;

// What a window needs of the program around it. The main window provides it and tests script it, so
// windows never depend on the main window itself: core <- windows <- shell.
class Shell
{
public:
    virtual ~Shell() = default;

    // The widget every window is parented to.
    virtual QWidget& mainWidget() = 0;
    virtual TDmVelmora& dataModule() = 0;
    virtual const ProgramDir& programDir() const = 0;
    // The facility (its ICZ) the program works for.
    virtual const QString& facilityIcz() const = 0;
    // The login window at `position`, unless the shell can answer without asking; the whole answer.
    virtual Login::Outcome login(Login::Level level, Login::Purpose purpose, QPoint position) = 0;
    // Keeps a window under its key so that it exists once; null forgets it.
    virtual void registerWindow(const QString& key, QWidget* window) = 0;
    // The next activation re-runs the connection and initialisation (the staff or facility changed).
    virtual void markStartUpPending() = 0;
    // Where code lists opened from the menu appear.
    virtual QPoint codeListPosition() const = 0;
};

} // namespace velmora
