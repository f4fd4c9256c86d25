#pragma once

#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "support/TestDatabase.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"

#include <QApplication>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace velmora::test {

// The shell as a test scripts it, for windows tested without the main window: a plain widget to parent
// to, the data module and program folder the test prepared, the facility it sets, messages and logins
// answered by the installed Prompts, and a record of what the windows asked of the shell.
class TestShell : public Shell
{
public:
    // The data module's messages go to the installed Prompts, as the main window sends them to the user.
    TestShell(TDmVelmora& dm, const ProgramDir& programDir) : m_dm(dm), m_programDir(programDir)
    {
        m_dm.setMessageFn(Prompts::instance().messageFn(&m_widget));
    }

    QWidget& mainWidget() override { return m_widget; }
    TDmVelmora& dataModule() override { return m_dm; }
    const ProgramDir& programDir() const override { return m_programDir; }
    const QString& facilityIcz() const override { return facility; }
    Login::Outcome login(Login::Level level, Login::Purpose purpose, QPoint position) override
    {
        return Prompts::instance().askLogin(&m_widget, m_dm.spojeni(), position, level, purpose);
    }
    void registerWindow(const QString& key, QWidget* window) override { registered.append({key, window}); }
    void markStartUpPending() override { ++startUpRequests; }
    QPoint codeListPosition() const override { return listPosition; }

    QString facility;
    QPoint listPosition{7, 54};
    QList<QPair<QString, QPointer<QWidget>>> registered; // in the order asked
    int startUpRequests = 0;

private:
    TDmVelmora& m_dm;
    const ProgramDir& m_programDir;
    QWidget m_widget;
};

// What a window tested without the main window stands on: the program folder of the test database, the
// data module connected to it and the shell over both.
class WindowHost
{
public:
    // Opens the connection, and the code lists when the window needs them open as the program has them.
    ::testing::AssertionResult open(const TestDatabase& database, bool codeLists = true)
    {
        auto dir = ProgramDir::prepare(database.programDir());
        if (!dir)
            return ::testing::AssertionFailure() << dir.message().toStdString();
        programDir.emplace(*dir);
        if (Status s = dm.spojeni().open(database.params()); !s)
            return ::testing::AssertionFailure() << s.message().toStdString();
        if (codeLists)
            if (Status s = dm.openCodeLists(); !s)
                return ::testing::AssertionFailure() << s.message().toStdString();
        shell.emplace(dm, *programDir);
        return ::testing::AssertionSuccess();
    }
    // Closes the top-level windows whose object name starts with one of `windows`, then the shell and the
    // connection.
    void close(std::initializer_list<const char*> windows = {})
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            for (const char* name : windows)
                if (w->objectName().startsWith(QLatin1String(name)))
                    w->close();
        QCoreApplication::processEvents();
        shell.reset();
        dm.spojeni().close();
    }

    TDmVelmora dm;
    std::optional<ProgramDir> programDir;
    std::optional<TestShell> shell;
};

} // namespace velmora::test
