/*
 * A top-level window where the user types selection criteria, confirms them through the overview
 * engine and sees the result pages in tabbed grids with their counts and sums. Each criterion is a
 * Criterion entry built by addCriterion; confirm reads every edit into an OverviewCriteria, hands
 * it to the engine and, on success, writes back the confirmed selection and refreshes all pages
 * through showResults. The frequent-patients summary is built lazily: readSummary runs on the
 * first showing, and later only when the engine reports it waiting and its page is current.
 * m_filling keeps programmatic filling from marking the criteria as edited, while m_editing and
 * the red label mark edits not yet confirmed. A picker is opened with its criterion flagged as
 * asking, and takePick copies the picked code back when the window is activated again.
 */
#include "reports/overview/TFoPrehledy.h"

#include "app/ProgramDir.h"
#include "billing/TFoDavVyb.h"
#include "codelists/CodeListWindow.h"
#include "data/Dataset.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "reports/engine/ReportPrinter.h"
#include "reports/overview/OverviewExport.h"
#include "reports/overview/OverviewNames.h"
#include "reports/overview/OverviewPrints.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Used as the window's object name.
const QString kKey = QStringLiteral("TFoPrehledy");
const QString kWaiting = QStringLiteral("Čekejte prosím !");
const QString kRecount = QStringLiteral("Přepočítat !");
const QString kYesNo = QStringLiteral(" Ano / Ne");
const QString kRest = QStringLiteral(" Nápověda");

// Indexed by size_t(page) in buildPage, so both tables must list the pages in the order of the
// OverviewPage values.
const char* const kPageNames[] = {"TbSPacienti", "TbSZadanky", "TbSVykony", "TbSDavky", "TbSFaktury", "TbSSumar"};
const char* const kGridNames[] = {"GrPacienti", "GrZadanky", "GrVykony", "GrDavky", "GrFaktury", "GrSumar"};

// Which pages show a criterion: patients, referrals, procedures, batches, invoices, summary.
const struct
{
    // The criterion's field name as passed to addCriterion.
    const char* field;
    // One character per tab index, in the order listed above; '1' shows the criterion on that tab.
    const char* pages;
} kShownOn[] = {
    {"ICZ", "111110"},     {"RCPac", "111000"},   {"VekOd", "111000"},  {"VekDo", "111000"},
    {"Pohlavi", "111000"}, {"ICZOL", "111000"},   {"OdbOL", "111000"},  {"ICZGL", "111000"},
    {"Diag", "111000"},    {"KodZP", "111111"},   {"TypPoj", "111110"}, {"Davka", "001110"},
    {"Doklad", "111000"},  {"Vykon", "101000"},   {"DatOd", "111111"},  {"DatDo", "111111"},
    {"DatPokr", "111000"}, {"ZadUz", "111000"},   {"RhP", "111000"},    {"Druh", "001100"},
    {"Faktura", "000100"}, {"Splatnost", "000010"}, {"Uhrazeno", "000010"}, {"Novy", "011000"},
    {"Pocet", "111111"},   {"Body", "111111"},
};

// `page` is a tab index used directly as the character position, so it must lie in 0..5. Example:
// "Davka" on tab 2 (procedures) reads '1' and is shown. A field missing from the table is shown on
// every tab.
bool shownOn(const QString& field, int page)
{
    for (const auto& s : kShownOn)
        if (field == QLatin1String(s.field))
            return s.pages[page] == '1';
    return true;
}

// Object names let setTotal and the access checks find these widgets later through findChild.
QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(width);
    return e;
}

// The program's date field: the same typing rules as every other date.
QLineEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* e = new DateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(90);
    return e;
}

// A read-only, unfocusable and right-aligned box for a sum; only setTotal writes to it.
QLineEdit* sumEdit(QWidget* parent, const char* name)
{
    auto* e = lineEdit(parent, name, 110);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

} // namespace

