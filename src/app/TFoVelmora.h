#pragma once

#include "app/Login.h"
#include "app/StartUp.h"
#include "data/ConnectionParams.h"
#include "widgets/Shell.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class QToolButton;

namespace velmora {

class Database;
class ProgramDir;
class TDmVelmora;
class Settings;
namespace Backup {
struct Control;
}

// The main window: the menu and speed buttons from which every window opens, the start-up sequence run
// when it first becomes active, the rights each item asks for and the exclusivity of the output windows.
// It is the Shell of every window it opens.
class TFoVelmora : public QMainWindow, public Shell
{
    Q_OBJECT
public:
    TFoVelmora(TDmVelmora& dm, const ProgramDir& programDir, const Settings& settings, QWidget* parent = nullptr);
    ~TFoVelmora() override;

    // Run-time values other windows read.
    const QString& databaseName() const { return m_databaseName; }
    const StartUpState& state() const { return m_state; }
    const QString& facilityIcz() const override { return m_facilityIcz; }
    int chosenStaffCode() const { return m_chosenStaffCode; }
    const QString& chosenRights() const { return m_chosenRights; }
    int connectFailures() const { return m_connectFailures; }
    bool started() const { return m_started; }
    Database& database() { return m_db; }
    TDmVelmora& dataModule() override { return m_dm; }
    const ProgramDir& programDir() const override { return m_programDir; }
    QWidget& mainWidget() override { return *this; }

    // Asks for a login of `level` for `purpose` unless the sole administrator makes it unnecessary.
    // Returns the accepted staff code, 0 for nobody.
    int askLogin(Login::Level level, Login::Purpose purpose);
    // The login window at `position`, or the sole administrator without asking; the whole answer.
    Login::Outcome login(Login::Level level, Login::Purpose purpose, QPoint position) override;
    void selectFacilityOfStaff(int staffCode);
    // The windows opened from the menu exist once; an open one is only brought forward. A factory makes
    // the window of a menu item on first use (WindowCatalog lists them all).
    using WindowFactory = std::function<QWidget*(Shell&)>;
    void setWindowFactory(const QString& key, WindowFactory factory);
    // Shows the window of `key`, making it when needed; nullptr when the item has no window yet.
    QWidget* showWindow(const QString& key);
    // The patient card of a staff member: one per staff code, an open one is brought forward.
    QWidget* openPatientCard(int staffCode);
    void registerWindow(const QString& key, QWidget* window) override;
    // Where windows of each kind open, relative to the main window.
    QPoint codeListPosition() const override { return QPoint(x() + 7, y() + 54); }
    QPoint outputPosition() const { return QPoint(x() + 10, y() + 32); }
    QWidget* openWindow(const QString& key) const;
    // Opens the program database; on failure counts it and tells the user.
    bool connectProgramDb();
    void postConnectInit();
    // Runs the start-up sequence (also when the window first becomes active).
    void startUp();
    // The next activation re-runs the connection and initialisation, without the program login.
    void markStartUpPending() override { m_startUpPending = true; }
    void showAbout();
    QString aboutText();
    // Backup to a dated file in the archive folder, and the restore with its countdown. Both run on a
    // worker thread while the waiting label, the progress bar and the "Storno" button are shown.
    void backupDatabase();
    void restoreDatabase();
    // One step of the restore countdown (every 5 s); public so that tests need not wait.
    void restoreCountdownTick();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Rights { None, AnyStaff, Administrator, AdministratorWhileConnected };
    struct Item;
    void buildMenu();
    void buildSpeedButtons();
    void runItem(const Item& item);
    bool refuseForOpenOutputs(const QString& key);
    void refreshBackupHint();
    void showHelp();
    void openNewDatabaseWindow();
    // The program database's own and administration logins, from the settings.
    struct Logins
    {
        ConnectionParams own;
        ConnectionParams admin;
    };
    Result<Logins> logins() const;
    void revealServiceItems();
    // After the program login: a newer insurers' list is offered and its window opened.
    void checkForNewProcedureList();
    void guideFirstStart();

    TDmVelmora& m_dm;
    Database& m_db;
    const ProgramDir& m_programDir;
    const Settings& m_settings;
    QString m_databaseName;
    StartUpState m_state;
    QString m_facilityIcz;
    int m_chosenStaffCode = 0;
    QString m_chosenRights = QStringLiteral("U");
    int m_connectFailures = 0;
    bool m_started = false;
    bool m_startUpPending = true;
    bool m_startUpQueued = false;
    bool m_guiding = false;     // a new database is being led to its facility and first staff member
    QString m_guidedWindow;     // the step offered last
    QHash<QString, QPointer<QWidget>> m_windows;
    QHash<QString, WindowFactory> m_factories;
    QHash<QString, QAction*> m_actions;
    QLabel* m_pozor = nullptr;
    QAction* m_pozorAction = nullptr;
    QLabel* m_upDate = nullptr;
    QToolButton* m_archiveButton = nullptr;
    QLabel* m_archiving = nullptr;
    QLabel* m_restoring = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer* m_restoreTimer = nullptr;
    QString m_restoreFile;
    int m_restoreSeconds = 0;
    int m_restoreRemaining = 0;
    void chooseRestoreFile();
    void restoreProper();
    void restoreFinished(const Status& done);

    // A backup or restore on its worker thread: `done` receives the result and the notes made along the
    // way on this thread. Only one runs at a time.
    struct JobOutcome
    {
        Status status;
        QStringList notes;
    };
    void runJob(std::function<Status(const Backup::Control&)> work,
                std::function<void(const JobOutcome&)> done);
    // Asks a running job to stop and waits for it (the window closes).
    void stopJob();
    // The backup and restore items are unavailable while one of them runs.
    void setBackupItemsEnabled(bool enabled);
    void cancelClicked();
    QPushButton* m_cancel = nullptr;
    QThread* m_job = nullptr;
    int m_jobSerial = 0; // a finished job whose number is no longer current was stopped at closing
    std::atomic_bool m_cancelRequested{false};
};

} // namespace velmora
