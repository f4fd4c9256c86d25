/*
 * Defines two procedure code lists, each built from a declaration function and adding its own
 * controls to the search row. TFoVykU shows the procedures in use: it switches its dataset between
 * the all-in-use statement and the one differing from the distributed list, updates points from
 * that list, uses TFoVykD as the nested picker during cell editing, and when closing loads the
 * procedures missing from the distributed list. TFoVykD shows the distributed procedures in
 * several views chosen through showView, downloads a new list and looks specialties up in
 * TFoOdbornost.
 */
#include "codelists/CodeListMembers.h"

#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "codelists/PickListDelegate.h"
#include "data/Dataset.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "reports/engine/DatasetReportData.h"
#include "service/ProcedureList.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

CodeListDeclaration vykU()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoVykU");
    s.caption = QStringLiteral("Výkony užívané");
    s.dataset = QStringLiteral("QVykU");
    // The same statement toggleCheckView returns to when leaving the check view.
    s.select = QString::fromLatin1(CodeListRules::kAllInUse);
    // Empty titles take the fields' own labels.
    for (const char* field : {"Vykon", "Odbornost", "Minuty", "Body", "Max1", "Poc1", "Obd1", "Max2", "Poc2", "Obd2",
                              "KfC", "KfJ", "Vykaz"})
        s.columns.append({QString::fromLatin1(field), QString()});
    s.sorts = {{"Vykon", "Vykon", "Výkon"}};
    // A pick returns the procedure code alone.
    s.pickFields = {"Vykon"};
    s.memoField = QStringLiteral("Popis");
    s.memoLabel = QStringLiteral("Popis výkonu");
    const QString maxHelp = QStringLiteral(" Maximální počet opakování během daného počtu období");
    const QString periodHelp =
        QStringLiteral(" D-Den   T-Týden   M-Měsíc   C-Čtvrtletí   P-Pololetí   R-Rok   Z-Za život");
    s.columnHelp = {{"Max1", maxHelp},
                    {"Max2", maxHelp},
                    {"Poc1", " Počet období"},
                    {"Poc2", " Počet období"},
                    {"Obd1", periodHelp},
                    {"Obd2", periodHelp},
                    {"KfC", " Čitatel koeficientu ohodnocení výkazu KORKO"},
                    {"KfJ", " Jmenovatel koeficientu ohodnocení výkazu KORKO"},
                    {"Vykaz", " Skupina výkonů pro statistický výkaz"}};
    // Run when the cursor leaves a column during cell editing.
    s.columnCheck = CodeListRules::leavingInUseColumn;
    s.size = {900, 400};
    return s;
}

CodeListDeclaration vykD()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoVykD");
    s.caption = QStringLiteral("Výkony distribuované ZP");
    s.dataset = QStringLiteral("QVykD");
    s.select = QStringLiteral("select * from VykDist");
    s.columns = {{"Vykon", ""}, {"Odbornost", "Odb."}, {"Minuty", ""}, {"Body", ""}};
    s.sorts = {{"Vykon", "Vykon", "Výkon"}};
    // Five texts in this order; TFoVykU's nestedPickReturned passes the whole result to
    // takeDistributedPick.
    s.pickFields = {"Vykon", "Odbornost", "Popis", "Minuty", "Body"};
    // Moves and refresh only: no inserting, deleting or editing from the navigator.
    s.buttons = DbNavigator::kMoves | DbNavigator::Refresh;
    s.memoField = QStringLiteral("Popis");
    s.memoLabel = QStringLiteral("Popis výkonu");
    s.size = {760, 400};
    return s;
}

// An empty hint leaves the button without a tooltip.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

} // namespace

// --- procedures in use -------------------------------------------------------------------------------