// m_none is the dataset handed to a grid whose page has no results, for example the summary while
// it waits.
TFoPrehledy::TFoPrehledy(Shell& shell, bool fullAccess)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_dm(shell.dataModule()),
      m_engine(m_dm.spojeni(), fullAccess), m_none(m_dm.spojeni())
{
    setObjectName(kKey);
    setWindowTitle(QStringLiteral("Přehledy"));
    // The window is deleted when closed, so nothing may keep a pointer to it after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 680);
    // Placed just below and right of the main widget's position.
    move(shell.mainWidget().pos() + QPoint(10, 32));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(buildCriteria());

    auto* pageBar = new QHBoxLayout;
    m_nav = new DbNavigator(this);
    m_nav->setObjectName(QStringLiteral("NavPrehledy"));
    m_nav->setVisibleButtons(DbNavigator::kMoves);
    m_nav->setHint(DbNavigator::First, QStringLiteral("První věta"));
    m_nav->setHint(DbNavigator::Prior, QStringLiteral("Předchozí věta"));
    m_nav->setHint(DbNavigator::Next, QStringLiteral("Následující věta"));
    m_nav->setHint(DbNavigator::Last, QStringLiteral("Poslední věta"));
    pageBar->addWidget(m_nav);
    m_chbPZbez = new QCheckBox(QStringLiteral("Pacienti bez Žádanek,  Žádanky bez Výkonu, Faktury bez Dávky"), this);
    m_chbPZbez->setObjectName(QStringLiteral("ChBPZbez"));
    pageBar->addWidget(m_chbPZbez);
    pageBar->addStretch(1);
    m_bbExport = button(this, "BbExport", QStringLiteral("Export do tabulky"),
                        QStringLiteral("Uložit řádky stránky do souboru XLSX nebo CSV"));
    pageBar->addWidget(m_bbExport);
    layout->addLayout(pageBar);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PgCPrehledy"));
    // buildPage stores each page's grid in m_grids, which the summary header connection below
    // relies on.
    for (OverviewPage page : OverviewPages::all())
        m_pages->addTab(buildPage(page), OverviewPages::title(page));
    layout->addWidget(m_pages, 1);

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_panel2 = named(new QLabel(kRest, this), "StatusPanel2");
    m_status->addPermanentWidget(m_panel2, 1);
    layout->addWidget(m_status);

    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });

    // Without full access the batch and invoice data, every point sum and the Body criterion are
    // hidden by object name; all these widgets exist because the criteria and pages were built
    // above.
    if (!fullAccess) {
        for (const char* hidden : {"GrDavky", "EdSDV", "EdSDM", "EdSDB", "LbSDK", "LbPzD", "GrFaktury", "EdSFB", "LbSFK",
                                   "LbPzF", "EdSVB", "LbSVB", "LbSumar4", "EdBody"})
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(hidden)))
                w->hide();
        // These are the red notices that buildPage creates hidden on the batch and invoice pages.
        for (const char* shown : {"LbDPristup", "LbFPristup"})
            findChild<QWidget*>(QString::fromLatin1(shown))->show();
    }

    // The tab index maps to OverviewPages::all(); switching to the summary while it waits reads it
    // and refreshes every page, while any other tab only rebinds the navigator and criteria.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // The summary is read when its page is first shown after a rebuild.
        if (index >= 0 && OverviewPages::all()[size_t(index)] == OverviewPage::Summary && m_engine.summaryWaiting())
            showResults();
        else
            pageChanged(index);
    });
    connect(m_chbPZbez, &QCheckBox::toggled, this, &TFoPrehledy::withoutDependants);
    // Both print buttons are created inside buildPage, so these connections need the pages built
    // first.
    connect(m_bbPlanReh, &QPushButton::clicked, this, &TFoPrehledy::printVisits);
    connect(m_bbSumZad, &QPushButton::clicked, this, &TFoPrehledy::printSummary);
    connect(m_bbExport, &QPushButton::clicked, this, &TFoPrehledy::exportPage);
    connect(m_grids[size_t(OverviewPage::Summary)]->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFoPrehledy::sortSummary);

    // Shown before the first confirm so the waiting label can be painted while the first queries
    // run.
    show();
    raise();
    activateWindow();
    // A new window starts from a fresh selection: no criterion, more than one referral, any points.
    showCriteria(OverviewCriteria::initial());
    // The initial criteria are confirmed right away, so the pages are filled on opening;
    // pageChanged(0) then sets the navigator and criteria visibility for the first tab.
    confirm();
    pageChanged(0);
}

