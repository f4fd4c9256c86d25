/*
 * Builds batches for the insurers and lets the user review, rebuild, cancel, print and hand over
 * their files. The window works on data-module datasets: QVyber is the single selection record,
 * holding the cut-off date (DatDavky), insurance type (TypPoj) and the loaded file texts (CText,
 * PText); QVybPar supplies the facility's contract codes; QDavky lists the batches; QTypPoj fills
 * the type combo. m_computation holds the per-insurer lines and ticks that the first page shows,
 * and the enabled state of the recompute button is the only record that those sums are out of
 * date, which batch creation checks. A date can come from typing, with a focus-out commit, or from
 * a TFoDavVyb picker whose result is taken through PickResult when this window is activated again.
 * Closing posts the selection and restores QDavky and QVybPar to full lists.
 */
#include "billing/TFoDavky.h"

#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "billing/BatchCancellation.h"
#include "billing/BatchCoverPrint.h"
#include "billing/BatchCreation.h"
#include "billing/BatchFile.h"
#include "billing/BatchLists.h"
#include "billing/TFoDavVyb.h"
#include "billing/UnbilledOverview.h"
#include "data/PickResult.h"
#include "data/SqlValue.h"
#include "data/TDmVelmora.h"
#include "widgets/DatasetModel.h"
#include "widgets/DateEdit.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/FacilityName.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::billing {