TFoVykU::TFoVykU(Shell& shell) : CodeListWindow(shell, vykU()), m_list(CodeListRules::proceduresInUse(0))
{
    m_bbKontrola = button(this, "BbKontrola", QStringLiteral("Kontrola bodů"), QStringLiteral("Na oficiální číselník ZP"));
    m_bbAktual = button(this, "BbAktual", QStringLiteral("Aktualizace bodů"), QStringLiteral("Všech výkonů dle číselníku ZP"));
    m_bbTisk = button(this, "BbTisk", QStringLiteral("Tisk"));
    // Shown only in the check view, by toggleCheckView.
    m_bbAktual->hide();
    m_top->addWidget(m_bbKontrola);
    m_top->addWidget(m_bbAktual);
    m_top->addWidget(m_bbTisk);
    m_lbMimo = new QLabel(QStringLiteral("Výkony užívané pro ZP, které nejsou v oficiálním číselníku ZP !"), this);
    m_lbMimo->setObjectName(QStringLiteral("LbMimo"));
    m_lbMimo->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    m_lbMimo->hide();
    // Index 1 places the warning right after the first item of the window's layout.
    m_layout->insertWidget(1, m_lbMimo);
    connect(m_bbKontrola, &QPushButton::clicked, this, &TFoVykU::toggleCheckView);
    connect(m_bbAktual, &QPushButton::clicked, this, &TFoVykU::updatePoints);
    connect(m_bbTisk, &QPushButton::clicked, this, &TFoVykU::print);

    // The Vykaz cell stores three characters of the chosen line: "LTV Léčebná tělesná výchova"
    // stores "LTV", the first line stores three spaces.
    const int vykaz = m_grid->datasetModel()->columnOf(QStringLiteral("Vykaz"));
    m_grid->setItemDelegateForColumn(
        vykaz, new PickListDelegate({QStringLiteral("        Ostatní"), QStringLiteral("LTV Léčebná tělesná výchova"),
                                     QStringLiteral("KR   Kineziologický rozbor"), QStringLiteral("FT   Fyzikální terapie")},
                                    3, this));
}

void TFoVykU::open(QPoint position, int mode, const QString& initial, int insurer)
{
    // The insurer picks the list whose caption becomes the title; each opening restores the button
    // to its normal state, and a picker (mode 1) has no check button.
    m_list = CodeListRules::proceduresInUse(insurer);
    m_checkView = false;
    m_bbKontrola->setText(QStringLiteral("Kontrola bodů"));
    m_bbKontrola->setToolTip(QStringLiteral("Na oficiální číselník ZP"));
    m_bbKontrola->setVisible(mode != 1);
    m_bbAktual->hide();
    m_lbMimo->hide();
    setWindowTitle(m_list.caption);
    CodeListWindow::open(position, mode, initial, insurer);
}

void TFoVykU::toggleCheckView()
{
    // A pending edit must post first; if posting fails the view stays as it is.
    if (m_dataset->isEditing() && !m_dataset->post())
        return;
    // Cell editing ends before the statement changes under the grid.
    m_grid->setCellEditing(false);
    m_checkView = !m_checkView;
    if (m_checkView) {
        m_dataset->setSql(QString::fromLatin1(CodeListRules::kDifferingFromDistributed));
        m_bbKontrola->setText(QStringLiteral("Zobrazit vše"));
        m_bbKontrola->setToolTip(QStringLiteral("Všechny užívané výkony"));
        setWindowTitle(QStringLiteral("Výkony užívané s rozdíným BODOVÝM ohodnocením nebo ODBORNOSTÍ než oficiální"));
    } else {
        m_dataset->setSql(QString::fromLatin1(CodeListRules::kAllInUse));
        m_bbKontrola->setText(QStringLiteral("Kontrola bodů"));
        m_bbKontrola->setToolTip(QStringLiteral("Na oficiální číselník ZP"));
        setWindowTitle(QStringLiteral("Výkony užívané"));
    }
    m_bbAktual->setVisible(m_checkView);
    m_dataset->open();
}