QWidget* TFoPrehledy::buildCriteria()
{
    m_group = new QGroupBox(QStringLiteral("Parametry pro výběr"), this);
    m_group->setObjectName(QStringLiteral("GrBVybPar"));
    auto* grid = new QGridLayout(m_group);
    grid->setVerticalSpacing(2);

    auto* facility = new QComboBox(m_group);
    facility->setObjectName(QStringLiteral("LcbICZ"));
    // The empty first item with empty data stands for no criterion; Delete in eventFilter and an
    // unknown value in setTextOf both fall back to it.
    facility->addItem(QString(), QString());
    Dataset& param = m_dm.QParam;
    // The facility list is read from the shared parameter dataset, opening it only if it is not
    // already open.
    if (!param.isActive())
        param.open();
    for (int row = 0; row < param.recordCount(); ++row) {
        const Record r = param.record(row);
        // Shows "code  name" but keeps only the code as item data, which textOf returns.
        facility->addItem(r.trimmed(QStringLiteral("SmlZariz")) + QStringLiteral("  ") + r.trimmed(QStringLiteral("Nazev")),
                          r.trimmed(QStringLiteral("SmlZariz")));
    }
    auto* type = new QComboBox(m_group);
    type->setObjectName(QStringLiteral("EdTypPoj"));
    type->addItem(QString(), QString());
    Dataset& types = m_dm.QTypPoj;
    if (!types.isActive())
        types.open();
    for (int row = 0; row < types.recordCount(); ++row) {
        const Record r = types.record(row);
        type->addItem(r.trimmed(QStringLiteral("KodTP")) + QStringLiteral("  ") + r.trimmed(QStringLiteral("NazevTP")),
                      r.trimmed(QStringLiteral("KodTP")));
    }
    auto* isNew = new QCheckBox(QStringLiteral("Nový"), m_group);
    isNew->setObjectName(QStringLiteral("EdChNovy"));

    // The screen offset, relative to the window, used by most pickers; a few pass their own point.
    const QPoint list(275, 118);
    addCriterion(m_group, QStringLiteral("ICZ"), facility, QStringLiteral("IČZ"));
    addCriterion(m_group, QStringLiteral("RCPac"), lineEdit(m_group, "EdRCPac", 110), QStringLiteral("RČ"),
                 QStringLiteral("TFoSeznam"), list, QStringLiteral(" Rodné číslo nebo jeho začátek   F7 - seznam"));
    addCriterion(m_group, QStringLiteral("VekOd"), lineEdit(m_group, "EdVekOd", 50), QStringLiteral("Věk od"));
    addCriterion(m_group, QStringLiteral("VekDo"), lineEdit(m_group, "EdVekDo", 50), QStringLiteral("do"));
    addCriterion(m_group, QStringLiteral("Pohlavi"), lineEdit(m_group, "EdPohlavi", 30), QStringLiteral("Pohlaví"), {}, {},
                 QStringLiteral(" M-Muž   Z-Žena"));
    addCriterion(m_group, QStringLiteral("ICZOL"), lineEdit(m_group, "EdICZOL", 90), QStringLiteral("Ošetřující lékař"),
                 QStringLiteral("TFoLekari"), list);
    addCriterion(m_group, QStringLiteral("OdbOL"), lineEdit(m_group, "EdOdbOL", 50), QStringLiteral("Odbornost OL"),
                 QStringLiteral("TFoOdbornost"), list);
    addCriterion(m_group, QStringLiteral("ICZGL"), lineEdit(m_group, "EdICZGL", 90), QStringLiteral("Garant"),
                 QStringLiteral("TFoLekari"), list);
    addCriterion(m_group, QStringLiteral("Diag"), lineEdit(m_group, "EdDiag", 60), QStringLiteral("Diagnóza"),
                 QStringLiteral("TFoDiagnozy"), QPoint(509, 153));
    addCriterion(m_group, QStringLiteral("KodZP"), lineEdit(m_group, "EdKodZP", 50), QStringLiteral("Kód ZP"),
                 QStringLiteral("TFoZdrPojP"), QPoint(296, 156));
    addCriterion(m_group, QStringLiteral("TypPoj"), type, QStringLiteral("Typ pojištění"), {}, {},
                 QStringLiteral(" Typ pojištění"));
    addCriterion(m_group, QStringLiteral("Davka"), lineEdit(m_group, "EdDavka", 70), QStringLiteral("Dávka"),
                 QStringLiteral("TFoDavVyb"), QPoint(195, 93));
    addCriterion(m_group, QStringLiteral("Doklad"), lineEdit(m_group, "EdDoklad", 80), QStringLiteral("Doklad"));
    addCriterion(m_group, QStringLiteral("Vykon"), lineEdit(m_group, "EdVykon", 60), QStringLiteral("Výkon"),
                 QStringLiteral("TFoVykU"), QPoint(277, 216));
    addCriterion(m_group, QStringLiteral("DatOd"), dateEdit(m_group, "EdDatOd"), QStringLiteral("Datum od"));
    addCriterion(m_group, QStringLiteral("DatDo"), dateEdit(m_group, "EdDatDo"), QStringLiteral("do"));
    addCriterion(m_group, QStringLiteral("DatPokr"), dateEdit(m_group, "EdDatPokr"),
                 QStringLiteral("Pokračování rehabilitace dne"));
    addCriterion(m_group, QStringLiteral("ZadUz"), lineEdit(m_group, "EdZadUz", 30), QStringLiteral("Uzavřená žádanka"),
                 {}, {}, kYesNo);
    addCriterion(m_group, QStringLiteral("RhP"), lineEdit(m_group, "EdKodRhP", 40), QStringLiteral("Pracovník"),
                 QStringLiteral("TFoPracov"), QPoint(271, 263));
    addCriterion(m_group, QStringLiteral("Druh"), lineEdit(m_group, "EdDruh", 30), QStringLiteral("Typ dávky"), {}, {},
                 QStringLiteral(" 0-Bez dávky   1-Původní   9-Opravná"));
    addCriterion(m_group, QStringLiteral("Faktura"), lineEdit(m_group, "EdFa", 30), QStringLiteral("Fakturováno"), {},
                 {}, kYesNo);
    addCriterion(m_group, QStringLiteral("Splatnost"), dateEdit(m_group, "EdDatSplat"),
                 QStringLiteral("Splatné do"));
    addCriterion(m_group, QStringLiteral("Uhrazeno"), lineEdit(m_group, "EdUhr", 30), QStringLiteral("Uhrazeno"), {}, {},
                 kYesNo);
    // An empty caption means this criterion gets no caption label; the check box carries its own
    // text.
    addCriterion(m_group, QStringLiteral("Novy"), isNew, QString());

    // Two columns of criteria, each a caption, the edit and the name beside it.
    const int perColumn = 12;
    for (size_t i = 0; i < m_criteria.size(); ++i) {
        const Criterion& c = m_criteria[i];
        // Example: criterion 13 gets row 1 and grid column 3, its edit and name going into column
        // 4.
        const int row = int(i) % perColumn;
        const int column = int(i) / perColumn * 3;
        if (c.caption)
            grid->addWidget(c.caption, row, column);
        auto* cell = new QHBoxLayout;
        cell->addWidget(c.edit);
        if (c.name)
            cell->addWidget(c.name, 1);
        else
            cell->addStretch(1);
        grid->addLayout(cell, row, column + 1);
    }

    auto* side = new QVBoxLayout;
    auto* navigator = new QWidget(m_group);
    navigator->setObjectName(QStringLiteral("NavVyber"));
    auto* navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    m_confirm = new QToolButton(navigator);
    m_confirm->setObjectName(QStringLiteral("NavVyberPost"));
    m_confirm->setText(QStringLiteral("✔"));
    m_confirm->setToolTip(QStringLiteral("Potvrdit výběr a přepočítat"));
    m_cancel = new QToolButton(navigator);
    m_cancel->setObjectName(QStringLiteral("NavVyberCancel"));
    m_cancel->setText(QStringLiteral("✖"));
    m_cancel->setToolTip(QStringLiteral("Zrušit změny a nechat původní výběr"));
    navLayout->addWidget(m_confirm);
    navLayout->addWidget(m_cancel);
    side->addWidget(navigator);
    m_lbCekat = named(new QLabel(QStringLiteral(" !!!"), m_group), "LbCekat");
    m_lbCekat->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    side->addWidget(m_lbCekat);
    side->addStretch(1);
    // The confirm and cancel buttons with the waiting label span all twelve rows in grid column 6.
    grid->addLayout(side, 0, 6, perColumn, 1);
    // Only the edit-and-name columns stretch, so the caption columns keep their natural width.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(5, 1);

    connect(m_confirm, &QToolButton::clicked, this, &TFoPrehledy::confirm);
    connect(m_cancel, &QToolButton::clicked, this, &TFoPrehledy::cancel);
    return m_group;
}