namespace {

// Serves both as this window's object name and as the key under which closeEvent unregisters the
// window from the shell.
const QString kKey = QStringLiteral("TFoDavky");

// Columns of the selection grid.
enum Column
{
    // The order matters: fillInsurers writes the count, minutes, points and amount at tickColumn +
    // 1 to + 4, so each tick column must be followed by its four sums, and ColumnCount (14) sizes
    // the grid.
    ColKodZP,
    ColKodOkr,
    ColZkratka,
    ColHodBodu,
    // First of the regular group; tickChanged maps a tick in this column to BatchKind::Regular.
    ColNVyber,
    ColNPocet,
    ColNMinuty,
    ColNBody,
    ColNHodKc,
    // First of the corrective group: 9, so its sums land in 10 to 13, ending at ColOHodKc.
    ColOVyber,
    ColOPocet,
    ColOMinuty,
    ColOBody,
    ColOHodKc,
    ColumnCount
};

// Status-line hints per page; the first names the Ctrl+A and Ctrl+N keys bound in the constructor
// to tickAll, the second explains the Druh codes, of which showFiles and cancelBatch treat "X" as
// a cancelled batch.
const QString kSelectionHint = QStringLiteral(" CtrlA - Vybrat vše        CtrlN - Zrušit výběr");
const QString kBatchesHint =
    QStringLiteral(" Typ dávky     1-Původní   9-Opravná   X-Zrušená dávka             (TP = Typ pojištění)");

// Names the label and hands it back, so a label can be created and named in one expression.
QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// An empty hint leaves the tooltip empty.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// A fixed-pitch, non-wrapping, read-only view, so the lines of a batch or cover file keep their
// columns as in the file.
QPlainTextEdit* fileView(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

// Cells are enabled and selectable but never editable; tick cells get ItemIsUserCheckable added by
// the caller.
QTableWidgetItem* cell(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// An invalid date, a null one included, gives an empty text, so a missing date shows as a blank
// cell.
QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

// The order below matters: widgets are built before QVyber is put in edit mode, and the
// current-page signal is connected only after the three tabs exist.
TFoDavky::TFoDavky(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_dm(shell.dataModule()),
      m_db(m_dm.spojeni()), m_computation(m_db)
{
    setObjectName(kKey);
    setWindowTitle(QStringLiteral("Dávky ZP"));
    // The window deletes itself once closed; closeEvent does its cleanup first.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 560);
    move(shell.mainWidget().pos() + QPoint(10, 32));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);

    // Above the pages: the cut-off date and insurance type, the facility's contract codes.
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    auto* dateBox = new QGridLayout;
    top->addLayout(dateBox);
    m_lbDatDavky = named(new QLabel(QStringLiteral("Výkony bez dávky"), this), "LbDatDavky");
    m_lbVykProved = named(new QLabel(QStringLiteral("provedené do data"), this), "LbVykProved");
    m_edDatDavky = new DateEdit(this);
    m_edDatDavky->setObjectName(QStringLiteral("EdDatDavky"));
    // Bound to the same QVyber field that cutoff() reads, so the date shown and the date used for
    // queries are one value.
    m_edDatDavky->setField(&m_dm.QVyber, QStringLiteral("DatDavky"));
    m_edDatDavky->setMaximumWidth(110);
    m_bbDatOK = button(this, "BbDatOK", QStringLiteral("OK"));
    m_bbDatOK->setFocusPolicy(Qt::NoFocus);
    m_bbDatOK->hide();
    m_edTypPoj = new DbLookupCombo(this);
    m_edTypPoj->setObjectName(QStringLiteral("EdTypPoj"));
    m_edTypPoj->setField(&m_dm.QVyber, QStringLiteral("TypPoj"));
    // The combo lists from QTypPoj, so it is opened only if no one else has it open already.
    if (!m_dm.QTypPoj.isActive())
        m_dm.QTypPoj.open();
    m_edTypPoj->setList(&m_dm.QTypPoj, QStringLiteral("KodTP"), {QStringLiteral("KodTP"), QStringLiteral("NazevTP")});
    dateBox->addWidget(m_lbDatDavky, 0, 0);
    dateBox->addWidget(m_edDatDavky, 0, 1);
    dateBox->addWidget(m_bbDatOK, 0, 2);
    dateBox->addWidget(m_lbVykProved, 1, 0);
    dateBox->addWidget(m_edTypPoj, 1, 1, 1, 2);
    top->addStretch(1);
    m_lbCekat = named(new QLabel(QStringLiteral("Čekejte prosím"), this), "LbCekat");
    m_lbCekat->setStyleSheet(QStringLiteral("background: yellow; padding: 4px"));
    m_lbCekat->hide();
    top->addWidget(m_lbCekat);
    top->addStretch(1);

    auto* facility = new QGridLayout;
    top->addLayout(facility);
    auto* name = new FacilityName(m_dm.QVybPar, shell.facilityIcz(), this);
    // The three read-only contract fields from QVybPar; their field names are later compared with
    // the blank fields reported by BatchCreation::checkFacility, so they must match the names it
    // uses.
    const struct
    {
        const char* name;
        const char* field;
        const char* hint;
    } codes[] = {{"EdSmlZariz", "SmlZariz", "IČZ"}, {"EdSmlPrac", "SmlPrac", "IČP"}, {"EdSmlOdb", "SmlOdb", ""}};
    int column = 0;
    for (const auto& code : codes) {
        auto* edit = new DbEdit(this);
        edit->setObjectName(QString::fromLatin1(code.name));
        edit->setField(&m_dm.QVybPar, QString::fromLatin1(code.field));
        edit->setToolTip(QString::fromUtf8(code.hint));
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setMaximumWidth(90);
        facility->addWidget(edit, 0, column++);
        // Kept so createBatches can colour each field by the facility check.
        m_facilityEdits << edit;
    }
    facility->addWidget(name, 1, 0, 1, 3);

    // The tab order is relied on elsewhere: 0 selection, 1 created batches, 2 overview, as used by
    // pageChanged, dateLeft and createBatches.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PgDavky"));
    m_pages->addTab(buildSelectionPage(), QStringLiteral("Výběr-Výpočet"));
    m_pages->addTab(buildBatchesPage(), QStringLiteral("Vytvořené dávky"));
    m_pages->addTab(buildInfoPage(), QStringLiteral("Info přehled"));
    layout->addWidget(m_pages, 1);

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_panel2 = named(new QLabel(this), "StatusPanel2");
    m_status->addPermanentWidget(m_panel2, 1);
    layout->addWidget(m_status);

    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::CTRL | Qt::Key_A, [this] { tickAll(true); });
    keys->setKey(Qt::CTRL | Qt::Key_N, [this] { tickAll(false); });

    // textEdited fires only on the user's typing, not on values set in code, so takePickedDate
    // calls dateChanged itself after setting a picked date.
    connect(m_edDatDavky, &QLineEdit::textEdited, this, &TFoDavky::dateChanged);
    // Lets eventFilter see F7, double clicks and focus-out on the date edit.
    m_edDatDavky->installEventFilter(this);
    // A new insurance type is posted at once and marks the sums out of date.
    connect(m_edTypPoj, &QComboBox::activated, this, [this] {
        saveSelection();
        setStale(true);
    });
    connect(m_pages, &QTabWidget::currentChanged, this, &TFoDavky::pageChanged);

    // Opening: a fresh selection for this workstation, type 1, no file shown.
    if (!m_dm.QVyber.isActive())
        m_dm.QVyber.open();
    m_dm.QVyber.first();
    if (m_dm.QVyber.edit()) {
        m_dm.QVyber.setValue(QStringLiteral("TypPoj"), QStringLiteral("1"));
        holdTexts({}, {});
        saveSelection();
    }
    // A failed prepare is reported but does not stop the window from opening.
    if (Status s = m_computation.prepare(); !s)
        tell(s.message(), MessageKind::Error);
    fillInsurers();
    m_total = Money();
    m_lbSumKc->setText(m_total.toString());
    refreshBatches();
    // The recompute button starts disabled, so compute does nothing until the date, type or a tick
    // changes.
    setStale(false);
    refreshInfo();
    m_pages->setCurrentIndex(0);
    // Called by hand because the first tab is already current, so setCurrentIndex(0) emits no
    // currentChanged.
    pageChanged(0);
    show();
    raise();
    activateWindow();
    m_edDatDavky->setFocus();
}

QWidget* TFoDavky::buildSelectionPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("TbSVyberD"));
    auto* layout = new QVBoxLayout(page);
    m_grCtrlZP = new QTableWidget(0, ColumnCount, page);
    m_grCtrlZP->setObjectName(QStringLiteral("GrCtrlZP"));
    m_grCtrlZP->setHorizontalHeaderLabels({QStringLiteral("Kód"), QStringLiteral("Okres"), QStringLiteral("Zkratka"),
                                           QStringLiteral("Kč/bod"), QStringLiteral("Původní"),
                                           QStringLiteral("Počet"), QStringLiteral("Minuty"), QStringLiteral("Body"),
                                           QStringLiteral("Kč"), QStringLiteral("Opravné"), QStringLiteral("Počet"),
                                           QStringLiteral("Minuty"), QStringLiteral("Body"), QStringLiteral("Kč")});
    m_grCtrlZP->verticalHeader()->hide();
    m_grCtrlZP->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grCtrlZP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tall enough for eleven rows at the default row height.
    m_grCtrlZP->setMinimumHeight(m_grCtrlZP->verticalHeader()->defaultSectionSize() * 11);
    // cellChanged also fires while fillInsurers fills the grid, which is why tickChanged checks
    // m_filling.
    connect(m_grCtrlZP, &QTableWidget::cellChanged, this, &TFoDavky::tickChanged);
    layout->addWidget(m_grCtrlZP, 1);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    bottom->addWidget(new QLabel(QStringLiteral("Celkem"), page));
    m_lbSumKc = named(new QLabel(page), "LbSumKc");
    m_lbSumKc->setMinimumWidth(100);
    m_lbSumKc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(m_lbSumKc);
    bottom->addWidget(new QLabel(QStringLiteral("Kč"), page));
    bottom->addStretch(1);
    m_bbPrepocet = button(page, "BbPrepocet", QStringLiteral("Výpočet"), QStringLiteral("Přepočítat"));
    auto* bbDavky = button(page, "BBDavky", QStringLiteral("Vytvořit vybrané dávky !"));
    bottom->addWidget(m_bbPrepocet);
    bottom->addWidget(bbDavky);
    connect(m_bbPrepocet, &QPushButton::clicked, this, &TFoDavky::compute);
    connect(bbDavky, &QPushButton::clicked, this, &TFoDavky::createBatches);
    return page;
}

