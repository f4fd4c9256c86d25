/*
 * Drives the main window end to end on the test engine. Each test builds a Practice, which is a
 * program folder with its own settings file, data module and window. It then calls startUp and
 * works the window through menu actions, navigator buttons and typing into the child windows it
 * opens. ScriptedPrompts answers every dialog and records the messages, logins and offered staff,
 * and the tests compare these records with what the database holds afterwards. The last tests
 * cover the login dialog on its own, help and hidden menu items, and Qt's own Czech texts.
 */
#include "app/Backup.h"
#include "app/ProgramDir.h"
#include "app/QtTranslations.h"
#include "app/Settings.h"
#include "app/TFoVelmora.h"
#include "data/Database.h"
#include "data/TDmVelmora.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/UserActions.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoHeslo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::ScriptedPrompts;
using velmora::test::testEngine;

namespace {

using velmora::test::typeIntoCell;
using velmora::test::typeText;

// A program folder whose settings point at a database of its own on the test engine.
struct Practice
{
    // With a database, the settings file goes into the TestDatabase's program folder. Without one
    // it goes into a scratch folder whose named database does not exist yet, which the first-start
    // test needs so the connection fails once.
    explicit Practice(bool withDatabase)
    {
        if (withDatabase)
            database.emplace();
        // DBF carries only the suffix. On PostgreSQL the host, port and postgres user are added so
        // the window reaches the same server the fixtures use.
        QString ini = QStringLiteral("[Connect]\nDBF=%1\n").arg(suffix());
        if (testEngine() == Engine::PostgreSQL) {
            const ConnectionParams server = TestDatabase::serverParams();
            ini += QStringLiteral("Engine=PostgreSQL\nDataSource=%1:%2\nUser=postgres\n").arg(server.host).arg(server.port);
        }
        const QString folder = withDatabase ? database->programDir() : scratch.path();
        QFile file(QDir(folder).filePath(QStringLiteral("Velmora.INI")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();
        // The settings file is written and closed before prepare reads the folder. Settings and
        // the window keep working on these optional members, so they must outlive the window.
        programDir.emplace(*ProgramDir::prepare(folder));
        settings.emplace(programDir->settingsFile());
        window = std::make_unique<TFoVelmora>(dm, *programDir, *settings);
    }
    // The window goes first so nothing it owns still uses the connection. Then the data module's
    // connection is closed, and only after that is a database the window made itself dropped;
    // "with (force)" ends any session still attached to it.
    ~Practice()
    {
        window.reset();
        db.close();
        if (!database && testEngine() == Engine::PostgreSQL) {
            Database admin;
            if (admin.open(TestDatabase::serverParams()))
                admin.exec(QStringLiteral("drop database if exists \"Velmora%1\" with (force)").arg(suffix()));
        }
    }
    // mid(7) drops the first seven characters of the fixture's database name, so "Velmora" plus
    // this suffix names the database again, as the window title and the drop statement expect.
    // Without a fixture the process id keeps parallel runs apart.
    QString suffix() const
    {
        return database ? database->params().database.mid(7)
                        : QStringLiteral("F%1").arg(QCoreApplication::applicationPid());
    }
    // Looks the action up by object name. Callers dereference the result directly, so a misspelt
    // name crashes the test rather than failing it.
    QAction* action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    // Only valid for a Practice built with a database, since it dereferences the optional fixture.
    Database& data() { return database->db(); }

    QTemporaryDir scratch;
    std::optional<TestDatabase> database;
    std::optional<ProgramDir> programDir;
    std::optional<Settings> settings;
    TDmVelmora dm;
    // Declared after dm so the reference is taken from an already constructed data module.
    Database& db = dm.spojeni();
    std::unique_ptr<TFoVelmora> window;
};

// Inserts a staff member with surname NOVÁ, first name Eva, an empty password and the given rights
// letter (the tests pass A or U). ASSERT_TRUE returns only from this helper, so the calling test
// carries on after a failed insert.
void addStaff(Database& db, const char* code, const char* rights)
{
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Pracov (Kod, Prijmeni, Jmeno, UzP, Heslo) values (:k, 'NOVÁ', 'Eva', :u, '')"),
                        {{QStringLiteral(":k"), QString::fromLatin1(code)}, {QStringLiteral(":u"), QString::fromLatin1(rights)}})
                    .ok());
}

// Waiting for activation makes the focus checks and key clicks that follow reach this window.
void activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Returns the first visible top-level widget with that object name. It returns null once the
// window is closed or hidden, which the tests use to prove a window went away.
QWidget* window(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// A missing or disabled button fails the test and reports the button's number, instead of clicking
// into nothing.
void clickButton(QWidget* window, DbNavigator::Button button)
{
    QAbstractButton* b = window->findChild<DbNavigator*>()->button(button);
    ASSERT_TRUE(b && b->isEnabled()) << int(button);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST(MainWindow, ANewDatabaseLeadsToItsFacilityAndItsFirstAdministratorAndThenToTheCard)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    // Both tables start empty, the state in which startUp offers the facility parameters first.
    ASSERT_EQ(practice.data().scalar(QStringLiteral("select count(*) from Param"))->toInt(), 0);
    ASSERT_EQ(practice.data().scalar(QStringLiteral("select count(*) from Pracov"))->toInt(), 0);
    practice.window->show();
    practice.window->startUp();
    ASSERT_TRUE(practice.window->started());

    // The facility made by the first login opens in editing; "+" waits until it is filled.
    QWidget* param = window("TFoParam");
    ASSERT_NE(param, nullptr);
    activate(param);
    EXPECT_EQ(param->windowTitle(), QStringLiteral("Parametry pracoviště     1/1"));
    EXPECT_EQ(practice.dm.QParam.state(), Dataset::State::Edit);
    EXPECT_EQ(param->focusWidget()->objectName(), QStringLiteral("EdNazev"));
    // Cancelling the unsaved first facility and pressing insert still leaves exactly one record in
    // editing, with an error on the status line, until the facility is filled in.
    clickButton(param, DbNavigator::Cancel);
    clickButton(param, DbNavigator::Insert);
    EXPECT_EQ(practice.dm.QParam.state(), Dataset::State::Edit);
    EXPECT_EQ(practice.dm.QParam.recordCount(), 1);
    EXPECT_TRUE(param->findChild<StatusLine*>()->hasError());
    // Each edit is clicked before typing so the keystrokes go to it and not to the previously
    // focused field.
    for (const auto& [edit, typed] : {std::pair{"EdNazev", "Rehabilitace Na Výsluní"}, std::pair{"EdSmlZar", "12345678"}}) {
        auto* e = param->findChild<QLineEdit*>(QString::fromLatin1(edit));
        QTest::mouseClick(e, Qt::LeftButton);
        typeText(e, QString::fromUtf8(typed));
    }
    clickButton(param, DbNavigator::Post);
    EXPECT_EQ(practice.dm.QParam.state(), Dataset::State::Browse);
    EXPECT_FALSE(param->findChild<StatusLine*>()->message().contains(QStringLiteral("IČZ je nutné")))
        << "the hint goes once the first facility is saved";
    EXPECT_EQ(practice.data().scalar(QStringLiteral("select SmlZariz from Param"))->toString(), QStringLiteral("12345678"));

    // Nobody to log in yet: a backup can be restored without a login, and the card item leads to the
    // staff window instead of an empty login.
    prompts.logins.clear();
    practice.action("N53Obnova")->trigger();
    EXPECT_TRUE(prompts.logins.isEmpty());
    // The empty template is made beside the window before the file is asked for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return prompts.lastMessage() == QStringLiteral("Nebyl vybrán žádný soubor pro obnovu."); }, 20000))
        << prompts.lastMessage().toStdString();
    // With no staff yet, the card item opens the staff window instead of asking for a login.
    practice.action("N21EKartapacienta")->trigger();
    EXPECT_TRUE(prompts.logins.isEmpty());
    QWidget* staff = window("TFoPracov");
    ASSERT_NE(staff, nullptr);
    staff->close();
    EXPECT_EQ(window("TFoPracov"), nullptr) << "an empty list has no administrator to keep";

    // Closing the parameters brings the first staff member, entered without a login, as administrator.
    QTest::keyClick(param, Qt::Key_Escape);
    EXPECT_EQ(window("TFoParam"), nullptr);
    // Parameters must close before the staff step is offered. The new staff row starts in Insert
    // state with the administration title, and no login is asked.
    practice.window->startUp(); // the main window becomes active again
    staff = window("TFoPracov");
    ASSERT_NE(staff, nullptr);
    activate(staff);
    EXPECT_EQ(staff->windowTitle(), QStringLiteral("Fyzioterapeutičtí pracovníci - Administrace"));
    EXPECT_EQ(practice.dm.QPracov.state(), Dataset::State::Insert);
    auto* grid = staff->findChild<DbGrid*>(QStringLiteral("FoGrid"));
    typeIntoCell(grid, "Kod", QStringLiteral("1"));
    typeIntoCell(grid, "Prijmeni", QStringLiteral("Nováková"));
    typeIntoCell(grid, "Jmeno", QStringLiteral("Eva"));
    clickButton(staff, DbNavigator::Post);
    EXPECT_EQ(practice.dm.QPracov.state(), Dataset::State::Browse) << prompts.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.logins.isEmpty());
    auto member = practice.data().query(QStringLiteral("select Kod, UzP, ICZ from Pracov"));
    ASSERT_TRUE(member.ok());
    ASSERT_TRUE(member->next());
    // The typed code 1 is stored padded as 01, the member gets rights A, and ICZ is copied from
    // the facility saved above (12345678).
    EXPECT_EQ(member->value(0).toString(), QStringLiteral("01"));
    EXPECT_EQ(member->value(1).toString(), QStringLiteral("A"));
    EXPECT_EQ(member->value(2).toString(), QStringLiteral("12345678"));
    QTest::keyClick(staff, Qt::Key_Escape);
    EXPECT_EQ(window("TFoPracov"), nullptr);

    // Back in the main window: the sole administrator opens his card without any login.
    practice.window->startUp();
    // The sole administrator's code 01 is read back as the number 1, and the card window's name
    // carries the two-digit code.
    EXPECT_EQ(practice.window->state().soleAdminCode, 1);
    practice.action("N21EKartapacienta")->trigger();
    EXPECT_TRUE(prompts.logins.isEmpty());
    EXPECT_NE(practice.window->openWindow(QStringLiteral("TFoKarta01")), nullptr);
    EXPECT_EQ(window("TFoParam"), nullptr) << "each step is offered once";
}

TEST(MainWindow, FirstStartOnAnEmptyFolderLeadsToANewDatabaseAndALogin)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(false);
    practice.window->startUp();
    EXPECT_TRUE(practice.window->started());
    // The first start on the empty folder counts one failed connection and points to creating a
    // new database, so the new-database item is enabled and no login is asked.
    EXPECT_EQ(practice.window->connectFailures(), 1);
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("Nová databáze")));
    EXPECT_TRUE(prompts.logins.isEmpty());
    ASSERT_TRUE(practice.action("N541NovaDB")->isEnabled());

    practice.action("N541NovaDB")->trigger();
    auto* install = practice.window->findChild<QWidget*>(QStringLiteral("FoInstDB"));
    ASSERT_NE(install, nullptr);
    // BtDatabaze creates the database. The checkboxes ChB2 to ChB4 are expected ticked afterwards.
    QTest::mouseClick(install->findChild<QPushButton*>(QStringLiteral("BtDatabaze")), Qt::LeftButton);
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("byla vytvořena"))) << prompts.messages.last().toStdString();
    // The login exists already (SQLite has none; the test server's is reused): step 1 stays unticked.
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE(install->findChild<QCheckBox*>(QStringLiteral("ChB%1").arg(i))->isChecked());

    // Started again: the first user gets in with an empty facility password.
    TFoVelmora again(practice.dm, *practice.programDir, *practice.settings);
    again.startUp();
    EXPECT_EQ(again.connectFailures(), 0);
    EXPECT_EQ(prompts.logins.last(), qMakePair(int(Login::Facility), int(Login::ProgramStart)));
    EXPECT_EQ(again.chosenStaffCode(), 1);
    EXPECT_TRUE(again.state().dataVersionOk);
    EXPECT_FALSE(again.findChild<QAction*>(QStringLiteral("N541NovaDB"))->isEnabled());
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Velmora") + practice.suffix());
    EXPECT_EQ(practice.db.scalar(QStringLiteral("select count(*) from Param"))->toInt(), 1);
    EXPECT_TRUE(again.aboutText().contains(engineName(testEngine())));
}