// Registers one criterion: its caption, the optional name label showing what the typed code means,
// its picker and hint, and the signals that mark edits and refresh the name.
void TFoPrehledy::addCriterion(QWidget* parent, const QString& field, QWidget* edit, const QString& caption,
                               const QString& picker, QPoint pickerAt, const QString& hint)
{
    // Only the criteria listed here get a name label beside their edit.
    static const QHash<QString, const char*> nameLabels = {
        {QStringLiteral("ICZ"), "LbNazICZ"},     {QStringLiteral("RCPac"), "LbPacientJmeno"},
        {QStringLiteral("Pohlavi"), "LbMZ"},      {QStringLiteral("ICZOL"), "LbJmenoOL"},
        {QStringLiteral("OdbOL"), "LbOdbOL"},     {QStringLiteral("ICZGL"), "LbJmenoGL"},
        {QStringLiteral("Diag"), "LbDiagnoza"},   {QStringLiteral("KodZP"), "LbZkrZP"},
        {QStringLiteral("RhP"), "LbJmenoRhP"}};
    Criterion c;
    c.field = field;
    c.edit = edit;
    // An empty caption means no caption label; pageChanged checks for null before toggling it.
    c.caption = caption.isEmpty() ? nullptr : new QLabel(caption, parent);
    // The upper bounds' captions ("do") stand beside their lower ones; alone they need its word.
    static const QHash<QString, QString> labels = {{QStringLiteral("VekDo"), QStringLiteral("Věk do")},
                                                   {QStringLiteral("DatDo"), QStringLiteral("Datum do")}};
    // The label goes into the error message when confirm rejects a value; e.g. "VekDo", captioned
    // "do", is reported as "Věk do".
    c.label = labels.value(field, caption);
    if (const char* name = nameLabels.value(field))
        c.name = named(new QLabel(parent), name);
    c.picker = picker;
    c.pickerAt = pickerAt;
    c.hint = hint;
    // The filter lets eventFilter show hints, open pickers and clear combo boxes for this edit.
    edit->installEventFilter(this);
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        const auto* definition = OverviewCriteria::definition(field);
        // Only criteria defined as text get a length limit; dates and numbers are checked when
        // confirmed.
        if (definition && definition->kind == OverviewCriteria::Kind::Text)
            line->setMaxLength(definition->width);
        // textEdited fires only on typing, so showCriteria's setText does not mark the criteria as
        // edited; textChanged fires for both, so names refresh either way.
        connect(line, &QLineEdit::textEdited, this, &TFoPrehledy::markEdited);
        connect(line, &QLineEdit::textChanged, this, [this, line] {
            // Looked up anew on each change, because m_criteria stores entries by value and grows
            // while the window is built.
            Criterion* c = criterionOf(line);
            if (!c || !c->name)
                return;
            // The sex name is derived locally, without a database lookup: "m" gives "Muž", "z"
            // gives "Žena", anything else clears it.
            if (c->field == QLatin1String("Pohlavi")) {
                const QString sex = line->text().trimmed().toUpper();
                c->name->setText(sex == QLatin1String("M") ? QStringLiteral("Muž")
                                 : sex == QLatin1String("Z") ? QStringLiteral("Žena")
                                                             : QString());
                return;
            }
            c->name->setText(OverviewNames::of(m_dm.spojeni(), c->field, line->text()));
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(edit)) {
        connect(combo, &QComboBox::activated, this, &TFoPrehledy::markEdited);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            Criterion* c = criterionOf(combo);
            if (c && c->name)
                c->name->setText(OverviewNames::of(m_dm.spojeni(), c->field, combo->currentData().toString()));
        });
        // currentIndexChanged does not fire for the item already current, so the name is filled
        // once here.
        if (c.name)
            c.name->setText(OverviewNames::of(m_dm.spojeni(), field, combo->currentData().toString()));
    } else if (auto* check = qobject_cast<QCheckBox*>(edit)) {
        // clicked, unlike toggled, fires only on user clicks, so setChecked in showCriteria does
        // not mark an edit.
        connect(check, &QCheckBox::clicked, this, &TFoPrehledy::markEdited);
    }
    // Copied into the vector; no pointer into m_criteria is held across a later push_back.
    m_criteria.push_back(c);
}