QWidget* TFoDavky::buildBatchesPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("TbSDavky"));
    auto* layout = new QVBoxLayout(page);
    m_grDavky = new DbGrid(page);
    m_grDavky->setObjectName(QStringLiteral("GrDavky"));
    m_grDavky->setDataset(&m_dm.QDavky,
                          {QStringLiteral("IDDavky"), QStringLiteral("ICZ"), QStringLiteral("Davka"),
                           QStringLiteral("Druh"), QStringLiteral("Datum"), QStringLiteral("KodZP"),
                           QStringLiteral("TypPoj"), QStringLiteral("Vykony"), QStringLiteral("Minuty"),
                           QStringLiteral("Body"), QStringLiteral("HodBodu"), QStringLiteral("HodKc"),
                           QStringLiteral("Faktura")});
    // Shorter titles for three of the listed fields; the rest keep their default titles.
    for (const auto& [field, title] : {std::pair{"Druh", "Typ"}, {"TypPoj", "TP"}, {"Vykony", "Počet"}})
        m_grDavky->datasetModel()->setTitle(QString::fromLatin1(field), QString::fromUtf8(title));
    layout->addWidget(m_grDavky, 1);
    // Each move in QDavky or its reopening reloads the two file views for the current batch.
    connect(&m_dm.QDavky, &Dataset::scrolled, this, &TFoDavky::showFiles);
    connect(&m_dm.QDavky, &Dataset::opened, this, &TFoDavky::showFiles);

    auto* files = new QGridLayout;
    // The file views get twice the stretch of the grid.
    layout->addLayout(files, 2);
    m_lbSoubDav = named(new QLabel(page), "LbSoubDav");
    m_lbPruDav = named(new QLabel(page), "LbPruDav");
    m_memDavka = fileView(page, "MemDavka");
    m_memPruvodka = fileView(page, "MemPruvodka");
    files->addWidget(m_lbSoubDav, 0, 0);
    files->addWidget(m_lbPruDav, 0, 1);
    files->addWidget(m_memDavka, 1, 0);
    files->addWidget(m_memPruvodka, 1, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_bbZrusD = button(page, "BbZrusD", QStringLiteral("Zrušit vybranou dávku"),
                       QStringLiteral("Uvolnění výkonů pro jinou běžnou dávku"));
    m_bbVypisD = button(page, "BBVypisD", QStringLiteral("Vytvoření souboru dávky"), QStringLiteral("Pokud není vidět"));
    buttons->addWidget(m_bbZrusD);
    buttons->addStretch(1);
    buttons->addWidget(m_bbVypisD);
    auto* bbTiskPruv = button(page, "BBTiskPruv", QStringLiteral("Tisk průvodky"));
    buttons->addWidget(bbTiskPruv);
    connect(bbTiskPruv, &QPushButton::clicked, this, &TFoDavky::printCover);

    // Handing the files over to the insurers.
    auto* sending = new QHBoxLayout;
    layout->addLayout(sending);
    m_bbExportD = button(page, "BBExportD", QStringLiteral("Export vybrané dávky"),
                         QStringLiteral("Pro odevzdání souboru KDavka do ZP"));
    auto* bbDelOdeslane = button(page, "BBDelOdeslane", QStringLiteral("Smazat již odeslané dávky"),
                                 QStringLiteral("Smaže soubory ve složce \"Odeslat\""));
    auto* bbPripravFD = button(page, "BBPripravFD", QStringLiteral("Příprava diskety pro odeslání"),
                               QStringLiteral("Pojmenuje disketu na ICZ a smaže na ní soubory KDavka.*"));
    sending->addWidget(m_bbExportD);
    sending->addWidget(bbDelOdeslane);
    sending->addStretch(1);
    sending->addWidget(bbPripravFD);
    connect(m_bbExportD, &QPushButton::clicked, this, &TFoDavky::exportBatch);
    connect(bbDelOdeslane, &QPushButton::clicked, this, &TFoDavky::deleteSent);
    connect(bbPripravFD, &QPushButton::clicked, this, &TFoDavky::prepareDiskette);
    connect(m_bbZrusD, &QPushButton::clicked, this, &TFoDavky::cancelBatch);
    connect(m_bbVypisD, &QPushButton::clicked, this, &TFoDavky::rebuildFiles);
    return page;
}

