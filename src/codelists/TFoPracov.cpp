/*
 * Staff code list window built on CodeListWindow from the pracov() declaration. Navigator insert,
 * delete and edit go through change(), which first requires loggedIn(). The login outcome kept in
 * m_tag decides the rest: a user tag narrows the dataset to his own rows and locks UzP, and an
 * administrator tag shows every button. A database without staff goes through startFirstMember:
 * the first row is inserted as administrator with the first facility code, and once it is posted
 * m_tag becomes 100 + its code. mayClose restores the full query and keeps the window open until
 * an administrator remains.
 */
#include "codelists/TFoPracov.h"

#include "app/Login.h"
#include "codelists/PickListDelegate.h"
#include "data/Dataset.h"
#include "data/TDmVelmora.h"
#include "reports/engine/MemoryReportData.h"
#include "reports/engine/StaffReport.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbGrid.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace velmora {

namespace {

using Nav = DbNavigator;
// Insert and Delete are left out; only the administrator and first-member paths show all buttons.
const Nav::Buttons kUserButtons = Nav::kMoves | Nav::Edit | Nav::Post | Nav::Cancel | Nav::Refresh;

CodeListDeclaration pracov()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoPracov");
    s.caption = QStringLiteral("Fyzioterapeutičtí pracovníci");
    s.dataset = QStringLiteral("QPracov");
    s.select = QStringLiteral("select * from Pracov");
    s.columns = {{"Kod", ""},  {"Titul", ""},      {"Prijmeni", ""}, {"Jmeno", ""}, {"Odbornost", "Odbornost"},
                 {"ICZ", ""}, {"SmlPrac", "IČP"}, {"TypF", ""},     {"UzP", ""}};
    s.sorts = {{"Kod", "Kod", "Kód"}};
    s.pickFields = {"Kod"};
    s.searchBox = false;
    s.buttons = kUserButtons;
    s.columnHelp = {{"ICZ", " Identifikační číslo zařízení"},
                    {"SmlPrac", " Identifikační číslo pracovníka"},
                    {"TypF", " Typ vzhledu formuláře karty pacienta    0-Původní   1-Klasik   2-Zoom"},
                    {"UzP", " U - Uživatel   A - Administrátor"}};
    s.columnCheck = CodeListRules::leavingStaffColumn;
    s.size = {700, 300};
    return s;
}

} // namespace