TEST(MainWindow, EscAtTheProgramLoginEndsTheProgram)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    // Refusing the login at program start leaves the window not started and hidden, even though it
    // was shown first.
    prompts.acceptLogin = false;
    Practice practice(true);
    practice.window->show();
    practice.window->startUp();
    EXPECT_FALSE(practice.window->started());
    EXPECT_FALSE(practice.window->isVisible());
}

TEST(MainWindow, RightsAndLoginsPerItem)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    // A single administrator, code 02, so logins are skipped at first.
    addStaff(practice.data(), "02", "A");
    practice.window->startUp();
    ASSERT_TRUE(practice.window->started());

    // A sole administrator: no staff logins at all; the batches work for his facility.
    ASSERT_TRUE(practice.data().exec(QStringLiteral("insert into Param (SmlZariz, Nazev) values ('11111111', 'První'), "
                                                    "('22222222', 'Druhé')")).ok());
    ASSERT_TRUE(practice.data().exec(QStringLiteral("update Pracov set ICZ='22222222'")).ok());
    prompts.logins.clear();
    practice.action("N41DavkyZP")->trigger();
    EXPECT_EQ(practice.window->facilityIcz(), QStringLiteral("22222222"));
    EXPECT_EQ(practice.dm.QVybPar.value(QStringLiteral("Nazev")).toString(), QStringLiteral("Druhé"));
    practice.action("N21EKartapacienta")->trigger();
    EXPECT_TRUE(prompts.logins.isEmpty());
    EXPECT_EQ(practice.window->chosenStaffCode(), 2);

    // Two staff members: logins, and the administrator prompt offers only administrators. The batches
    // window opened above is closed first, or the item would only bring it forward.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TFoDavky"))
            w->close();
    // A second member without rights, then postConnectInit re-reads the staff so the
    // sole-administrator shortcut is dropped.
    addStaff(practice.data(), "01", "U");
    practice.window->postConnectInit();
    practice.action("N41DavkyZP")->trigger();
    // The batches item asks for an administrator and offers only 02. The card item asks any staff
    // member and offers both.
    EXPECT_EQ(prompts.logins.last(), qMakePair(int(Login::AdministratorsOnly), int(Login::Administrator)));
    ASSERT_EQ(prompts.offered.size(), 1);
    EXPECT_EQ(prompts.offered.first().code, QStringLiteral("02"));
    practice.action("N21EKartapacienta")->trigger();
    EXPECT_EQ(prompts.logins.last(), qMakePair(int(Login::AnyStaff), int(Login::StaffWork)));
    EXPECT_EQ(prompts.offered.size(), 2);
}