QWidget* TFoDavky::buildInfoPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("TbSVykony"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Výkony bez dávky starší 3 měsíců"), page));
    // Twelve columns, one for each text refreshInfo builds per row.
    m_grInfo = new QTableWidget(0, 12, page);
    m_grInfo->setObjectName(QStringLiteral("GrInfo"));
    m_grInfo->setHorizontalHeaderLabels({QStringLiteral("IČZ"), QStringLiteral("ZP"), QStringLiteral("TP"),
                                         QStringLiteral("RČ"), QStringLiteral("Žádanka"), QStringLiteral("Výkon"),
                                         QStringLiteral("Datum"), QStringLiteral("Počet"), QStringLiteral("Minuty"),
                                         QStringLiteral("Body"), QStringLiteral("RhP"), QStringLiteral("Poř.D")});
    m_grInfo->verticalHeader()->hide();
    m_grInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_grInfo, 1);
    return page;
}

// Whatever dateOf makes of the stored DatDavky value; dateLeft clears the field when this is not a
// valid date.
QDate TFoDavky::cutoff() const
{
    return dateOf(m_dm.QVyber.value(QStringLiteral("DatDavky")));
}

// A blank or all-space type counts as "1", e.g. "  " gives "1", matching the value set on opening.
QString TFoDavky::insuranceType() const
{
    const QString type = m_dm.QVyber.value(QStringLiteral("TypPoj")).toString().trimmed();
    return type.isEmpty() ? QStringLiteral("1") : type;
}

void TFoDavky::tell(const QString& text, MessageKind kind)
{
    Prompts::instance().message(this, kind, text);
}

// Posts any pending change and re-enters edit, keeping the record editable for later setValue
// calls; a failed post returns at once without calling edit again.
void TFoDavky::saveSelection()
{
    Dataset& vyber = m_dm.QVyber;
    if (vyber.isEditing())
        if (!vyber.post())
            return;
    vyber.edit();
}

// The button's enabled state doubles as the stale flag: compute runs only while it is enabled and
// createBatches refuses while it is.
void TFoDavky::setStale(bool stale)
{
    m_bbPrepocet->setEnabled(stale);
}

// Called when the user types in the date or a picked date is set: shows the OK button and requires
// a recompute.
void TFoDavky::dateChanged()
{
    m_bbDatOK->show();
    setStale(true);
}

// F7 and double click both open the picker and are swallowed; focus-out is ignored while a pick is
// pending, so moving to the picker window does not commit the half-edited date.
bool TFoDavky::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edDatDavky) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::FocusOut && !m_askingDate)
            dateLeft();
    }
    return QWidget::eventFilter(watched, event);
}

// Runs when the date edit loses focus. The file views are cleared first because they belong to the
// previous date. An invalid date is stored as null and focus returns to the edit, though the
// record is still saved. Batches are requeried only when their page is showing, since pageChanged
// requeries on switching to it. If the overview finds old unbilled procedures, the window jumps to
// that page.
void TFoDavky::dateLeft()
{
    clearFiles();
    if (!m_edDatDavky->commit())
        return; // the edit keeps the focus with the date's message
    if (!cutoff().isValid()) {
        m_dm.QVyber.setValue(QStringLiteral("DatDavky"), QVariant());
        m_edDatDavky->setFocus();
    }
    saveSelection();
    if (m_pages->currentIndex() == 1)
        refreshBatches();
    m_bbDatOK->hide();
    refreshInfo();
    if (m_grInfo->rowCount() > 0)
        m_pages->setCurrentIndex(2);
}