void TFoVykU::updatePoints()
{
    Database& db = m_dataset->database();
    // The dataset is refreshed even when the points update failed; the unbilled procedures are
    // updated only after a successful points update and with a valid date of the distributed list,
    // and either failure shows its message.
    Status done = CodeListRules::updatePointsFromDistributed(db).status();
    m_dataset->refresh();
    const QDate validFrom = CodeListRules::distributedValidFrom(db);
    if (done && validFrom.isValid())
        done = CodeListRules::updateUnbilledProcedures(db, validFrom).status();
    if (!done)
        Prompts::instance().message(this, MessageKind::Error, done.message());
}

void TFoVykU::print()
{
    printReport(QStringLiteral("VykUziv"), DatasetReportData(m_dm));
}

void TFoVykU::openNestedPicker()
{
    // Only during cell editing; the trimmed code of the current row is the picker's initial value
    // and no field is passed.
    if (!m_grid->isCellEditing())
        return;
    askNested(QStringLiteral("TFoVykD"), nullptr, m_dataset->value(QStringLiteral("Vykon")).toString().trimmed());
}

void TFoVykU::nestedPickReturned()
{
    PickResult& picked = PickResult::shared();
    // An empty result means nothing was picked, so the row is left unchanged.
    if (!picked.isEmpty()) {
        if (Status taken = CodeListRules::takeDistributedPick(*m_dataset, picked); !taken)
            Prompts::instance().message(this, MessageKind::Warning, taken.message());
    }
    // Cleared and the asking field forgotten in every case, picked or not.
    picked.clear();
    picked.forget(picked.asking());
}

bool TFoVykU::mayClose()
{
    // Unsaved edits are dropped, not posted.
    if (m_dataset->isEditing())
        m_dataset->cancel();
    // The dataset is left on the missing-from-distributed statement; the warning and label appear
    // only in mode 0 when it has rows.
    m_dataset->setSql(QString::fromLatin1(CodeListRules::kMissingFromDistributed));
    m_dataset->open();
    if (!m_dataset->isEmpty() && m_mode == 0) {
        m_lbMimo->show();
        Prompts::instance().message(this, MessageKind::Warning, QStringLiteral("  ! UPOZORNĚNÍ !\n(viz.aktuální okno)"));
    }
    // Other windows walk the shared list expecting every procedure in use.
    m_list = CodeListRules::proceduresInUse(0);
    // Never keeps the window open.
    return true;
}

// --- distributed procedures --------------------------------------------------------------------------

TFoVykD::TFoVykD(Shell& shell) : CodeListWindow(shell, vykD())
{
    m_btUziv = button(this, "BtUziv", QStringLiteral("Jen užívané"));
    m_btRedukce = button(this, "BtRedukce", QStringLiteral("Jen povolé odbornosti"));
    m_edOdbornost = new QLineEdit(this);
    m_edOdbornost->setObjectName(QStringLiteral("EdOdbornost"));
    m_edOdbornost->setToolTip(QStringLiteral("Výběr odbornosti"));
    m_edOdbornost->setMaxLength(3);
    m_edOdbornost->setMaximumWidth(50);
    // Leaving the specialty edit is handled in eventFilter.
    m_edOdbornost->installEventFilter(this);
    m_bbStazeni = button(this, "BbStazeniV", QStringLiteral("Stažení z internetu"));
    m_top->addWidget(m_edOdbornost);
    m_top->addWidget(m_btUziv);
    m_top->addWidget(m_btRedukce);
    m_top->addWidget(m_bbStazeni);
    connect(m_btUziv, &QPushButton::clicked, this, &TFoVykD::onlyInUse);
    connect(m_btRedukce, &QPushButton::clicked, this, &TFoVykD::reduceOrAll);
    connect(m_bbStazeni, &QPushButton::clicked, this, &TFoVykD::download);

    auto* validity = new QHBoxLayout;
    validity->addWidget(new QLabel(QStringLiteral("Platnost od :"), this));
    auto* platOd = new DbEdit(this);
    platOd->setObjectName(QStringLiteral("EdPlatOd"));
    platOd->setField(m_dataset, QStringLiteral("PlatOd"));
    platOd->setReadOnly(true);
    platOd->setFocusPolicy(Qt::NoFocus);
    platOd->setMaximumWidth(110);
    validity->addWidget(platOd);
    validity->addStretch(1);
    // Inserted before the last two items of the window's layout.
    m_layout->insertLayout(m_layout->count() - 2, validity);
}