// Red is the low byte, then green, then blue; alpha is dropped. Example: QColor(10, 20, 30) is
// stored as 10 | 20<<8 | 30<<16 = 1971210, and colourOf(1971210) gives back (10, 20, 30).
QColor TFoPracov::colourOf(int stored)
{
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

int TFoPracov::storedColour(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

TFoPracov::TFoPracov(Shell& shell) : CodeListWindow(shell, pracov())
{
    // Insert, Delete and Edit are rerouted to change(); b is captured by value so each lambda
    // keeps its own button.
    for (Nav::Button b : {Nav::Insert, Nav::Delete, Nav::Edit})
        m_navigator->setAction(b, [this, b] { change(b); });

    DatasetModel* model = m_grid->datasetModel();
    // Both pick lists are read once, when the window is built, from the dataset's database.
    m_specialties = new PickListDelegate(CodeListRules::permittedSpecialtyLines(m_dataset->database()), 3, this);
    m_facilities = new PickListDelegate(CodeListRules::facilityCodes(m_dataset->database()), 0, this);
    m_grid->setItemDelegateForColumn(model->columnOf(QStringLiteral("Odbornost")), m_specialties);
    m_grid->setItemDelegateForColumn(model->columnOf(QStringLiteral("ICZ")), m_facilities);

    auto* row = new QHBoxLayout;
    auto* lbHeslo = new QLabel(QStringLiteral("Heslo"), this);
    lbHeslo->setObjectName(QStringLiteral("LbHeslo"));
    m_btHeslo = new QPushButton(QStringLiteral("Nové heslo..."), this);
    m_btHeslo->setObjectName(QStringLiteral("BtHeslo"));
    m_btHeslo->setFocusPolicy(Qt::NoFocus);
    m_btHeslo->setToolTip(QStringLiteral("Měnit heslo\nmůže jen každý sám\nza sebe !"));
    auto* panColor = new QLabel(QStringLiteral("Barevné odlišení"), this);
    panColor->setObjectName(QStringLiteral("PanColor"));
    panColor->setAlignment(Qt::AlignCenter);
    panColor->setFrameShape(QFrame::Panel);
    panColor->setFrameShadow(QFrame::Raised);
    panColor->setMinimumWidth(160);
    panColor->setAutoFillBackground(true);
    panColor->setToolTip(QStringLiteral("Změna pouze v editačním režimu"));
    // The filter catches double-clicks on the panel; see eventFilter.
    panColor->installEventFilter(this);
    m_panColor = panColor;
    row->addWidget(lbHeslo);
    row->addWidget(m_btHeslo);
    row->addSpacing(20);
    row->addWidget(panColor);
    row->addStretch(1);
    auto* bbTisk = new QPushButton(QStringLiteral("Tisk"), this);
    bbTisk->setObjectName(QStringLiteral("BbTisk"));
    row->addWidget(bbTisk);
    connect(bbTisk, &QPushButton::clicked, this, &TFoPracov::print);
    // The button row goes in two places before the end of the base layout.
    m_layout->insertLayout(m_layout->count() - 2, row);
    connect(m_btHeslo, &QPushButton::clicked, this, &TFoPracov::changePassword);
    // The panel follows the current row's Barva through scrolling, opening, field changes and
    // state changes.
    connect(m_dataset, &Dataset::scrolled, this, &TFoPracov::showColour);
    connect(m_dataset, &Dataset::opened, this, &TFoPracov::showColour);
    connect(m_dataset, &Dataset::fieldChanged, this, &TFoPracov::showColour);
    connect(m_dataset, &Dataset::stateChanged, this, &TFoPracov::showColour);
}

void TFoPracov::open(QPoint position, int mode, const QString& initial, int insurer)
{
    CodeListWindow::open(position, mode, initial, insurer);
    showColour();
    const auto empty = CodeListRules::noStaffYet(m_dataset->database());
    // The first-member path starts only in mode 0, and only when noStaffYet answers that there are
    // no staff.
    if (mode == 0 && empty && *empty)
        startFirstMember();
}

void TFoPracov::startFirstMember()
{
    // The flag is set before pressing Insert, so loggedIn() lets change() through without a login
    // and change() fills in the administrator values.
    m_firstMember = true;
    m_navigator->setVisibleButtons(Nav::kAll);
    setWindowTitle(m_decl.caption + QStringLiteral(" - Administrace"));
    m_navigator->press(Nav::Insert);
}

bool TFoPracov::loggedIn()
{
    // Once a login has succeeded, or while the first member is entered, no further login is asked
    // for.
    if (m_tag != 0 || m_firstMember)
        return true;
    const Login::Outcome outcome = m_shell.login(Login::AnyStaff, Login::StaffRecords, pos() + QPoint(200, 63));
    // A rejected login leaves 0, so the next change asks again.
    m_tag = outcome.accepted ? outcome.staffWindowTag : 0;
    if (CodeListRules::isUserTag(m_tag)) {
        const auto own = CodeListRules::staffList(m_tag);
        // A user's dataset is replaced by his own rows only; mayClose puts the full list back.
        m_dataset->setSql(own.sql, own.params);
        m_dataset->open();
        m_dataset->declare(QStringLiteral("UzP")).setReadOnly(true);
    } else if (CodeListRules::isAdministratorTag(m_tag)) {
        m_navigator->setVisibleButtons(Nav::kAll);
        setWindowTitle(m_decl.caption + QStringLiteral(" - Administrace"));
    }
    return m_tag != 0;
}

void TFoPracov::change(DbNavigator::Button button)
{
    if (m_mode != 0 || !loggedIn())
        return;
    switch (button) {
    case Nav::Insert:
        // Inserting needs an administrator or the first-member path. For the first member, after a
        // successful insert, UzP becomes "A" and ICZ the first facility code, or an empty string
        // when there are no facilities.
        if ((CodeListRules::isAdministratorTag(m_tag) || m_firstMember) && m_dataset->insert() && m_firstMember) {
            m_dataset->setValue(QStringLiteral("UzP"), QStringLiteral("A"));
            m_dataset->setValue(QStringLiteral("ICZ"), CodeListRules::facilityCodes(m_dataset->database()).value(0));
        }
        break;
    case Nav::Delete:
        // Only an administrator may delete, and only after confirming.
        if (CodeListRules::isAdministratorTag(m_tag) &&
            Prompts::instance().question(this, QStringLiteral("Potvrzení"), QStringLiteral("Zrušit záznam ?")))
            m_dataset->remove();
        break;
    default:
        // Edit is allowed for any logged-in member; a user's dataset holds only his own rows.
        m_dataset->edit();
        break;
    }
}

void TFoPracov::navigatorClicked(DbNavigator::Button button)
{
    CodeListWindow::navigatorClicked(button);
    // Cell editing needs m_tag above 100 or the first-member path, and the base class must allow
    // it; with m_tag 0 the cells stay read-only.
    m_grid->setCellEditing((m_tag > 100 || m_firstMember) && m_grid->isCellEditingAllowed());
    if (!m_firstMember)
        return;
    if (m_dataset->state() == Dataset::State::Insert) {
        m_status->showHint(QStringLiteral(" Zapište prvního pracovníka - dostane práva administrátora"));
    } else if (button == Nav::Post && !m_dataset->isEditing()) {
        // Saved: he is the administrator now and goes on working here as if logged in.
        m_firstMember = false;
        // Example: Kod " 07" trims to "07" and gives tag 107; a non-numeric code gives 0 and thus
        // tag 100.
        m_tag = 100 + m_dataset->value(QStringLiteral("Kod")).toString().trimmed().toInt();
    }
}

void TFoPracov::changePassword()
{
    // Example: owner code 7 becomes "07"; codes of three digits or more are not padded.
    const QString own = QString::number(CodeListRules::ownerCode(m_tag)).rightJustified(2, QLatin1Char('0'));
    const QString code = m_dataset->value(QStringLiteral("Kod")).toString().trimmed();
    // The password can be set only after a login, while editing, and only for the row whose Kod
    // matches the logged-in member; otherwise focus goes back to the grid.
    if (m_tag == 0 || m_dataset->state() != Dataset::State::Edit || code != own) {
        m_grid->setFocus();
        return;
    }
    const auto typed = CodeLists::hooks().askNewPassword(this, QStringLiteral("Nové heslo pracovníka ") + code);
    if (!typed)
        return;
    if (Status s = Login::setStaffPassword(m_dataset->database(), code, *typed); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
    else
        Prompts::instance().message(this, MessageKind::Information, QStringLiteral("Heslo bylo změněno."));
}

void TFoPracov::changeColour()
{
    if (!m_dataset->isEditing())
        return;
    const QColor initial = colourOf(m_dataset->value(QStringLiteral("Barva")).toInt());
    const QColor chosen = CodeLists::hooks().askColour(this, initial);
    // An invalid colour means the dialog was cancelled, so Barva is left alone.
    if (chosen.isValid())
        m_dataset->setValue(QStringLiteral("Barva"), storedColour(chosen));
}

void TFoPracov::showColour()
{
    QPalette p = m_panColor->palette();
    // With no active row, or a null Barva, the panel uses the window's button colour.
    const QVariant stored = m_dataset->isActive() && !m_dataset->isEmpty() ? m_dataset->value(QStringLiteral("Barva"))
                                                                           : QVariant();
    p.setColor(QPalette::Window, stored.isNull() ? palette().color(QPalette::Button) : colourOf(stored.toInt()));
    m_panColor->setPalette(p);
}

void TFoPracov::print()
{
    MemoryReportData data;
    // The report data is loaded for the shell's current facility IČZ; if loading fails, an error
    // is shown and nothing is printed.
    if (Status s = StaffReport::load(m_dataset->database(), m_shell.facilityIcz(), data); !s) {
        Prompts::instance().message(this, MessageKind::Error, s.message());
        return;
    }
    printReport(StaffReport::name(), data);
}

bool TFoPracov::mayClose()
{
    if (!m_dataset->database().isOpen())
        return true; // the program is ending
    // Pending edits are discarded, then the full ordered list is reopened, so the administrator
    // check sees every row and not only a user's own.
    if (m_dataset->isEditing())
        m_dataset->cancel();
    m_dataset->setSql(QStringLiteral("select * from Pracov order by Kod"));
    m_dataset->open();
    if (Status s = CodeListRules::administratorRemains(m_dataset->database()); !s) {
        Prompts::instance().message(this, MessageKind::Warning, s.message());
        // Returning false keeps the window open with a warning until some administrator remains.
        return false;
    }
    // UzP is made writable again, since a user login above locked it.
    m_dataset->declare(QStringLiteral("UzP")).setReadOnly(false);
    // The sole administrator and the facility may have changed.
    m_shell.markStartUpPending();
    return true;
}

bool TFoPracov::eventFilter(QObject* watched, QEvent* event)
{
    // The double-click is consumed here; all other events go to the base class.
    if (watched == m_panColor && event->type() == QEvent::MouseButtonDblClick) {
        changeColour();
        return true;
    }
    return CodeListWindow::eventFilter(watched, event);
}

} // namespace velmora