// Registers the date field with the shared PickResult before opening the picker, in by-date mode
// with no insurer or number; the answer is collected by takePickedDate when this window is
// activated again.
void TFoDavky::openPicker()
{
    m_askingDate = true;
    PickResult::shared().ask(m_edDatDavky->field());
    auto* picker = new TFoDavVyb(m_shell);
    picker->open(pos() + QPoint(40, 80), TFoDavVyb::AllByDate, {}, {});
}

// Returns early if PickResult is no longer asking for this field. A picked date is applied only if
// valid, different from the current cut-off and the record is in edit; e.g. picking the date
// already set changes nothing but still requeries the batches. PickResult is cleared so a later
// activation does not take the same date again.
void TFoDavky::takePickedDate()
{
    m_askingDate = false;
    Field* field = m_edDatDavky->field();
    if (!PickResult::shared().isAsking(field))
        return;
    const QDate picked = PickResult::shared().date();
    PickResult::shared().clear();
    PickResult::shared().forget(field);
    if (picked.isValid() && picked != cutoff() && m_dm.QVyber.isEditing()) {
        m_dm.QVyber.setValue(QStringLiteral("DatDavky"), picked);
        dateChanged();
    }
    // The picker listed its own batches in the shared batch list.
    refreshBatches();
    m_edDatDavky->setFocus();
}

// Window activation is the point where a pending pick is collected; m_askingDate keeps ordinary
// activations from touching PickResult.
bool TFoDavky::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_askingDate)
        takePickedDate();
    return QWidget::event(event);
}

// Rebuilds the grid from m_computation's lines; on failure the error is shown and the old rows
// stay. m_filling is set while items are placed so the cellChanged signals they cause do not reach
// m_computation as user ticks.
void TFoDavky::fillInsurers()
{
    const auto lines = m_computation.lines();
    if (!lines) {
        tell(lines.message(), MessageKind::Error);
        return;
    }
    m_filling = true;
    m_grCtrlZP->setRowCount(int(lines->size()));
    for (int row = 0; row < int(lines->size()); ++row) {
        const InsurerLine& line = (*lines)[size_t(row)];
        m_grCtrlZP->setItem(row, ColKodZP, cell(line.kodZP));
        m_grCtrlZP->setItem(row, ColKodOkr, cell(line.kodOkr.trimmed()));
        m_grCtrlZP->setItem(row, ColZkratka, cell(line.zkratka.trimmed()));
        m_grCtrlZP->setItem(row, ColHodBodu, cell(line.pointValue.toString(), true));
        // Writes one tick cell and its four sums after it; the same code serves the regular and
        // corrective groups.
        auto fillKind = [&](int tickColumn, bool ticked, const BatchSums& sums) {
            auto* tick = cell(QString());
            tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
            tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            m_grCtrlZP->setItem(row, tickColumn, tick);
            m_grCtrlZP->setItem(row, tickColumn + 1, cell(QString::number(sums.procedures), true));
            m_grCtrlZP->setItem(row, tickColumn + 2, cell(QString::number(sums.minutes), true));
            m_grCtrlZP->setItem(row, tickColumn + 3, cell(QString::number(sums.points), true));
            m_grCtrlZP->setItem(row, tickColumn + 4, cell(sums.amount.toString(), true));
        };
        fillKind(ColNVyber, line.regularTicked, line.regular);
        fillKind(ColOVyber, line.correctiveTicked, line.corrective);
    }
    m_filling = false;
}

// Reacts only to the two tick columns, and not while the grid is being filled. The insurer code
// comes from column 0 of the same row; e.g. a tick set in column 9 is sent as Corrective and
// checked. The sums are marked stale even when m_computation rejects the tick.
void TFoDavky::tickChanged(int row, int column)
{
    if (m_filling || (column != ColNVyber && column != ColOVyber))
        return;
    const QString kodZP = m_grCtrlZP->item(row, ColKodZP)->text();
    const bool on = m_grCtrlZP->item(row, column)->checkState() == Qt::Checked;
    const BatchKind kind = column == ColNVyber ? BatchKind::Regular : BatchKind::Corrective;
    if (Status s = m_computation.tick(kodZP, kind, on); !s)
        tell(s.message(), MessageKind::Error);
    setStale(true);
}

// Sets both the regular and corrective ticks of every line to the same value, then redraws the
// grid from m_computation rather than from the clicks, and puts the cursor on the first regular
// tick.
void TFoDavky::tickAll(bool on)
{
    if (Status s = m_computation.tickAll(on, on); !s)
        tell(s.message(), MessageKind::Error);
    fillInsurers();
    setStale(true);
    if (m_grCtrlZP->rowCount() > 0)
        m_grCtrlZP->setCurrentCell(0, ColNVyber);
}

