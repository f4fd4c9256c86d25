/*
 * The main window holds a wallpaper with status labels, a menu built from one static table, a
 * speed-button bar and the state of the program database connection. Menu items go through
 * runItem, which handles window-less items, keeps output windows exclusive, asks for a login by
 * the item's rights, then raises or builds the item's window. startUp connects, runs the
 * post-connect checks and asks for the program-start login. Backup, empty-template creation and
 * restore run on a worker thread through runJob, sharing one Storno button and progress bar. Every
 * restore ends by reconnecting and rerunning the checks.
 */
#include "app/TFoVelmora.h"

#include "app/Backup.h"
#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "app/TFoCekat.h"
#include "app/TFoInstDB.h"
#include "app/WindowCatalog.h"
#include "codelists/CodeListRules.h"
#include "data/Database.h"
#include "data/TDmVelmora.h"
#include "records/CardOptions.h"
#include "service/ProcedureList.h"
#include "widgets/Prompts.h"
#include "widgets/ScreenFit.h"
#include "widgets/TFoNapoveda.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace velmora {

// One row of the menu table: the action name, its caption, the menu path it goes into, the login
// it needs, the window key it opens, its speed-button name, and two flags.
struct TFoVelmora::Item
{
    const char* name;
    const char* caption;
    const char* menu;    // "top" or "top/submenu"
    Rights rights;
    const char* window;  // key of the window it opens, empty for actions of this window
    const char* speedButton;
    // Set for Dávky, Fakturace and Výkazy. runItem refuses to open one of them while another from
    // kOutputWindows is open.
    bool exclusiveOutput;
    // When set, runItem calls selectFacilityOfStaff with the staff code of the login just made.
    bool selectsFacility;
};

namespace {

// The captions double as path parts for menuFor, with '&' marking the accelerator. The same text
// must be used in every path that names the menu, as in "&1 Číselníky/&5 Výkony".
const char* const kLists = "&1 Číselníky";
const char* const kRecords = "&2 Evidence";
const char* const kOverviews = "&3 Přehledy";
const char* const kOutputs = "&4 Výstupy";
const char* const kService = "&5 Servis";
const char* const kHelp = "&6 Nápověda";

// The output windows that exclude each other, with the names the refusal lists.
const std::pair<const char*, const char*> kOutputWindows[] = {
    {"TFoDavky", "Dávky"}, {"TFoFaktury", "Faktury"}, {"TFoStat", "Výkazy"}};

// Draws a 40×40 rounded square in `colour` with a darker border and `symbol` centred in bold
// white. The speed buttons show it at 36×36.
QIcon speedIcon(const QColor& colour, const QString& symbol)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(2, 2, 36, 36), 7, 7);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, symbol);
    return QIcon(pixmap);
}

} // namespace