// Builds one tab: its grid, stored in m_grids, and the bar of counts and sums below it, each
// widget named so setTotal can reach it.
QWidget* TFoPrehledy::buildPage(OverviewPage page)
{
    auto* w = new QWidget(m_pages);
    w->setObjectName(QString::fromLatin1(kPageNames[size_t(page)]));
    auto* layout = new QVBoxLayout(w);
    auto* grid = new DbGrid(w);
    grid->setObjectName(QString::fromLatin1(kGridNames[size_t(page)]));
    grid->setCellEditing(false);
    m_grids[size_t(page)] = grid;
    // Only these summary columns react to header clicks; sortSummary maps them to a sort order.
    if (page == OverviewPage::Summary)
        grid->setSortableFields({QStringLiteral("RC"), QStringLiteral("CeleJmeno"), QStringLiteral("Pocet"),
                                 QStringLiteral("Body")});
    layout->addWidget(grid, 1);
    auto* totals = new QHBoxLayout;
    layout->addLayout(totals);
    const auto caption = [&](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, w);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        totals->addWidget(l);
        return l;
    };
    const auto count = [&](const char* name) {
        QLabel* l = named(new QLabel(QStringLiteral("0"), w), name);
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
        totals->addWidget(l);
    };
    // Access notices sit above the grid and start hidden; the constructor shows them without full
    // access.
    const auto denied = [&](const char* name, const QString& text) {
        QLabel* l = named(new QLabel(text, w), name);
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        l->hide();
        layout->insertWidget(0, l);
    };
    const QString note = QStringLiteral("( pro celé rehabilitační středisko )");
    switch (page) {
    case OverviewPage::Patients:
        caption(QStringLiteral("Počet vybraných záznamů"));
        count("LbPzP");
        caption(note);
        break;
    case OverviewPage::Referrals:
        caption(QStringLiteral("Počet vybraných záznamů"));
        count("LbPzZ");
        caption(note);
        caption(QStringLiteral("Pacientů"));
        count("LbPzZP");
        totals->addStretch(1);
        m_bbPlanReh = button(w, "BbPlanReh", QStringLiteral("Tisk návštěv"),
                             QStringLiteral("Pro datum Pokračování rehabilitace dne"));
        totals->addWidget(m_bbPlanReh);
        break;
    case OverviewPage::Procedures:
        caption(QStringLiteral("Počet vybraných záznamů"));
        count("LbPzV");
        caption(QStringLiteral("Počet ošetřených pacientů"));
        count("LbPzVP");
        caption(QStringLiteral("Výkonů"));
        totals->addWidget(sumEdit(w, "EdSVV"));
        caption(QStringLiteral("Minut"));
        totals->addWidget(sumEdit(w, "EdSVM"));
        caption(QStringLiteral("Bodů"), "LbSVB");
        totals->addWidget(sumEdit(w, "EdSVB"));
        break;
    case OverviewPage::Batches:
        denied("LbDPristup", QStringLiteral("K datům dávek nemáte přístup"));
        caption(QStringLiteral("Počet vybraných záznamů"));
        count("LbPzD");
        caption(QStringLiteral("Výkonů"));
        totals->addWidget(sumEdit(w, "EdSDV"));
        caption(QStringLiteral("Minut"));
        totals->addWidget(sumEdit(w, "EdSDM"));
        caption(QStringLiteral("Bodů"));
        totals->addWidget(sumEdit(w, "EdSDB"));
        // The amount is a bold label, not a sum box, and is followed by its "Kč" caption.
        count("LbSDK");
        caption(QStringLiteral("Kč"));
        break;
    case OverviewPage::Invoices:
        denied("LbFPristup", QStringLiteral("K datům faktur nemáte přístup"));
        caption(QStringLiteral("Počet vybraných záznamů"));
        count("LbPzF");
        caption(QStringLiteral("Bodů"));
        totals->addWidget(sumEdit(w, "EdSFB"));
        count("LbSFK");
        caption(QStringLiteral("Kč"));
        break;
    case OverviewPage::Summary: {
        // Digits only; an emptied field becomes "0" on leaving it while editing.
        auto* pocet = lineEdit(w, "EdPocet", 50);
        pocet->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pocet));
        auto* body = lineEdit(w, "EdBody", 90);
        // Spaces are allowed because the point limit may be shown grouped; eventFilter removes
        // them when the field takes focus.
        body->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), body));
        caption(QStringLiteral("Počet pacientů s více jak"));
        // Registered after the 24 criteria, so confirm sends them too, while pageChanged leaves
        // their visibility alone.
        addCriterion(w, QStringLiteral("Pocet"), pocet, QString());
        totals->addWidget(pocet);
        caption(QStringLiteral("žádankou"), "LbSumar2");
        caption(QStringLiteral("za vybrané období a zdravotní pojišťovnu = "));
        count("LbSumar");
        caption(QStringLiteral("(na ? žádankách)"), "LbNaSumZad");
        caption(QStringLiteral("a s počtem bodů více jak"), "LbSumar4");
        addCriterion(w, QStringLiteral("Body"), body, QString());
        totals->addWidget(body);
        caption(QStringLiteral("( Setřídit dle * )"));
        totals->addStretch(1);
        m_bbSumZad = button(w, "BbSumZad", QStringLiteral("Tisk"));
        totals->addWidget(m_bbSumZad);
        // A changed limit makes the shown summary counts stale, so updateSummaryLabels replaces
        // them with "?".
        connect(pocet, &QLineEdit::textChanged, this, &TFoPrehledy::updateSummaryLabels);
        connect(body, &QLineEdit::textChanged, this, &TFoPrehledy::updateSummaryLabels);
        break;
    }
    }
    totals->addStretch(1);
    return w;
}

// Linear search by edit pointer; returns null for widgets that are not criteria edits.
TFoPrehledy::Criterion* TFoPrehledy::criterionOf(const QObject* edit)
{
    for (Criterion& c : m_criteria)
        if (c.edit == edit)
            return &c;
    return nullptr;
}

// A line edit gives its raw text, a combo its item data, and a check box "A" or "N".
QString TFoPrehledy::textOf(const Criterion& c) const
{
    if (auto* line = qobject_cast<QLineEdit*>(c.edit))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(c.edit))
        return combo->currentData().toString();
    if (auto* check = qobject_cast<QCheckBox*>(c.edit))
        return check->isChecked() ? QStringLiteral("A") : QStringLiteral("N");
    return {};
}