TEST(MainWindow, OutputWindowsExcludeEachOther)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    addStaff(practice.data(), "01", "A");
    addStaff(practice.data(), "02", "A");
    practice.window->startUp();
    // Registering a shown widget under the batches name makes the window treat batches as an open
    // output window.
    QWidget batches;
    batches.show();
    practice.window->registerWindow(QStringLiteral("TFoDavky"), &batches);
    prompts.logins.clear();
    struct Case
    {
        const char* item;
        const char* names;
    };
    // Invoicing and statements are each refused. The message names the open output windows in
    // parentheses after a newline and 17 spaces.
    for (const Case& c : {Case{"N42Fakturace", "(Dávky)"}, Case{"N43Vykazy", "(Dávky)"}}) {
        practice.action(c.item)->trigger();
        EXPECT_EQ(prompts.messages.last(), QStringLiteral("Uzavřete nejdříve okna pro Výstupy!\n") +
                                               QString(17, QLatin1Char(' ')) + QString::fromUtf8(c.names));
    }
    // With the statistics name registered as well, both open windows are listed.
    QWidget statistics;
    statistics.show();
    practice.window->registerWindow(QStringLiteral("TFoStat"), &statistics);
    practice.action("N42Fakturace")->trigger();
    EXPECT_TRUE(prompts.messages.last().endsWith(QStringLiteral("(Dávky, Výkazy)")));
    // The refusals come before any login is asked.
    EXPECT_TRUE(prompts.logins.isEmpty());
    // The batches item only brings its own open window forward.
    statistics.hide();
    practice.action("N41DavkyZP")->trigger();
    EXPECT_TRUE(prompts.logins.isEmpty());
}