// Does nothing while the button is disabled, i.e. while the sums are current. On success the grid
// and total are refreshed from the new lines; if the lines cannot be read the total shows zero,
// and the button is disabled again.
void TFoDavky::compute()
{
    if (!m_bbPrepocet->isEnabled())
        return;
    const BatchRequest request{m_shell.facilityIcz(), cutoff(), insuranceType()};
    if (Status s = m_computation.compute(request); !s) {
        tell(s.message(), MessageKind::Error);
        return;
    }
    fillInsurers();
    const auto lines = m_computation.lines();
    m_total = lines ? BatchComputation::total(*lines) : Money();
    m_lbSumKc->setText(m_total.toString());
    setStale(false);
}

// Runs in a fixed order: facility check, stale check, confirmation, database creation, then file
// writing. The facility fields are coloured before the check can return, so the user sees which
// contract codes are blank; a field passing the check has its colour reset.
void TFoDavky::createBatches()
{
    const BatchCreation::FacilityCheck check = BatchCreation::checkFacility(m_db, m_shell.facilityIcz());
    for (DbEdit* edit : std::as_const(m_facilityEdits)) {
        // An edit with no bound field compares as an empty name.
        const bool blank = check.blankFields.contains(edit->field() ? edit->field()->name() : QString());
        // The light red of a field in error.
        edit->setStyleSheet(blank ? QStringLiteral("background: %1").arg(StatusLine::kErrorColor.name()) : QString());
    }
    if (!check.status) {
        tell(check.status.message(), MessageKind::Warning);
        return;
    }
    // Creation uses the sums shown, so it is refused while they are out of date.
    if (m_bbPrepocet->isEnabled()) {
        tell(QStringLiteral("Nebyl aktualizován přepočet.\nNelze pokračovat!"), MessageKind::Warning);
        return;
    }
    if (!Prompts::instance().question(this, QStringLiteral("Vytvoření dávek ZP"),
                                      QStringLiteral("Má být provedana aktualizace souborů dávek ? ")))
        return;
    const BatchRequest request{m_shell.facilityIcz(), cutoff(), insuranceType()};
    const auto run = BatchCreation(m_db, Prompts::instance().messageFn(this)).create(request);
    // On failure the grid is redrawn so it shows m_computation's state after the failed run.
    if (!run) {
        tell(run.message(), MessageKind::Error);
        fillInsurers();
        return;
    }
    // The files of this run's batches, and of any batch of the date that an earlier run left without them.
    const auto unwritten = BatchFile::unwritten(m_db, request.facilityIcz, request.cutoff);
    if (!unwritten)
        tell(unwritten.message(), MessageKind::Error);
    else if (!unwritten->empty()) {
        m_lbCekat->show();
        // Lets the wait label paint before the file writing blocks the event loop.
        QApplication::processEvents();
        const Settings settings(m_shell.programDir().settingsFile());
        BatchFile files(m_db, m_shell.programDir().subfolder(QStringLiteral("Davky")),
                        BatchFile::interfaceVersion(settings), Prompts::instance().messageFn(this));
        const BatchFileRun written = files.write(*unwritten, QDateTime::currentDateTime());
        m_lbCekat->hide();
        if (!written.status)
            tell(written.status.message(), MessageKind::Error);
    }
    fillInsurers();
    setStale(false);
    m_total = Money();
    m_lbSumKc->setText(m_total.toString());
    // The total and ticks are reset after any run; the batches page is shown only when this run
    // created at least one batch.
    if (!run->created.empty()) {
        // What was made is shown at once: the batches of the date with their files.
        m_pages->setCurrentIndex(1);
        refreshBatches();
    }
}

// Narrows the shared QDavky to this facility's batches created on the cut-off date, then reloads
// the file views for the new current row.
void TFoDavky::refreshBatches()
{
    const BatchLists::Query q = BatchLists::createdOn(m_shell.facilityIcz(), cutoff());
    if (Status s = m_dm.QDavky.requery(q.sql, q.params); !s)
        tell(s.message(), MessageKind::Error);
    showFiles();
}

// Keeps the loaded file texts in QVyber, only while it is in edit; printCover prints the PText
// stored here, so it follows whatever showFiles last loaded.
void TFoDavky::holdTexts(const QString& batchText, const QString& coverText)
{
    Dataset& vyber = m_dm.QVyber;
    if (!vyber.isEditing())
        return;
    vyber.setValue(QStringLiteral("CText"), batchText);
    vyber.setValue(QStringLiteral("PText"), coverText);
}

// Cancel and export stay disabled until showFiles finds a batch and its file.
void TFoDavky::clearFiles()
{
    holdTexts({}, {});
    m_memDavka->clear();
    m_memPruvodka->clear();
    m_lbSoubDav->clear();
    m_lbPruDav->clear();
    m_bbZrusD->setEnabled(false);
    m_bbExportD->setEnabled(false);
}