void TFoPrehledy::setTextOf(Criterion& c, const QVariant& value)
{
    if (auto* line = qobject_cast<QLineEdit*>(c.edit)) {
        // Dates are written as dd.MM.yyyy, the form the date edits take.
        if (value.typeId() == QMetaType::QDate)
            line->setText(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        else
            line->setText(value.toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(c.edit)) {
        // findData returns -1 for an unknown code, which max turns into the empty first item.
        combo->setCurrentIndex(std::max(0, combo->findData(value.toString().trimmed())));
    } else if (auto* check = qobject_cast<QCheckBox*>(c.edit)) {
        check->setChecked(value.toBool());
    }
}

// m_filling stops the change signals from marking the criteria as edited and updateSummaryLabels
// from resetting the summary counts.
void TFoPrehledy::showCriteria(const OverviewCriteria& criteria)
{
    m_filling = true;
    for (Criterion& c : m_criteria)
        setTextOf(c, criteria.value(c.field));
    m_filling = false;
}

void TFoPrehledy::tell(const QString& text, MessageKind kind)
{
    Prompts::instance().message(this, kind, text);
}

void TFoPrehledy::markEdited()
{
    if (!m_filling)
        setEditing(true);
}

// The label always returns to the recount text here; printing is off while edits wait, and summary
// printing also needs full access.
void TFoPrehledy::setEditing(bool editing)
{
    m_editing = editing;
    m_lbCekat->setText(kRecount);
    m_lbCekat->setVisible(editing);
    m_bbPlanReh->setEnabled(!editing);
    m_bbSumZad->setEnabled(!editing && m_engine.fullAccess());
}

void TFoPrehledy::confirm()
{
    // Starting from the initial selection, every field gets a defined value even if no edit sets
    // it.
    OverviewCriteria typed = OverviewCriteria::initial();
    for (const Criterion& c : m_criteria) {
        // Novy is passed as a bool and every other field as text; the first value the criteria
        // reject stops the confirm, shows its message and focuses its edit.
        if (Status s = typed.set(c.field,
                                 c.field == QLatin1String("Novy") ? QVariant(textOf(c) == QLatin1String("A"))
                                                                  : QVariant(textOf(c)),
                                 c.label);
            !s) {
            m_status->showError(QLatin1Char(' ') + s.message());
            c.edit->setFocus();
            return;
        }
    }
    // repaint draws the waiting text at once, because the engine call below blocks the event loop.
    m_lbCekat->setText(kWaiting);
    m_lbCekat->show();
    m_lbCekat->repaint();
    const auto confirmed = m_engine.confirm(typed);
    // On failure the old pages and the engine's selection stay unchanged.
    if (!confirmed) {
        // The previous pages stay; the criteria wait to be corrected or cancelled.
        m_lbCekat->setText(kRecount);
        tell(confirmed.message(), MessageKind::Error);
        return;
    }
    m_status->clearMessage();
    // The summary of frequent patients takes longest; it is read on the first showing and whenever its
    // page is shown, not for every other page.
    if (m_firstShowing)
        readSummary();
    m_firstShowing = false;
    // The engine's confirmed values are written back with m_filling set, so this does not count as
    // an edit.
    showCriteria(*confirmed);
    showResults();
    setEditing(false);
}

// Returns true when nothing waits; the waiting label is restored to its earlier text and
// visibility after the build.
bool TFoPrehledy::readSummary()
{
    if (!m_engine.summaryWaiting())
        return true;
    const QString was = m_lbCekat->text();
    const bool shown = m_lbCekat->isVisible();
    m_lbCekat->setText(kWaiting);
    m_lbCekat->show();
    m_lbCekat->repaint();
    const Status read = m_engine.buildSummary();
    m_lbCekat->setText(was);
    m_lbCekat->setVisible(shown);
    if (!read) {
        tell(read.message(), MessageKind::Error);
        return false;
    }
    return true;
}

void TFoPrehledy::cancel()
{
    // Puts back the selection the engine last confirmed, discarding every unconfirmed edit.
    showCriteria(m_engine.selection());
    setEditing(false);
}

void TFoPrehledy::showResults()
{
    // The summary is built only when its tab is current; otherwise it keeps waiting and its grid
    // shows m_none.
    if (OverviewPages::all()[size_t(m_pages->currentIndex())] == OverviewPage::Summary)
        readSummary();
    const bool full = m_engine.fullAccess();
    for (OverviewPage page : OverviewPages::all()) {
        DbGrid* grid = m_grids[size_t(page)];
        Dataset* ds = page == OverviewPage::Summary && m_engine.summaryWaiting() ? nullptr : m_engine.page(page);
        QStringList fields;
        if (ds) {
            // Declares each shown column on the dataset with its title and display format; only
            // these fields reach the grid, in this order.
            for (const OverviewColumn& c : OverviewPages::columns(page, full)) {
                Field& f = ds->declare(c.field);
                f.setLabel(c.title);
                if (c.kind == ColumnKind::DateTime)
                    f.setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:mm"));
                else if (c.kind == ColumnKind::Amount)
                    f.setDisplayFormat(QStringLiteral("0.00"));
                else if (page == OverviewPage::Summary && c.field == QLatin1String("Body"))
                    f.setDisplayFormat(QStringLiteral("### ### ###"));
                fields << c.field;
            }
        }
        grid->setDataset(ds ? ds : &m_none, fields);
    }
    pageChanged(m_pages->currentIndex());

    const OverviewTotals& t = m_engine.knownTotals();
    // Without dependants the procedure and batch sums show "0" and the referral patients count is
    // followed by "RČ", e.g. "12 RČ".
    const bool bare = m_engine.withoutDependants();
    setTotal("LbPzP", QString::number(t.patients));
    setTotal("LbPzZ", QString::number(t.referrals));
    setTotal("LbPzZP", bare ? QStringLiteral("%1 RČ").arg(t.referralPatients) : QString::number(t.referralPatients));
    setTotal("LbPzV", QString::number(t.procedureRows));
    setTotal("LbPzVP", QString::number(t.treatedPatients));
    setTotal("EdSVV", bare ? QStringLiteral("0") : OverviewTotals::text(t.procedures));
    setTotal("EdSVM", bare ? QStringLiteral("0") : OverviewTotals::text(t.minutes));
    setTotal("EdSVB", bare ? QStringLiteral("0") : OverviewTotals::text(t.points));
    setTotal("LbPzD", QString::number(t.batches));
    setTotal("EdSDV", bare ? QStringLiteral("0") : OverviewTotals::text(t.batchProcedures));
    setTotal("EdSDM", bare ? QStringLiteral("0") : OverviewTotals::text(t.batchMinutes));
    setTotal("EdSDB", bare ? QStringLiteral("0") : OverviewTotals::text(t.batchPoints));
    setTotal("LbSDK", OverviewTotals::text(t.batchAmount));
    setTotal("LbPzF", QString::number(t.invoices));
    setTotal("EdSFB", OverviewTotals::text(t.invoicePoints));
    setTotal("LbSFK", OverviewTotals::text(t.invoiceAmount));
    // Not counted yet while the summary waits for its page.
    const bool waiting = m_engine.summaryWaiting();
    setTotal("LbSumar", waiting ? QStringLiteral("?") : QString::number(t.frequentPatients));
    setTotal("LbNaSumZad", waiting ? QStringLiteral("(na ? žádankách)")
                                   : QStringLiteral("(na %1 žádankách)").arg(t.frequentReferrals));
}

// Labels are tried first, then line edits; a name matching neither is ignored.
void TFoPrehledy::setTotal(const char* name, const QString& text)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* label = findChild<QLabel*>(objectName))
        label->setText(text);
    else if (auto* edit = findChild<QLineEdit*>(objectName))
        edit->setText(text);
}