TEST(MainWindow, BackupReminderAfterThirtyOneDays)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    // Each round replaces the single Param row with a backup date 30 or 31 days back. A fresh
    // window then re-reads it at startUp, and the warning label must show only for 31 days.
    for (int days : {30, 31}) {
        ASSERT_TRUE(practice.data().exec(QStringLiteral("delete from Param")).ok());
        ASSERT_TRUE(practice.data()
                        .exec(QStringLiteral("insert into Param (Heslo, Archiv) values ('', :d)"),
                              {{QStringLiteral(":d"), QDate::currentDate().addDays(-days)}})
                        .ok());
        TFoVelmora window(practice.dm, *practice.programDir, *practice.settings);
        window.show();
        window.startUp();
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LbPozor"))->isVisible(), days == 31) << days;
        window.close();
    }
}

TEST(LoginWindow, WrongPasswordStaysWithTheMessage)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    addStaff(t.db(), "01", "U");
    ASSERT_TRUE(t.db().exec(QStringLiteral("update Pracov set Heslo='tajne'")).ok());
    TFoHeslo dialog(t.db(), Login::AnyStaff, Login::StaffWork);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Přístup ke změnám"));
    dialog.show();
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("EdHeslo"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("BtOK"));
    // A hundred wrong passwords never close the dialog; it stays open showing the wrong-password
    // message.
    for (int attempt = 0; attempt < 100; ++attempt) {
        password->setText(QStringLiteral("spatne%1").arg(attempt));
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    EXPECT_EQ(dialog.findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage(),
              QStringLiteral(" Chybné heslo"));
    EXPECT_TRUE(dialog.isVisible());
    // The right password closes the dialog and reports staff 1. The combo text joins code, surname
    // and first name as addStaff stored them.
    password->setText(QStringLiteral("tajne"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.outcome().chosenStaffCode, 1);
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("CBJmeno"))->currentText(), QStringLiteral("01 NOVÁ Eva"));
}