// Loads the files of the current batch. A blank Druh counts as '1' and only its first character is
// used, e.g. "9 " gives '9'. Cancel is offered for any batch not marked "X", and export only when
// the batch file text was found.
void TFoDavky::showFiles()
{
    clearFiles();
    Dataset& davky = m_dm.QDavky;
    if (!davky.isActive() || davky.isEmpty())
        return;
    const QString kind = davky.value(QStringLiteral("Druh")).toString().trimmed();
    const WrittenBatchFile files = BatchFile::load(
        m_shell.programDir().subfolder(QStringLiteral("Davky")),
        {davky.value(QStringLiteral("KodZP")).toString(), davky.value(QStringLiteral("Davka")).toString(),
         kind.isEmpty() ? QChar(u'1') : kind.at(0), {}});
    holdTexts(files.batchText, files.coverText);
    m_memDavka->setPlainText(files.batchText);
    m_memPruvodka->setPlainText(files.coverText);
    m_lbSoubDav->setText(files.batchPath);
    m_lbPruDav->setText(files.coverPath);
    m_bbZrusD->setEnabled(kind != QLatin1String("X"));
    m_bbExportD->setEnabled(!files.batchText.isEmpty());
}

// An empty list or a batch already marked "X" is left alone; otherwise the user must confirm.
void TFoDavky::cancelBatch()
{
    Dataset& davky = m_dm.QDavky;
    if (davky.isEmpty() || davky.value(QStringLiteral("Druh")).toString().trimmed() == QLatin1String("X"))
        return;
    const QString number = davky.value(QStringLiteral("Davka")).toString().trimmed();
    if (!Prompts::instance().question(this, QStringLiteral("Zrušení vybrané dávky"),
                                      QStringLiteral(" Zrušit dávku %1 ?\n\n!     PROVÉST JEN VYJIMEČNĚ     !\n\n"
                                                     " Dávka NESMÍ být již ODEVZDÁNA na ZP !")
                                          .arg(number),
                                      true))
        return;
    const auto done = BatchCancellation::cancel(m_db, number);
    tell(done ? *done : done.message(), done ? MessageKind::Information : MessageKind::Error);
    // Whatever the outcome: only a batch cancelled in the database gets the mark, and only once.
    if (Status s = BatchFile::markCoverCancelled(m_db, m_shell.programDir().subfolder(QStringLiteral("Davky")), number);
        !s)
        tell(s.message(), MessageKind::Error);
    // After the requery the cursor is put back on the same batch number, and a recompute is
    // required before the next creation.
    refreshBatches();
    m_dm.QDavky.locateValue(QStringLiteral("Davka"), number);
    setStale(true);
}

// A batch whose file is already shown needs nothing. The files are reloaded first in case they
// appeared on disk since; only if the batch file is still missing is the user asked, with the path
// shown being the one showFiles set. The views are reloaded after the rebuild to show the new
// files.
void TFoDavky::rebuildFiles()
{
    Dataset& davky = m_dm.QDavky;
    if (!davky.isActive() || davky.isEmpty())
        return;
    if (!m_memDavka->toPlainText().isEmpty()) {
        tell(QStringLiteral("Soubor dávky není třeba vytvářet znovu když už existuje."), MessageKind::Information);
        return;
    }
    showFiles();
    if (!m_memDavka->toPlainText().isEmpty())
        return;
    const QString path = m_lbSoubDav->text();
    if (!Prompts::instance().question(this, QStringLiteral("Zobrazení souboru dávky."),
                                      QStringLiteral("Soubor %1 nebyl nalezen\nChcete je vytvořit znovu z aktuálních dat ?")
                                          .arg(path),
                                      true)) {
        tell(QStringLiteral("Soubor %1 není k dispozici.").arg(path), MessageKind::Information);
        return;
    }
    const Settings settings(m_shell.programDir().settingsFile());
    BatchFile files(m_db, m_shell.programDir().subfolder(QStringLiteral("Davky")),
                    BatchFile::interfaceVersion(settings), Prompts::instance().messageFn(this));
    m_lbCekat->show();
    const BatchFileRun written =
        files.rebuild(davky.value(QStringLiteral("Davka")).toString().trimmed(), QDateTime::currentDateTime());
    m_lbCekat->hide();
    if (!written.status)
        tell(written.status.message(), MessageKind::Error);
    showFiles();
}

void TFoDavky::printCover()
{
    // Empty when no cover was loaded by showFiles, in which case nothing is printed.
    const QString cover = m_dm.QVyber.value(QStringLiteral("PText")).toString();
    if (cover.isEmpty())
        return;
    const auto report = BatchCoverPrint::report(m_shell.programDir().path(), m_lbPruDav->text(), cover);
    if (!report) {
        tell(report.message(), MessageKind::Error);
        return;
    }
    if (const auto printed = Prompts::instance().print(this, *report); !printed)
        tell(printed.message(), MessageKind::Error);
}

// Builds an exporter over the batch folder and the outgoing folder; export and deleteSent each
// make their own.
BatchExport TFoDavky::exporter()
{
    return BatchExport(m_db, m_shell.programDir().subfolder(QStringLiteral("Davky")),
                       m_shell.programDir().subfolder(QStringLiteral("Odeslat")));
}