// Skipped while criteria are being filled; a limit of exactly "1" takes the singular caption,
// anything else the plural.
void TFoPrehledy::updateSummaryLabels()
{
    if (m_filling)
        return;
    const auto* pocet = findChild<QLineEdit*>(QStringLiteral("EdPocet"));
    setTotal("LbSumar2", pocet->text().trimmed() == QLatin1String("1") ? QStringLiteral("žádankou")
                                                                         : QStringLiteral("žádankami"));
    setTotal("LbSumar", QStringLiteral("?"));
    setTotal("LbNaSumZad", QStringLiteral("(na ? žádankách)"));
}

// Binds the navigator to the tab's dataset, or none while the summary waits, and shows only the
// criteria marked for this tab.
void TFoPrehledy::pageChanged(int index)
{
    if (index < 0)
        return;
    const OverviewPage page = OverviewPages::all()[size_t(index)];
    m_nav->setDataset(page == OverviewPage::Summary && m_engine.summaryWaiting() ? nullptr : m_engine.page(page));
    for (const Criterion& c : m_criteria) {
        if (c.field == QLatin1String("Pocet") || c.field == QLatin1String("Body"))
            continue;
        const bool shown = shownOn(c.field, index);
        c.edit->setVisible(shown);
        if (c.caption)
            c.caption->setVisible(shown);
        if (c.name)
            c.name->setVisible(shown);
    }
    // EdBody is hidden again on every tab change without full access.
    if (!m_engine.fullAccess())
        findChild<QWidget*>(QStringLiteral("EdBody"))->hide();
}

void TFoPrehledy::openPicker(Criterion& c)
{
    if (c.picker.isEmpty())
        return;
    // Only one criterion asks at a time, so takePick writes the pick into exactly this one.
    for (Criterion& other : m_criteria)
        other.asking = false;
    c.asking = true;
    PickResult::shared().ask(nullptr);
    const QString present = textOf(c).trimmed();
    // The batch picker is filtered by the insurer code typed into EdKodZP and starts at the
    // present value.
    if (c.picker == QLatin1String("TFoDavVyb")) {
        auto* picker = new billing::TFoDavVyb(m_shell);
        const QString insurer = findChild<QLineEdit*>(QStringLiteral("EdKodZP"))->text().trimmed();
        picker->open(pos() + c.pickerAt, billing::TFoDavVyb::AllByDate, insurer, present);
        return;
    }
    // Every other picker opens as a code list at the criterion's offset, starting from the present
    // value.
    CodeLists::open(m_shell, c.picker, c.pickerAt, 1, present);
}

// Back from a picker: the asking criterion takes the picked code.
void TFoPrehledy::takePick()
{
    // Runs on every activation of the window; an empty first pick text leaves the criterion
    // unchanged, and the shared result is cleared either way.
    PickResult& pick = PickResult::shared();
    for (Criterion& c : m_criteria) {
        if (!c.asking)
            continue;
        if (!pick.text(0).isEmpty()) {
            setTextOf(c, pick.text(0).trimmed());
            setEditing(true);
        }
        pick.clear();
    }
    for (Criterion& c : m_criteria)
        c.asking = false;
}