void TFoVykD::open(QPoint position, int mode, const QString& initial, int insurer)
{
    // The specialty edit is offered only in mode 0.
    const bool keeping = mode == 0;
    m_edOdbornost->setVisible(keeping);
    CodeListWindow::open(position, mode, initial, insurer);
    // The count goes into the title only on the first opening; later openings keep the title the
    // last showView set.
    if (!m_counted) {
        m_counted = true;
        setWindowTitle(QStringLiteral("Výkony distribuované ZP (%1)").arg(m_dataset->recordCount()));
    }
}

void TFoVykD::showView(CodeListRules::DistributedView view, const QString& specialty)
{
    m_view = view;
    // The view gives the statement with its parameters and a caption prefix; the title becomes
    // that prefix with the row count, as "prefix (1234)".
    const auto shown = CodeListRules::distributedView(view, specialty);
    m_dataset->setSql(shown.query.sql, shown.query.params);
    m_dataset->open();
    setWindowTitle(QStringLiteral("%1 (%2)").arg(shown.captionPrefix).arg(m_dataset->recordCount()));
    // Any view but All counts as reduced, so the button then offers all rows again.
    const bool reduced = view != CodeListRules::DistributedView::All;
    m_btRedukce->setText(reduced ? QStringLiteral("Zobrazit vše") : QStringLiteral("Jen povolé odbornosti"));
    // The in-use button shows only in the All view with no specialty.
    m_btUziv->setVisible(!reduced && specialty.trimmed().isEmpty());
}

void TFoVykD::onlyInUse()
{
    // The specialty filter is dropped, so the edit doesn't show a value the new view ignores.
    m_edOdbornost->clear();
    showView(CodeListRules::DistributedView::InUse);
}

void TFoVykD::reduceOrAll()
{
    m_edOdbornost->clear();
    // From All it goes to Permitted; from any other view, in-use or by specialty included, back to
    // All.
    showView(m_view == CodeListRules::DistributedView::All ? CodeListRules::DistributedView::Permitted
                                                           : CodeListRules::DistributedView::All);
}

void TFoVykD::download()
{
    // Servers come from the program's settings file; the download goes to the scripts folder.
    Settings settings(m_shell.programDir().settingsFile());
    ProcedureListUpdate::Options options;
    options.servers = ProcedureListUpdate::serversFromSettings(settings);
    options.folder = m_shell.programDir().scriptDir();
    // Owned by the window: closing it abandons a running download.
    auto* update = new ProcedureListUpdate(m_dataset->database(), options, Prompts::instance().messageFn(this),
                                           [this](const QString& caption, const QString& text) {
                                               return Prompts::instance().question(this, caption, text, true);
                                           },
                                           this);
    update->download(
        [this, update](const ProcedureListUpdate::DownloadResult&) {
            // The update deletes itself once done, then the current view is loaded again, without
            // a specialty.
            update->deleteLater();
            showView(m_view);
        },
        [this](bool busy) { setEnabled(!busy); });
}

void TFoVykD::openNestedPicker()
{
    // Only for looking a specialty up: nothing comes back.
    CodeLists::open(m_shell, QStringLiteral("TFoOdbornost"), QPoint(500, 60), 1,
                    m_dataset->value(QStringLiteral("Odbornost")).toString().trimmed());
}

bool TFoVykD::eventFilter(QObject* watched, QEvent* event)
{
    // Only a non-empty specialty changes the view; emptying the edit leaves the view as it is, and
    // the event still goes on to the base filter.
    if (watched == m_edOdbornost && event->type() == QEvent::FocusOut && !m_edOdbornost->text().trimmed().isEmpty())
        showView(m_view, m_edOdbornost->text().trimmed());
    return CodeListWindow::eventFilter(watched, event);
}

} // namespace velmora