TEST(MainWindow, BackupGoesToADatedFileAndRecordsTheDay)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    practice.window->show();
    practice.window->startUp();
    // No backup has been recorded in this fresh database, so the reminder is expected before the
    // backup runs.
    ASSERT_TRUE(practice.window->findChild<QLabel*>(QStringLiteral("LbPozor"))->isVisible());
    QTest::mouseClick(practice.window->findChild<QToolButton*>(QStringLiteral("SBArchiv")), Qt::LeftButton);
    // The backup runs beside the window: the waiting label and "Storno" are shown, no second one starts.
    auto* cancel = practice.window->findChild<QPushButton*>(QStringLiteral("BtStorno"));
    EXPECT_TRUE(practice.window->findChild<QLabel*>(QStringLiteral("LbArchiv"))->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(practice.action("N51Archiv")->isEnabled());
    // Storno hiding marks the end of the background backup; the test allows up to 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isHidden(); }, 60000));
    EXPECT_FALSE(practice.window->findChild<QLabel*>(QStringLiteral("LbArchiv"))->isVisible());
    EXPECT_TRUE(practice.action("N51Archiv")->isEnabled());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Archivace dat byla provedena."));
    // offeredFile is the path the window handed to the prompts. It must lie in the archive folder,
    // start with Velmora plus the suffix and an underscore, end in .bak and exist.
    const QFileInfo file(prompts.offeredFile);
    EXPECT_EQ(file.absolutePath(), QDir(practice.programDir->archiveDir()).absolutePath());
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("Velmora") + practice.suffix() + QLatin1Char('_')));
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".bak")));
    EXPECT_TRUE(file.exists());
    // A finished backup hides the reminder and records today in Param.Archiv.
    EXPECT_FALSE(practice.window->findChild<QLabel*>(QStringLiteral("LbPozor"))->isVisible());
    EXPECT_EQ(practice.db.scalar(QStringLiteral("select Archiv from Param"))->toDate(), QDate::currentDate());
}