void TFoDavky::exportBatch()
{
    Dataset& davky = m_dm.QDavky;
    if (!davky.isActive() || davky.isEmpty())
        return;
    const QString insurer = davky.value(QStringLiteral("KodZP")).toString().trimmed();
    BatchExport batchExport = exporter();
    const QString chosen = Prompts::instance().saveFileName(
        this, QStringLiteral("Export dávky pro ZP ") + insurer, batchExport.proposedName(), {});
    // An empty name means the save dialog was left without choosing, so nothing is exported.
    if (chosen.isEmpty()) {
        tell(QStringLiteral("Export dávky NEbyl proveden!"), MessageKind::Warning);
        return;
    }
    const auto exported = batchExport.exportBatch(davky.value(QStringLiteral("Davka")).toString().trimmed(), chosen);
    if (exported)
        tell(QStringLiteral("Soubor dávky byl exportován."), MessageKind::Information);
    else
        tell(exported.message(), MessageKind::Error);
}

void TFoDavky::deleteSent()
{
    const QString folder = m_shell.programDir().subfolder(QStringLiteral("Odeslat"));
    if (!Prompts::instance().question(this, QStringLiteral("Vymazání souborů starých, již odeslaných dávek"),
                                      QStringLiteral("Zrušit soubory KDavka a FDavka ve složce ") + folder, true))
        return;
    // On success the result holds the count of deleted files.
    const auto deleted = exporter().deleteSent();
    if (deleted)
        tell(QStringLiteral("Počet smazaných souborů = ") + QString::number(*deleted), MessageKind::Information);
    else
        tell(deleted.message(), MessageKind::Error);
}

void TFoDavky::prepareDiskette()
{
    // The trimmed facility number is both the label named in the question and the one passed to
    // prepareDiskette.
    const QString icz = m_shell.facilityIcz().trimmed();
    if (!Prompts::instance().question(this, QStringLiteral("  Vložte disketu do šachty A:"),
                                      QStringLiteral("Návěští diskety bude ") + icz +
                                          QStringLiteral("\nSoubory KDavka.*  na ní smazány."),
                                      true))
        return;
    if (Status s = BatchExport::prepareDiskette(icz); !s)
        tell(s.message(), MessageKind::Error);
}

// Lists the facility's unbilled procedures for the cut-off date; on failure the old rows stay.
// Columns 7 onward are right-aligned.
void TFoDavky::refreshInfo()
{
    const auto rows = UnbilledOverview::olderThanRecent(m_db, m_shell.facilityIcz(), cutoff());
    if (!rows) {
        tell(rows.message(), MessageKind::Error);
        return;
    }
    m_grInfo->setRowCount(int(rows->size()));
    for (int row = 0; row < int(rows->size()); ++row) {
        const UnbilledProcedure& p = (*rows)[size_t(row)];
        const QStringList texts = {p.facilityIcz, p.kodZP, p.insuranceType, p.birthNumber, dateText(p.referralDate),
                                   p.code, dateText(p.date), QString::number(p.count), QString::number(p.minutes),
                                   QString::number(p.points), p.staff, QString::number(p.porD)};
        for (int column = 0; column < texts.size(); ++column)
            m_grInfo->setItem(row, column, cell(texts[column], column >= 7));
    }
}

// Adapts the date label and controls to the page: the type combo shows only on page 0, the second
// date label is hidden on page 1. Page 0 shows the interface version from the settings, skipping
// its first three characters and keeping at most ten, e.g. characters 4 to 13 of a 20-character
// value. Page 1 requeries its batches; page 2 changes nothing further.
void TFoDavky::pageChanged(int page)
{
    m_bbDatOK->hide();
    m_lbDatDavky->setText(page == 1 ? QStringLiteral("Datum dávky") : QStringLiteral("Výkony bez dávky"));
    m_lbVykProved->setVisible(page != 1);
    m_edTypPoj->setVisible(page == 0);
    m_status->clearMessage();
    m_panel2->clear();
    if (page == 0) {
        m_status->showHint(kSelectionHint);
        const Settings settings(m_shell.programDir().settingsFile());
        m_panel2->setText(QStringLiteral(" Datové rozhraní souboru dávky : ") +
                          BatchFile::interfaceVersion(settings).mid(3, 10));
    } else if (page == 1) {
        m_status->showHint(kBatchesHint);
        refreshBatches();
    }
}

// Saves the selection, or drops it if the post fails, then returns the shared datasets to full
// lists: QDavky was narrowed to one date here and QVybPar is reloaded in IDParam order. The shell
// then drops its record of this window, which deletes itself on close.
void TFoDavky::closeEvent(QCloseEvent* event)
{
    if (m_dm.QVyber.isEditing() && !m_dm.QVyber.post())
        m_dm.QVyber.cancel();
    const BatchLists::Query all = BatchLists::all();
    m_dm.QDavky.requery(all.sql, all.params);
    m_dm.QVybPar.requery(QStringLiteral("select * from Param order by IDParam"));
    m_shell.registerWindow(kKey, nullptr);
    event->accept();
}

} // namespace velmora::billing