// Ignored while edits wait or the waiting label is shown, so the summary is only re-sorted for a
// confirmed selection.
void TFoPrehledy::sortSummary(int column)
{
    if (m_editing || m_lbCekat->isVisible())
        return;
    const Field* field = m_grids[size_t(OverviewPage::Summary)]->fieldAt(column);
    if (!field)
        return;
    // Keys are lower-case field names; a column not listed here is not sortable and is ignored.
    static const QHash<QString, SummaryOrder> orders = {{QStringLiteral("pocet"), SummaryOrder::ByCount},
                                                        {QStringLiteral("body"), SummaryOrder::ByPoints},
                                                        {QStringLiteral("rc"), SummaryOrder::ByBirthNumber},
                                                        {QStringLiteral("celejmeno"), SummaryOrder::ByName}};
    const auto order = orders.find(field->name().toLower());
    if (order == orders.end())
        return;
    if (Status s = m_engine.sortSummary(*order); !s) {
        tell(s.message(), MessageKind::Error);
        return;
    }
    showResults();
}

void TFoPrehledy::withoutDependants(bool on)
{
    // Switching the mode shows the first tab and hides the criteria and the visits print, which do
    // not apply without dependants.
    m_pages->setCurrentIndex(0);
    m_group->setVisible(!on);
    m_bbPlanReh->setVisible(!on);
    if (Status s = m_engine.setWithoutDependants(on); !s) {
        tell(s.message(), MessageKind::Error);
        return;
    }
    // Turning the mode off brings back the engine's selection into the edits.
    if (!on)
        showCriteria(m_engine.selection());
    showResults();
    setEditing(false);
}

void TFoPrehledy::printSummary()
{
    const auto report = OverviewPrints::summary(m_shell.programDir().path(), m_engine);
    if (!report) {
        tell(report.message(), MessageKind::Error);
        return;
    }
    ReportPrinter printer(*report);
    if (const auto printed = printer.print(this); !printed)
        tell(printed.message(), MessageKind::Error);
}

void TFoPrehledy::printVisits()
{
    const auto report = OverviewPrints::visits(m_shell.programDir().path(), m_engine);
    if (!report) {
        // A visits report that cannot be built is shown as information, not as an error.
        tell(report.message(), MessageKind::Information);
        return;
    }
    ReportPrinter printer(*report);
    if (const auto printed = printer.print(this); !printed)
        tell(printed.message(), MessageKind::Error);
}

void TFoPrehledy::exportPage()
{
    const OverviewPage page = OverviewPages::all()[size_t(m_pages->currentIndex())];
    const auto statement = m_engine.statement(page);
    // Refused when the page has no statement, or when it is financial and access is not full.
    if (!statement || (OverviewPages::isFinancial(page) && !m_engine.fullAccess())) {
        tell(QStringLiteral("Stránka %1 nemá co uložit.").arg(OverviewPages::title(page)));
        return;
    }
    // Offers a file named after the page title in the program directory.
    const QString offered = QDir(m_shell.programDir().path()).filePath(OverviewPages::title(page) + QStringLiteral(".xlsx"));
    const QString path = Prompts::instance().saveFileName(this, QStringLiteral("Uložit stránku přehledu"), offered,
                                                          QStringLiteral("Sešit Excelu (*.xlsx);;Text CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // A path whose format cannot be told from it is written as XLSX.
    const auto format = OverviewExport::formatOf(path).value_or(OverviewExport::Format::Xlsx);
    const auto written = OverviewExport::write(m_dm.spojeni(), *statement,
                                               OverviewPages::columns(page, m_engine.fullAccess()),
                                               OverviewPages::title(page), format, path);
    if (!written) {
        tell(written.message(), MessageKind::Error);
        return;
    }
    // `written` holds the number of rows saved.
    tell(QStringLiteral("Uloženo %1 řádků do souboru %2.").arg(*written).arg(QDir::toNativeSeparators(path)),
         MessageKind::Information);
}

bool TFoPrehledy::event(QEvent* event)
{
    // Coming back from a picker activates the window again, which is when the picked code is
    // taken.
    if (event->type() == QEvent::WindowActivate)
        takePick();
    return QWidget::event(event);
}

bool TFoPrehledy::eventFilter(QObject* watched, QEvent* event)
{
    // Events of widgets that are not criteria edits pass through untouched.
    Criterion* c = criterionOf(watched);
    if (!c)
        return QWidget::eventFilter(watched, event);
    auto* line = qobject_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_panel2->setText(c->hint.isEmpty() ? kRest : c->hint);
        // Entering the Body field strips the grouping spaces so the number can be edited.
        if (line && c->field == QLatin1String("Body"))
            line->setText(line->text().remove(QLatin1Char(' ')));
        break;
    case QEvent::FocusOut:
        m_panel2->setText(kRest);
        // An emptied Pocet or Body field becomes "0", but only while the criteria are being
        // edited.
        if (line && line->text().trimmed().isEmpty() &&
            (c->field == QLatin1String("Body") || c->field == QLatin1String("Pocet")) && m_editing)
            line->setText(QStringLiteral("0"));
        break;
    case QEvent::MouseButtonDblClick:
        // Double-click and F7 both open the criterion's picker and consume the event.
        if (!c->picker.isEmpty()) {
            openPicker(*c);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F7 && !c->picker.isEmpty()) {
            openPicker(*c);
            return true;
        }
        // Delete resets a combo box to its empty item and marks the criteria as edited.
        if (key->key() == Qt::Key_Delete && qobject_cast<QComboBox*>(watched)) {
            qobject_cast<QComboBox*>(watched)->setCurrentIndex(0);
            markEdited();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFoPrehledy::closeEvent(QCloseEvent* event)
{
    // Drops any pick still held in the shared PickResult before the window closes.
    PickResult::shared().clear();
    QWidget::closeEvent(event);
}

} // namespace velmora