TEST(MainWindow, ClosingTheWindowDuringABackupLeavesNoPartialFile)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    practice.window->show();
    practice.window->startUp();
    QTest::mouseClick(practice.window->findChild<QToolButton*>(QStringLiteral("SBArchiv")), Qt::LeftButton);
    // Messages counted before closing must not grow after the 200 ms wait. Every file left in the
    // archive folder, hidden ones included, must end in .bak.
    const qsizetype told = prompts.messages.size();
    practice.window->close();
    QTest::qWait(200);
    EXPECT_EQ(prompts.messages.size(), told); // the closed window tells nothing more
    for (const QString& file : QDir(practice.programDir->archiveDir()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(file.endsWith(QStringLiteral(".bak"))) << file.toStdString();
}

TEST(MainWindow, FailedRestoreKeepsTheDataAndAnOlderBackupIsUpgraded)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    // Confirmations are answered yes, so the restore goes ahead to its countdown.
    prompts.answer = true;
    Practice practice(true);
    addStaff(practice.data(), "01", "A");
    practice.data().close(); // the program's connection is the only one
    practice.window->startUp();
    ASSERT_TRUE(practice.window->started());

    // Not a backup at all.
    prompts.openFile = QDir(practice.programDir->archiveDir()).filePath(QStringLiteral("poskozeny.bak"));
    {
        QFile garbage(prompts.openFile);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is no backup");
    }
    auto* waiting = practice.window->findChild<QLabel*>(QStringLiteral("LbCekat"));
    auto* cancel = practice.window->findChild<QPushButton*>(QStringLiteral("BtStorno"));
    // "Storno" during the countdown: nothing has happened, work goes on with the same data.
    practice.action("N53Obnova")->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !practice.db.isOpen(); }, 60000)); // the empty template is made first
    EXPECT_FALSE(waiting->isHidden());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Obnova dat se neprovedla."));
    EXPECT_TRUE(waiting->isHidden());
    ASSERT_TRUE(practice.db.isOpen());
    EXPECT_EQ(practice.db.scalar(QStringLiteral("select count(*) from Pracov"))->toInt(), 1);

    // Calling the tick 18 times runs the countdown to its end without waiting on a timer. The
    // restore of the garbage file fails, and the old data come back with the connection.
    practice.action("N53Obnova")->trigger();
    EXPECT_FALSE(practice.db.isOpen()); // the countdown runs without a connection
    for (int tick = 0; tick < 18; ++tick)
        practice.window->restoreCountdownTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting->isHidden(); }, 60000));
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("se nezdařila")));
    ASSERT_TRUE(practice.db.isOpen());
    EXPECT_EQ(practice.db.scalar(QStringLiteral("select count(*) from Pracov"))->toInt(), 1);

    // A backup of an older database: restored, then brought to the current version.
    TestDatabase older(17);
    ASSERT_TRUE(older.db().exec(QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('12345678', 'STARÝ')")).ok());
    prompts.openFile = QDir(practice.programDir->archiveDir()).filePath(QStringLiteral("starsi.bak"));
    ASSERT_TRUE(Backup::writeBackupFile(older.params(), prompts.openFile).ok());
    practice.action("N53Obnova")->trigger();
    for (int tick = 0; tick < 18; ++tick)
        practice.window->restoreCountdownTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting->isHidden(); }, 60000));
    EXPECT_TRUE(prompts.messages.contains(QStringLiteral("Obnova dat byla provedena.")))
        << prompts.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.messages.contains(QStringLiteral("Byl proveden UpGrade dat na verzi 19.")));
    ASSERT_TRUE(practice.db.isOpen());
    EXPECT_EQ(practice.db.scalar(QStringLiteral("select Prijmeni from Lekari"))->toString(), QStringLiteral("STARÝ"));
    EXPECT_EQ(practice.db.scalar(QStringLiteral("select VerDat from VerDat"))->toInt(), 19);
}

TEST(MainWindow, HelpShowsTheKeysAndHiddenItemsAppearOnRequest)
{
    VELMORA_REQUIRE_ENGINE();
    ScriptedPrompts prompts;
    Practice practice(true);
    practice.window->show();
    // F1 opens the help window at (10, 10). The loop keeps the last visible widget with the help
    // object name.
    QTest::keyClick(practice.window.get(), Qt::Key_F1);
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FoNapoveda") && w->isVisible())
            help = w;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Velmora - Nápověda"));
    EXPECT_EQ(help->pos(), QPoint(10, 10));
    const QString keys = help->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(keys.contains(QStringLiteral(" - Odskok do příslušného číselníku (také DvojKlik)")));
    QTest::keyClick(help, Qt::Key_Escape);

    EXPECT_FALSE(practice.action("N54X")->isVisible());
    // Ctrl+Shift+F12 shows the hidden items, but the update item stays disabled.
    QTest::keyClick(practice.window.get(), Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(practice.action("N54X")->isVisible());
    EXPECT_TRUE(practice.action("N54TSelTab")->isVisible());
    EXPECT_FALSE(practice.action("N52Aktulizace")->isEnabled());
}

TEST(MainWindow, QtsOwnDialogsSpeakCzech)
{
    // Once the Czech Qt translations are installed, Qt's standard buttons use Czech texts.
    ASSERT_TRUE(QtTranslations::installCzech(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
}