// Builds the wallpaper with its hidden status labels, progress bar, Storno button and restore
// timer. The menu, the speed buttons and the window catalogue follow.
TFoVelmora::TFoVelmora(TDmVelmora& dm, const ProgramDir& programDir, const Settings& settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_dm(dm), m_db(dm.spojeni()), m_programDir(programDir), m_settings(settings)
{
    // Messages of the data module now appear as prompts parented to this window.
    m_dm.setMessageFn(Prompts::instance().messageFn(this));
    setObjectName(QStringLiteral("FoVelmora"));
    setWindowTitle(QStringLiteral("??"));
    move(80, 50);
    resize(703, 514);
    // The window starts unconnected; connectProgramDb opens the database during startUp.
    m_db.close();

    auto* wallpaper = new QWidget(this);
    wallpaper->setObjectName(QStringLiteral("WallPaper"));
    wallpaper->setStyleSheet(QStringLiteral(
        "#WallPaper { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #dfe9f5, stop:1 #9db8d9); }"));
    auto* centre = new QVBoxLayout(wallpaper);
    auto* title = new QLabel(QStringLiteral("Velmora"), wallpaper);
    title->setObjectName(QStringLiteral("LbTitul"));
    title->setStyleSheet(QStringLiteral("color: #1d3f6e; font-size: 40pt; font-weight: bold;"));
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel(QStringLiteral("Program pro fyzioterapeutické pracoviště"), wallpaper);
    subtitle->setStyleSheet(QStringLiteral("color: #1d3f6e; font-size: 13pt;"));
    subtitle->setAlignment(Qt::AlignCenter);
    centre->addStretch();
    centre->addWidget(title);
    centre->addWidget(subtitle);

    // Each status label starts hidden and is stacked under the subtitle in the order it is made.
    auto makeLabel = [wallpaper, centre](const char* name, const char* text, const QString& style) {
        auto* label = new QLabel(QString::fromUtf8(text), wallpaper);
        label->setObjectName(QString::fromLatin1(name));
        label->setStyleSheet(style);
        label->setAlignment(Qt::AlignCenter);
        label->hide();
        centre->addWidget(label);
        return label;
    };
    m_restoring = makeLabel("LbCekat", "Probíhá obnova databáze ", QStringLiteral("font-size: 12pt;"));
    m_upDate = makeLabel("LbUpDate", "Probíhá UpDate datového souboru !", QStringLiteral("font-weight: bold;"));
    m_archiving = makeLabel("LbArchiv", "Probíhá archivace dat",
              QStringLiteral("background: yellow; font-weight: bold; font-size: 19pt;"));
    m_progress = new QProgressBar(wallpaper);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->hide();
    centre->addWidget(m_progress);
    // One Storno button serves both the restore countdown and the worker jobs. cancelClicked tells
    // them apart by whether the countdown timer is running.
    m_cancel = new QPushButton(QStringLiteral("Storno"), wallpaper);
    m_cancel->setObjectName(QStringLiteral("BtStorno"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &TFoVelmora::cancelClicked);
    centre->addWidget(m_cancel, 0, Qt::AlignHCenter);
    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setObjectName(QStringLiteral("Timer"));
    // Each tick is 5 seconds, matching the step by which restoreCountdownTick lowers
    // m_restoreRemaining.
    m_restoreTimer->setInterval(5000);
    connect(m_restoreTimer, &QTimer::timeout, this, &TFoVelmora::restoreCountdownTick);
    centre->addStretch();
    setCentralWidget(wallpaper);

    // buildSpeedButtons looks up its actions in m_actions, so buildMenu must run first.
    buildMenu();
    buildSpeedButtons();
    WindowCatalog::install(*this);

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(new QLabel(QStringLiteral(" F1"), this));
    statusBar()->addWidget(new QLabel(QStringLiteral(" Nápověda"), this), 1);
}

// Stops any running job and the restore countdown first. It then deletes the tracked windows still
// alive; entries of windows already gone are null, and deleting null does nothing.
TFoVelmora::~TFoVelmora()
{
    stopJob();
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        delete window.data();
}

void TFoVelmora::buildMenu()
{
    static const Item items[] = {
        {"N11Lekari", "&1 Lékaři", kLists, Rights::None, "TFoLekari", nullptr, false, false},
        {"N12ZdrPoj", "&2 Zdr.pojišťovny", kLists, Rights::None, "TFoZdrPojP", nullptr, false, false},
        {"N13Diagnozy", "&3 Diagnózy", kLists, Rights::None, "TFoDiagnozy", nullptr, false, false},
        {"N14Pracovnici", "&4 Pracovníci", kLists, Rights::None, "TFoPracov", nullptr, false, false},
        {"N151VykU", "&1 Užívané", "&1 Číselníky/&5 Výkony", Rights::None, "TFoVykU", nullptr, false, false},
        {"N152VykD", "&2 Distribuované", "&1 Číselníky/&5 Výkony", Rights::None, "TFoVykD", nullptr, false, false},
        {"N153OmezenZP", "&3 Omezení ZP", "&1 Číselníky/&5 Výkony", Rights::None, "TFoVykZ", nullptr, false, false},
        {"N161OdborD", "&1 Distribuované", "&1 Číselníky/&6 Odbornosti", Rights::None, "TFoOdbornost", nullptr,
         false, false},
        {"N162OdborP", "&2 Povolené", "&1 Číselníky/&6 Odbornosti", Rights::None, "TFoOdborP", nullptr, false,
         false},
        {"N1AParametry", "&A Parametry", kLists, Rights::None, "TFoParam", nullptr, false, false},
        {"N1PSC", "&P PSČ", kLists, Rights::None, "TFoPSC", nullptr, false, false},
        {"N1Texty", "T Texty", kLists, Rights::None, "TFoTexty", nullptr, false, false},
        {"N21EKartapacienta", "&1 Karta pacienta", kRecords, Rights::AnyStaff, "TFoKarta", "SBEvidence", false,
         false},
        {"N2Opravadokladu1", "&2 Oprava dokladu", kRecords, Rights::Administrator, "TFoDoklad", nullptr, false,
         false},
        {"N31PVyber", "&1 Výběr z dat", kOverviews, Rights::AnyStaff, "TFoPrehledy", "SBPrehledy", false, false},
        {"N32OmezeniSHB", "&2 Výpočet úhrad", kOverviews, Rights::Administrator, "TFoVypSHB", nullptr, false, true},
        {"N41DavkyZP", "&1 Dávky ZP", kOutputs, Rights::Administrator, "TFoDavky", "SBDavky", true, true},
        {"N42Fakturace", "&2 Fakturace", kOutputs, Rights::Administrator, "TFoFaktury", "SBFaktury", true, true},
        {"N43Vykazy", "&3 Výkazy", kOutputs, Rights::Administrator, "TFoStat", nullptr, true, true},
        {"N51Archiv", "&1 Záloha dat", kService, Rights::None, "", "SBArchiv", false, false},
        {"N52Aktulizace", "&2 Aktualizace", kService, Rights::None, "", nullptr, false, false},
        {"N53Obnova", "&3 Obnova dat ze zálohy", kService, Rights::AdministratorWhileConnected, "", nullptr, false,
         false},
        {"N541NovaDB", "&1 Nová databáse", "&5 Servis/&4 Instalace", Rights::None, "", nullptr, false, false},
        {"N542PrDos", "&2 Převod dat", "&5 Servis/&4 Instalace", Rights::AdministratorWhileConnected, "TFoPrevod",
         nullptr, false, false},
        {"N54TSelTab", "&T Prohlížení tabulek", "&5 Servis/&4 Instalace", Rights::None, "TFoTabulka", nullptr, false,
         false},
        {"N54X", "X Systémová oprava", "&5 Servis/&4 Instalace", Rights::None, "", nullptr, false, false},
        {"N1Npovda", "&1 Nápověda", kHelp, Rights::None, "", nullptr, false, false},
        {"N6Oaplikaci", "&O programu ...", kHelp, Rights::None, "", nullptr, false, false},
    };
    // Menus are cached by their full path with a leading '/'. "&1 Číselníky/&5 Výkony" therefore
    // makes "/&1 Číselníky" once, then "/&1 Číselníky/&5 Výkony" under it, and each part is
    // created only the first time.
    QHash<QString, QMenu*> menus;
    auto menuFor = [this, &menus](const QString& path) {
        QMenu* menu = nullptr;
        QString sofar;
        for (const QString& part : path.split(QLatin1Char('/'))) {
            sofar += QLatin1Char('/') + part;
            if (!menus.contains(sofar))
                menus[sofar] = menu ? menu->addMenu(part) : menuBar()->addMenu(part);
            menu = menus[sofar];
        }
        return menu;
    };
    for (const Item& item : items) {
        const QString name = QString::fromLatin1(item.name);
        QMenu* menu = menuFor(QString::fromUtf8(item.menu));
        // The hidden separator goes right before the hidden service items. It is stored in
        // m_actions under its own name so that revealServiceItems can show it with them.
        if (name == QLatin1String("N54TSelTab")) {
            QAction* separator = menu->addSeparator();
            separator->setObjectName(QStringLiteral("N54Oddel"));
            separator->setVisible(false);
            m_actions.insert(QStringLiteral("N54Oddel"), separator);
        }
        QAction* action;
        // Aktualizace becomes a submenu whose two entries have no handlers. Its menu action is not
        // connected to runItem.
        if (name == QLatin1String("N52Aktulizace")) {
            QMenu* update = menu->addMenu(QString::fromUtf8(item.caption));
            update->addAction(QStringLiteral("&1 Z internetu"));
            update->addAction(QStringLiteral("&2 Ze souboru"));
            action = update->menuAction();
            action->setEnabled(false); // updates come as packages, never through the program
        } else {
            action = menu->addAction(QString::fromUtf8(item.caption));
            // Capturing `item` by reference works because the table is static and outlives every
            // action.
            connect(action, &QAction::triggered, this, [this, &item] { runItem(item); });
        }
        action->setObjectName(name);
        // These two stay hidden until Ctrl+Shift+F12 calls revealServiceItems.
        if (name == QLatin1String("N54TSelTab") || name == QLatin1String("N54X"))
            action->setVisible(false);
        m_actions.insert(name, action);
    }
}

// A fixed toolbar whose buttons trigger menu actions by name. A button thus runs the same checks
// and logins as its menu item.
void TFoVelmora::buildSpeedButtons()
{
    auto* panel = new QToolBar(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setMovable(false);
    panel->setFloatable(false);
    // The toolbar's show/hide toggle is disabled so the panel cannot be hidden through it.
    panel->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, panel);
    const struct
    {
        const char* name;
        const char* hint;
        const char* action;
        QColor colour;
        const char* symbol;
    } buttons[] = {
        {"SBEvidence", "Evidence/Výkony", "N21EKartapacienta", QColor(0x2e, 0x7d, 0x32), "E"},
        {"SBPrehledy", "Přehledy", "N31PVyber", QColor(0x15, 0x65, 0xc0), "P"},
        {"SBDavky", "Dávky ZP", "N41DavkyZP", QColor(0x6a, 0x1b, 0x9a), "D"},
        {"SBFaktury", "Faktury", "N42Fakturace", QColor(0xef, 0x6c, 0x00), "F"},
        {"SBArchiv", "Záloha/Archivace", "N51Archiv", QColor(0x45, 0x5a, 0x64), "Z"},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setIcon(speedIcon(b.colour, QString::fromLatin1(b.symbol)));
        button->setIconSize(QSize(36, 36));
        button->setAutoRaise(true);
        // Clicks trigger the menu action with this name rather than calling runItem directly.
        QAction* action = m_actions.value(QString::fromLatin1(b.action));
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        panel->addWidget(button);
        // The Archiv button is kept so that refreshBackupHint can put the last backup date into
        // its tooltip.
        if (QString::fromLatin1(b.name) == QLatin1String("SBArchiv"))
            m_archiveButton = button;
    }
    m_pozor = new QLabel(QStringLiteral("!"), panel);
    m_pozor->setObjectName(QStringLiteral("LbPozor"));
    m_pozor->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 27pt;"));
    m_pozor->setToolTip(QStringLiteral("Již dlouho nebyla provedana záloha dat !"));
    // The toolbar wraps the label in an action. refreshBackupHint switches both that action and
    // the label.
    m_pozorAction = panel->addWidget(m_pozor);
    m_pozorAction->setVisible(false);
}

// A later window registered under the same key replaces the earlier entry.
void TFoVelmora::registerWindow(const QString& key, QWidget* window)
{
    m_windows.insert(key, window);
}

// Only a window that still exists and is visible counts as open. A hidden one is reused by
// showWindow but not reported here.
QWidget* TFoVelmora::openWindow(const QString& key) const
{
    QWidget* window = m_windows.value(key).data();
    return window && window->isVisible() ? window : nullptr;
}

// With a sole administrator, every purpose except ProgramStart is accepted without a prompt.
// StaffRecords gets window tag 100 plus the code (code 3 gives 103), other purposes get the code
// itself, and StaffWork also gets rights "A". Otherwise the login prompt is asked against the
// program database.
Login::Outcome TFoVelmora::login(Login::Level level, Login::Purpose purpose, QPoint position)
{
    // A practice whose only staff member is an administrator is never asked for a staff password.
    if (m_state.soleAdminCode != 0 && purpose != Login::ProgramStart) {
        Login::Outcome sole;
        sole.accepted = true;
        if (purpose == Login::StaffRecords)
            sole.staffWindowTag = 100 + m_state.soleAdminCode;
        else
            sole.chosenStaffCode = m_state.soleAdminCode;
        if (purpose == Login::StaffWork)
            sole.chosenRights = QStringLiteral("A");
        return sole;
    }
    return Prompts::instance().askLogin(this, m_db, position, level, purpose);
}

// Returns the chosen staff code, or 0 when nobody was chosen. The code is also stored, and for an
// accepted StaffWork login the chosen rights as well.
int TFoVelmora::askLogin(Login::Level level, Login::Purpose purpose)
{
    // Cleared first so that a cancelled or refused login leaves 0 behind.
    m_chosenStaffCode = 0;
    if (purpose != Login::ProgramStart) {
        // Nobody could log in yet: the first staff member is entered instead.
        if (const auto empty = CodeListRules::noStaffYet(m_db); empty && *empty) {
            showWindow(QStringLiteral("TFoPracov"));
            return 0;
        }
    }
    // The login prompt is placed at a fixed offset from the main window's corner.
    const Login::Outcome outcome = login(level, purpose, QPoint(x() + 13, y() + 135));
    m_chosenStaffCode = outcome.chosenStaffCode;
    if (purpose == Login::StaffWork && outcome.accepted)
        m_chosenRights = outcome.chosenRights;
    // From now on the change history names this staff member.
    if (outcome.accepted && m_chosenStaffCode > 0)
        m_db.setActor(Login::actorName(m_db, m_chosenStaffCode));
    return m_chosenStaffCode;
}

// An empty or failed lookup keeps the previous m_facilityIcz, from start-up or an earlier choice.
// The Param query runs with that value either way.
void TFoVelmora::selectFacilityOfStaff(int staffCode)
{
    const auto icz = StartUp::facilityOfStaff(m_db, staffCode);
    if (icz && !icz->isEmpty())
        m_facilityIcz = *icz;
    // Output windows work on the parameters of this facility.
    if (Status s = m_dm.QVybPar.requery(QStringLiteral("select * from Param where SmlZariz=:icz order by IDParam"),
                                        {{QStringLiteral(":icz"), m_facilityIcz}});
        !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
}

// Returns true and lists the other open output windows when any is open. The window being opened
// is left out, so Dávky may be reopened while only Dávky is open, and runItem then just raises it.
bool TFoVelmora::refuseForOpenOutputs(const QString& key)
{
    QStringList inTheWay;
    for (const auto& [window, name] : kOutputWindows)
        if (key != QLatin1String(window) && openWindow(QString::fromLatin1(window)))
            inTheWay << QString::fromUtf8(name);
    if (inTheWay.isEmpty())
        return false;
    // The list of windows goes on a second line, indented by 17 spaces.
    Prompts::instance().message(this, MessageKind::Information,
                                QStringLiteral("Uzavřete nejdříve okna pro Výstupy!\n") +
                                    QString(17, QLatin1Char(' ')) + QLatin1Char('(') +
                                    inTheWay.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return true;
}

// Order matters: window-less items return first, then the output exclusion applies. An already
// open window is only raised, without a new login. Otherwise come the login by rights, the
// facility choice, and finally the restore, the patient card or the window by key.
void TFoVelmora::runItem(const Item& item)
{
    const QString name = QString::fromLatin1(item.name);
    const QString key = QString::fromLatin1(item.window);

    if (name == QLatin1String("N1Npovda"))
        return showHelp();
    if (name == QLatin1String("N6Oaplikaci"))
        return showAbout();
    if (name == QLatin1String("N541NovaDB"))
        return openNewDatabaseWindow();
    if (name == QLatin1String("N51Archiv"))
        return backupDatabase();

    if (item.exclusiveOutput && refuseForOpenOutputs(key))
        return;
    if (QWidget* open = openWindow(key)) {
        open->raise();
        open->activateWindow();
        return;
    }
    switch (item.rights) {
    case Rights::None:
        break;
    case Rights::AnyStaff:
        // For Výběr z dat the rights are set before the login: "A" for a sole administrator, else
        // "U". An accepted StaffWork login then overwrites them with its own choice.
        if (name == QLatin1String("N31PVyber"))
            m_chosenRights = m_state.soleAdminCode != 0 ? QStringLiteral("A") : QStringLiteral("U");
        // Zero means nobody logged in, so the item does nothing.
        if (askLogin(Login::AnyStaff, Login::StaffWork) == 0)
            return;
        break;
    case Rights::AdministratorWhileConnected:
        // Without a database, or in a new one where nobody could log in yet, the restore and the
        // conversion of data are what the practice needs first.
        if (const auto empty = CodeListRules::noStaffYet(m_db); !m_db.isOpen() || (empty && *empty))
            break;
        // Connected with staff present, restore and conversion need an administrator login like
        // the Administrator items.
        [[fallthrough]];
    case Rights::Administrator:
        if (askLogin(Login::AdministratorsOnly, Login::Administrator) == 0)
            return;
        break;
    }
    // Runs after the login, so m_chosenStaffCode is the staff member just logged in.
    if (item.selectsFacility)
        selectFacilityOfStaff(m_chosenStaffCode);
    // Restore has an empty window key, so it returns here and never reaches showWindow.
    if (name == QLatin1String("N53Obnova"))
        return restoreDatabase();
    // The card is opened per staff member, not by the item's window key.
    if (name == QLatin1String("N21EKartapacienta")) {
        openPatientCard(m_chosenStaffCode);
        return;
    }
    showWindow(key);
}

// Factories are kept by key; showWindow calls one only when no live window is registered under
// that key.
void TFoVelmora::setWindowFactory(const QString& key, WindowFactory factory)
{
    m_factories.insert(key, std::move(factory));
}

// Reuses the registered window, hidden or not; otherwise it builds one from the factory, registers
// it and fits it on the screen. Returns null when the key has no factory or the factory makes
// nothing.
QWidget* TFoVelmora::showWindow(const QString& key)
{
    QWidget* window = m_windows.value(key).data();
    if (!window) {
        const WindowFactory factory = m_factories.value(key);
        if (!factory)
            return nullptr;
        window = factory(*this);
        if (!window)
            return nullptr;
        registerWindow(key, window);
        keepOnScreen(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The wait window lives for the whole call as a local object. Each failure raises
// m_connectFailures, which startUp reads to enter the service state. An already open connection
// counts as success once the database name has been read.
bool TFoVelmora::connectProgramDb()
{
    TFoCekat waiting(this);
    const auto name = ConnectionSettings::databaseName(m_settings);
    if (!name) {
        ++m_connectFailures;
        Prompts::instance().message(this, MessageKind::Error, name.message());
        return false;
    }
    // Stored even when the connection then fails, so the title and the messages can name the
    // database.
    m_databaseName = *name;
    if (m_db.isOpen())
        return true;
    const auto own = ConnectionSettings::build(m_settings, m_programDir, LoginKind::Own, m_databaseName);
    const Status opened = own ? m_db.open(*own) : own.status();
    if (opened)
        return true;
    // Busy is checked only when the parameters were built; in that case the new-database hint
    // below is not shown.
    if (own && m_db.lastErrorWasBusy()) {
        // The database is there, only held by another workstation: no hint to install a new one.
        ++m_connectFailures;
        Prompts::instance().message(this, MessageKind::Error, opened.message());
        return false;
    }
    // Probing "master" tells a missing server apart from a missing database. The server message
    // may then be followed by the database message.
    if (own && own->engine == Engine::PostgreSQL) {
        // Is the server itself there? Its absence is told first.
        ConnectionParams server = *own;
        server.database = QStringLiteral("master");
        Database probe;
        if (!probe.open(server))
            Prompts::instance().message(this, MessageKind::Error,
                                        QStringLiteral(" Připojení k SQL serveru se nezdařilo !"));
    } else if (!own) {
        Prompts::instance().message(this, MessageKind::Error, own.message());
    }
    Prompts::instance().message(this, MessageKind::Error,
                                QStringLiteral(" Připojení k databási %1 se nezdařilo !\n"
                                               " Byla již provedena instalace nové databáze ?\n"
                                               " (Nabídka 5.Servis->4.Instalace->1.Nová databáze)")
                                    .arg(m_databaseName));
    ++m_connectFailures;
    return false;
}

void TFoVelmora::postConnectInit()
{
    // The busy callback shows the update label while the data upgrade runs and processes events so
    // that it is painted.
    m_state = StartUp::postConnectInit(
        m_db, Prompts::instance().messageFn(this),
        [this](bool running) {
            m_upDate->setVisible(running);
            QApplication::processEvents();
        },
        QDate::currentDate());
    // The facility read at start-up becomes the current one; a later selectFacilityOfStaff may
    // change it.
    m_facilityIcz = m_state.facilityIcz;
    // New database is offered only while the data version is wrong or could not be upgraded.
    m_actions.value(QStringLiteral("N541NovaDB"))->setEnabled(!m_state.dataVersionOk);
    // The code lists open only on a database of a usable version.
    if (m_state.dataVersionOk)
        if (Status s = m_dm.openCodeLists(); !s)
            Prompts::instance().message(this, MessageKind::Error, s.message());
    refreshBackupHint();
}

// The warning shows only while connected and overdue. The tooltip gives the last backup as
// dd.MM.yyyy, or nothing after "Provedena:" when no date is known.
void TFoVelmora::refreshBackupHint()
{
    const bool overdue = m_db.isOpen() && m_state.backupOverdue;
    m_pozorAction->setVisible(overdue);
    m_pozor->setVisible(overdue);
    m_archiveButton->setToolTip(
        QStringLiteral("Záloha/Archivace\nProvedena:") +
        (m_state.lastBackup.isValid() ? m_state.lastBackup.toString(QStringLiteral("dd.MM.yyyy")) : QString()));
}

// Clears both start-up flags first, so that a start-up queued from event() and run later finds
// nothing pending. A repeat run redoes only the connection, the checks and the first-start
// guidance. The first run also asks for the program-start login and ends the program when it is
// refused.
void TFoVelmora::startUp()
{
    m_startUpPending = false;
    m_startUpQueued = false;
    // Failures are counted from zero only on the first run.
    if (!m_started)
        m_connectFailures = 0;
    const bool connected = connectProgramDb();
    setWindowTitle(m_databaseName.isEmpty() ? QStringLiteral("??") : m_databaseName);
    if (connected)
        postConnectInit();
    if (m_started) {
        if (m_guiding && connected)
            guideFirstStart();
        return;
    }
    // After a connection error or a wrong data version, the window still counts as started, so
    // later runs take the repeat path.
    if (m_connectFailures > 0 || !m_state.dataVersionOk) {
        // Service state: no login; the new-database and restore items remain usable.
        m_started = true;
        return;
    }
    m_chosenStaffCode = 0;
    // Refusing the first login closes the window and ends the event loop with code 0.
    if (askLogin(Login::Facility, Login::ProgramStart) == 0) {
        close();
        QCoreApplication::exit(0);
        return;
    }
    m_started = true;
    // The procedure-list check and the guidance start only after a first successful login.
    checkForNewProcedureList();
    m_guiding = true;
    guideFirstStart();
}

void TFoVelmora::guideFirstStart()
{
    // A new database leads through the facility parameters and then the first staff member. Each is
    // offered once: a window closed unfinished leaves the rest to the menu.
    QString next;
    if (const auto filled = CodeListRules::firstFacilityFilled(m_db); filled && !*filled)
        next = QStringLiteral("TFoParam");
    else if (const auto empty = CodeListRules::noStaffYet(m_db); empty && *empty)
        next = QStringLiteral("TFoPracov");
    // A check that fails falls through to the next one. Guidance stops when nothing is left, or
    // when the same window would be offered again because it was closed unfinished.
    if (next.isEmpty() || next == m_guidedWindow) {
        m_guiding = false;
        return;
    }
    m_guidedWindow = next;
    showWindow(next);
}

// The update object is parented to this window and is deleted once its after-login check reports.
// A wanted update opens the distributed procedures window.
void TFoVelmora::checkForNewProcedureList()
{
    ProcedureListUpdate::Options options;
    options.servers = ProcedureListUpdate::serversFromSettings(m_settings);
    options.folder = m_programDir.scriptDir();
    auto* update = new ProcedureListUpdate(m_db, options, Prompts::instance().messageFn(this),
                                           [this](const QString& caption, const QString& text) {
                                               return Prompts::instance().question(this, caption, text, true);
                                           },
                                           this);
    update->checkAfterLogin([this, update](bool wanted) {
        update->deleteLater();
        if (wanted)
            showWindow(QStringLiteral("TFoVykD"));
    });
}

bool TFoVelmora::event(QEvent* event)
{
    // The start-up runs when the window first becomes active (or is first shown, where no window manager
    // activates it), and again when a closed staff or parameters window asked for it.
    if ((event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && !m_started)) &&
        m_startUpPending && !m_startUpQueued) {
        // The flag stops repeated activations from queuing a second start-up while one is still in
        // the queue.
        m_startUpQueued = true;
        // Not again when it has run in between (called directly).
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_startUpPending)
                    startUp();
                // Cleared after the queued call so that the next activation may queue again.
                m_startUpQueued = false;
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

// F1 opens the help from the main window. Ctrl+Shift+F12, with exactly these modifiers, shows the
// hidden service items.
void TFoVelmora::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelp();
        return;
    }
    if (event->key() == Qt::Key_F12 && event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
        revealServiceItems();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Shows the separator and both hidden service items together.
void TFoVelmora::revealServiceItems()
{
    for (const char* name : {"N54Oddel", "N54TSelTab", "N54X"})
        m_actions.value(QString::fromLatin1(name))->setVisible(true);
}

void TFoVelmora::showHelp()
{
    TFoNapoveda::showHelp(m_programDir.path());
}

// Builds both the own and the administration connection parameters from the settings, returning
// the status of the first step that fails.
Result<TFoVelmora::Logins> TFoVelmora::logins() const
{
    const auto name = ConnectionSettings::databaseName(m_settings);
    if (!name)
        return name.status();
    const auto own = ConnectionSettings::build(m_settings, m_programDir, LoginKind::Own, *name);
    if (!own)
        return own.status();
    const auto admin = ConnectionSettings::build(m_settings, m_programDir, LoginKind::Administration, *name);
    if (!admin)
        return admin.status();
    return Logins{*own, *admin};
}

// The dialog is registered under TFoInstDB with this window as its parent. A missing server ends
// the program, as does a successful installation; a failed one leaves the program running.
void TFoVelmora::openNewDatabaseWindow()
{
    const auto servers = logins();
    if (!servers) {
        Prompts::instance().message(this, MessageKind::Error, servers.message());
        return;
    }
    auto* window = new TFoInstDB(servers->own, servers->admin, this);
    registerWindow(QStringLiteral("TFoInstDB"), window);
    auto endProgram = [this] {
        m_db.close();
        close();
        QCoreApplication::exit(0);
    };
    connect(window, &TFoInstDB::serverMissing, this, endProgram);
    connect(window, &TFoInstDB::installationFinished, this, [this](bool success) {
        if (!success)
            return;
        // The program ends and is started again on the new database.
        m_db.close();
        close();
        QCoreApplication::exit(0);
    });
    window->show();
}

// Asks for a target file, proposed from the archive folder, the database name and the current
// time. The backup then runs on a worker thread with its own connection, made from the open
// connection's parameters.
void TFoVelmora::backupDatabase()
{
    Prompts& prompts = Prompts::instance();
    if (!m_db.isOpen()) {
        prompts.message(this, MessageKind::Information, QStringLiteral("Databáze není připojena."));
        return;
    }
    const QString file = prompts.saveFileName(
        this, QStringLiteral("Archivace ( Záloha dat) "),
        Backup::defaultFilePath(m_programDir.archiveDir(), m_databaseName, QDateTime::currentDateTime()),
        QStringLiteral("Archivní soubory *.bak (*.bak)"));
    if (file.isEmpty()) {
        prompts.message(this, MessageKind::Information, QStringLiteral("Archivace dat NEbyla provedena!"));
        return;
    }
    m_archiving->show();
    const ConnectionParams params = m_db.params();
    // Taken once, passed to the backup and, on success, stored as the last backup date.
    const QDate today = QDate::currentDate();
    runJob(
        [params, file, today](const Backup::Control& control) {
            // The worker's own connection: a connection belongs to the thread that opened it.
            Database db;
            if (Status s = db.open(params); !s)
                return s;
            return Backup::backup(db, file, today, control);
        },
        [this, today](const JobOutcome& outcome) {
            Prompts& prompts = Prompts::instance();
            m_archiving->hide();
            for (const QString& note : outcome.notes)
                prompts.message(this, MessageKind::Information, note);
            // With Storno pressed, the failure is reported as not done rather than as an error.
            if (!outcome.status) {
                prompts.message(this, m_cancelRequested ? MessageKind::Information : MessageKind::Error,
                                m_cancelRequested ? QStringLiteral("Archivace dat NEbyla provedena!")
                                                  : outcome.status.message());
                return;
            }
            // Only the in-memory state changes here; refreshBackupHint then hides the warning.
            m_state.lastBackup = today;
            m_state.backupOverdue = false;
            refreshBackupHint();
            prompts.message(this, MessageKind::Information, QStringLiteral("Archivace dat byla provedena."));
        });
}

// When the empty template is not yet in the archive folder, it is created first on a worker
// thread. The file choice then follows unless Storno was pressed.
void TFoVelmora::restoreDatabase()
{
    Prompts& prompts = Prompts::instance();
    const auto servers = logins();
    if (!servers) {
        prompts.message(this, MessageKind::Error, servers.message());
        return;
    }
    m_databaseName = servers->own.database;
    // Read from DB/Timer with a default of 90 and a floor of 5: Timer=3 gives 5, and a missing or
    // garbage value gives 90.
    m_restoreSeconds = std::max(5, m_settings.intValue(QStringLiteral("DB"), QStringLiteral("Timer"), 90));
    const QString archive = m_programDir.archiveDir();
    if (QFileInfo::exists(Backup::emptyTemplatePath(archive)))
        return chooseRestoreFile();
    // The empty template is made first, so that it can be chosen.
    const Logins logins = *servers;
    runJob(
        [logins, archive](const Backup::Control& control) {
            return Backup::ensureEmptyTemplate(logins.own, logins.admin, archive, control).status();
        },
        [this](const JobOutcome&) {
            if (m_cancelRequested)
                Prompts::instance().message(this, MessageKind::Information,
                                            QStringLiteral("Obnova dat se neprovedla."));
            else
                chooseRestoreFile();
        });
}

void TFoVelmora::chooseRestoreFile()
{
    Prompts& prompts = Prompts::instance();
    const QString file =
        prompts.openFileName(this, QStringLiteral("Obnova dat ze zálohy"), m_programDir.archiveDir());
    if (file.isEmpty()) {
        prompts.message(this, MessageKind::Information, QStringLiteral("Nebyl vybrán žádný soubor pro obnovu."));
        return;
    }
    const QFileInfo info(file);
    if (!info.exists()) {
        prompts.message(this, MessageKind::Information, QStringLiteral("Soubor nelze nalézt."));
        return;
    }
    // Both questions must be answered yes; either no ends with the not-done message.
    if (!prompts.question(this, QStringLiteral("Vybraný archivní soubor pro obnovu"),
                          file + QStringLiteral("\nVytvořený ") +
                              info.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))) ||
        !prompts.question(this, QStringLiteral("Obnova dat z archivu"),
                          QStringLiteral("Bude provedeno kompletní přemazání dat!\n"
                                         "Ostatní uživatelé musí být od této databáze odpojeni!"),
                          true)) {
        prompts.message(this, MessageKind::Information, QStringLiteral("Obnova dat se neprovedla."));
        return;
    }
    // Other workstations get the time to disconnect.
    m_dm.closeAll();
    m_db.close();
    m_restoreFile = file;
    // The countdown starts 5 seconds short. With 90, remaining is 85 and the bar runs 0 to 90,
    // with ticks setting it to 10, 15 … 90. The 18th tick starts the restore, about 90 seconds
    // after this point.
    m_restoreRemaining = m_restoreSeconds - 5;
    m_restoring->show();
    m_progress->setRange(0, m_restoreSeconds);
    m_progress->setValue(0);
    m_progress->show();
    m_cancelRequested = false;
    m_cancel->setEnabled(true);
    m_cancel->show();
    // The backup and restore items stay disabled until restoreFinished.
    setBackupItemsEnabled(false);
    m_restoreTimer->start();
}

void TFoVelmora::restoreCountdownTick()
{
    if (m_restoreRemaining > 0) {
        m_restoreRemaining -= 5;
        m_progress->setValue(m_restoreSeconds - m_restoreRemaining);
        return;
    }
    m_restoreTimer->stop();
    restoreProper();
}

// The logins are built again at the end of the countdown. If that fails, the restore ends at once
// through restoreFinished.
void TFoVelmora::restoreProper()
{
    const auto servers = logins();
    if (!servers)
        return restoreFinished(servers.status());
    const Logins logins = *servers;
    const QString file = m_restoreFile;
    runJob(
        [logins, file](const Backup::Control& control) {
            return Backup::restore(logins.own, logins.admin, file, control);
        },
        [this](const JobOutcome& outcome) {
            for (const QString& note : outcome.notes)
                Prompts::instance().message(this, MessageKind::Information, note);
            restoreFinished(outcome.status);
        });
}

// Hides the restore display and re-enables the items, then reports success, a cancel (no message
// text) or the error. It then reconnects from scratch: lookups are forgotten, the failure count is
// reset, and the post-connect checks rerun when the connection succeeds.
void TFoVelmora::restoreFinished(const Status& done)
{
    Prompts& prompts = Prompts::instance();
    m_restoring->hide();
    m_progress->hide();
    m_cancel->hide();
    setBackupItemsEnabled(true);
    if (done)
        prompts.message(this, MessageKind::Information, QStringLiteral("Obnova dat byla provedena."));
    else if (m_cancelRequested)
        prompts.message(this, MessageKind::Information, QStringLiteral("Obnova dat se neprovedla."));
    else
        prompts.message(this, MessageKind::Error,
                        QStringLiteral(" Obnova databáse %1 se nezdařila !\n%2").arg(m_databaseName, done.message()));
    // Whatever happened, work goes on with the database that is there now.
    m_dm.forgetLookups();
    m_connectFailures = 0;
    if (connectProgramDb())
        postConnectInit();
}

// m_job holds the running thread. The work runs there with a Control whose cancel points at
// m_cancelRequested and whose messages are collected into the shared outcome. `done` runs on this
// window's thread after the thread finishes.
void TFoVelmora::runJob(std::function<Status(const Backup::Control&)> work,
                        std::function<void(const JobOutcome&)> done)
{
    m_cancelRequested = false;
    m_cancel->setEnabled(true);
    m_cancel->show();
    m_progress->setRange(0, 0); // busy: the tools tell no progress
    m_progress->show();
    setBackupItemsEnabled(false);
    // Shared between the thread and the finished handler, so it lives until both are done with it.
    auto outcome = std::make_shared<JobOutcome>();
    QThread* thread = QThread::create([this, work = std::move(work), outcome] {
        Backup::Control control;
        control.cancel = &m_cancelRequested;
        control.messages = [outcome](MessageKind, const QString& text) { outcome->notes << text; };
        outcome->status = work(control);
    });
    // Each job gets a serial number. stopJob raises the current serial, so the finished handler of
    // a stopped job does nothing, and stopJob deletes the thread itself.
    const int serial = ++m_jobSerial;
    // With this window as the context object, the handler runs on the window's thread, so `done`
    // may touch widgets.
    connect(thread, &QThread::finished, this, [this, serial, thread, done = std::move(done), outcome] {
        if (serial != m_jobSerial)
            return; // stopped as the window closed
        thread->deleteLater();
        m_job = nullptr;
        m_progress->hide();
        m_cancel->hide();
        setBackupItemsEnabled(true);
        done(*outcome);
    });
    m_job = thread;
    m_job->start();
}

// Stops the restore countdown and hides its display. If a worker is running, it then asks it to
// cancel, waits for it and deletes the thread. Called from both the destructor and closeEvent.
void TFoVelmora::stopJob()
{
    if (m_restoreTimer->isActive()) {
        m_restoreTimer->stop();
        m_restoring->hide();
        m_progress->hide();
        m_cancel->hide();
        setBackupItemsEnabled(true);
    }
    if (!m_job)
        return;
    // The window is going away: nothing is shown afterwards, the work only ends where it is safe.
    ++m_jobSerial;
    m_cancelRequested = true;
    // Blocks until the worker's function returns.
    m_job->wait();
    delete m_job;
    m_job = nullptr;
}

// The button is disabled after the first press. During the countdown nothing has run yet, so the
// restore ends at once with an empty failure, reported as not done. A running job only sees the
// flag and ends through its own finished handler.
void TFoVelmora::cancelClicked()
{
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    if (m_restoreTimer->isActive()) {
        // Nothing has happened yet: back to the database as it is.
        m_restoreTimer->stop();
        restoreFinished(Status::failure(QString()));
    }
}

// Switches the backup and restore menu items together.
void TFoVelmora::setBackupItemsEnabled(bool enabled)
{
    for (const char* name : {"N51Archiv", "N53Obnova"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(enabled);
}

// Joins the lines with newlines. The server line shows the server identity only while connected.
QString TFoVelmora::aboutText()
{
    const QString indent(16, QLatin1Char(' '));
    const QString versionIndent(19, QLatin1Char(' '));
    const QString server = m_db.isOpen() ? m_db.serverIdentity() : QStringLiteral("databáze není připojena");
    return QStringList{QStringLiteral("Program pro fyzioterapeutické pracoviště"),
                       QStringLiteral("Evidence - Pacientů"),
                       indent + QStringLiteral("- Žádanek a provedených výkonů"),
                       indent + QStringLiteral("- Vyúčtování se zdravotními pojišťovnami"),
                       indent + QStringLiteral("- Statistika provedených výkonů"),
                       QString(),
                       versionIndent + QStringLiteral("Velmora verze : 24.c XE (Qt %1)").arg(QString::fromLatin1(qVersion())),
                       versionIndent + server}
        .join(QLatin1Char('\n'));
}

void TFoVelmora::showAbout()
{
    Prompts::instance().message(this, MessageKind::Information, aboutText());
}

void TFoVelmora::closeEvent(QCloseEvent* event)
{
    stopJob();
    m_dm.closeAll();
    m_db.close();
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        if (window)
            window->close();
    QMainWindow::closeEvent(event);
}

// Cards are kept one per staff member under "TFoKarta" plus the two-digit code, so staff 7 gives
// "TFoKarta07". An existing card is shown again, even if it was hidden.
QWidget* TFoVelmora::openPatientCard(int staffCode)
{
    const QString code = QStringLiteral("%1").arg(staffCode, 2, 10, QLatin1Char('0'));
    const QString key = QStringLiteral("TFoKarta") + code;
    if (QWidget* open = m_windows.value(key).data()) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    records::CardOptions options;
    options.staffCode = code;
    options.rights = m_chosenRights;
    options.programDir = m_programDir.path();
    QString layout;
    QString icz;
    if (auto staff = m_db.query(QStringLiteral("select TypF, Barva, ICZ from Pracov where Kod=:k"),
                                {{QStringLiteral(":k"), code}});
        staff && staff->next()) {
        layout = staff->value(0).toString().trimmed();
        if (!staff->value(1).isNull()) {
            const int bgr = staff->value(1).toInt(); // stored as the desktop writes colours: blue, green, red
            // The low byte is red, so 255 gives pure red and 0xFF0000 pure blue.
            options.colour = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        }
        icz = staff->value(2).toString();
    }
    // An empty or "0" staff layout falls back to the card type of the staff member's facility in
    // Param, and to "0" when that is empty too.
    if (layout.isEmpty() || layout == QLatin1String("0")) {
        const auto facility = m_db.scalar(QStringLiteral("select TypKarty from Param where SmlZariz=:icz"),
                                          {{QStringLiteral(":icz"), icz}});
        layout = facility && !facility->isNull() ? facility->toString().trimmed() : QString();
        if (layout.isEmpty())
            layout = QStringLiteral("0");
    }
    options.layout = layout;
    QWidget* card = WindowCatalog::makePatientCard(*this, options);
    registerWindow(key, card);
    // Placed at the output position, not fitted through keepOnScreen as showWindow does.
    card->move(outputPosition());
    card->show();
    card->raise();
    card->activateWindow();
    return card;
}

} // namespace velmora
