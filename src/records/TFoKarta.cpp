/*
 * Patient card window with three linked sections: patients, their referrals and the referrals'
 * procedures. Each section has a grid to pick a row and a group of bound fields to edit it, and
 * one shared navigator works on whichever section is active. The constructor builds the widgets,
 * wires them in bindBehaviour, opens the card data and applies one of two fixed layouts, Klasik or
 * Zoom, which applyLayout widens to fit the fonts and the screen. Focus drives the sections:
 * focusChanged checks the field being left, keeps an edited record's focus inside its group and
 * calls enterSection. Saves go through CardRules, and reports run on the shared data module
 * datasets.
 */
#include "records/TFoKarta.h"

#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "records/CardRules.h"
#include "records/PatientRecord.h"
#include "records/ReferralGridDelegate.h"
#include "records/TFoHistorie.h"
#include "records/TFoKomentar.h"
#include "records/TFoSkener.h"
#include "reports/engine/DatasetReportData.h"
#include "reports/engine/ReportLibrary.h"
#include "reports/engine/ReportPrinter.h"
#include "widgets/DateEdit.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/DbMemo.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/PickerLink.h"
#include "widgets/Prompts.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCalendarWidget>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

namespace velmora::records {

namespace {

// Background of the active section's group and grid headers; the inactive ones take the palette's
// button colour.
const QColor kActive(200, 219, 251);
// What must show whole: a surname of 20 capitals and a name beside a code at its cut length.
const QString kLongSurname = QStringLiteral("VONDRÁČKOVÁ-HORÁKOVÁ");
const QString kLongName = QStringLiteral("MUDr. Procházková Markéta");
// Shown after a referral has printed, while the printed mark waits to be saved or cancelled.
const QString kPrintQuestion = QStringLiteral("Potvrďte nebo zrušte záznam o tisku žádanky.");

// Text of a field in the current row, trimmed, so padded codes compare and convert cleanly.
QString text(Dataset& d, const char* field)
{
    return d.value(QString::fromLatin1(field)).toString().trimmed();
}

// A date field may arrive as a date or as a date and time; both give the date.
QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
}

// Grid layout with no margins and tight spacing, used for the group bodies so their rows fit the
// fixed group rectangles.
QGridLayout* grid(QWidget* body)
{
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    return g;
}

} // namespace

TFoKarta::TFoKarta(Database& db, const CardOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window), m_card(db), m_options(options)
{
    setObjectName(QStringLiteral("TFoKarta"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(options.staffCode + QStringLiteral(" RP Karta pacienta"));
    // The staff code and rights are given to the card before it is opened.
    m_card.setStaff(options.staffCode, options.rights);
    // The practice's own referral limits where its settings name them, the shipped ones otherwise.
    m_card.setReferralLimits(ReferralLimits::fromSettings(
        Settings(options.programDir.isEmpty() ? QString() : ProgramDir::settingsFileIn(options.programDir))));
    // Every section's dataset reports its messages through the prompts, parented on this window.
    const MessageFn messages = Prompts::instance().messageFn(this);
    for (Section s : {Section::Patient, Section::Referral, Section::Procedure})
        m_card.dataset(s).setMessageFn(messages);

    // The order matters. bindBehaviour connects to widgets that build creates. enterSection needs
    // the navigator and the rules that bindBehaviour makes. applyLayout places the finished
    // widgets and measures their contents.
    build();
    bindBehaviour();
    m_card.open();
    enterSection(Section::Patient);
    applyLayout(options.layout);
    // A caller may open the card on a patient, and optionally on one of that patient's referrals
    // and procedures.
    if (options.locatePatientId > 0)
        locate(options.locatePatientId, options.locateReferralId, options.locateProcedureId);
}

TFoKarta::~TFoKarta()
{
    // The card's datasets are members and would go before the widgets bound to them: the widgets and
    // the rules are deleted first, with no focus change reaching the half-destroyed card.
    disconnect(qApp, nullptr, this, nullptr);
    // The app-wide signal and filter go first, so no focus change or key press during the teardown
    // reaches the handlers.
    qApp->removeEventFilter(this);
    if (m_editor)
        delete m_editor.data();
    // The comment editor and the card's data are closed before the bound widgets are deleted.
    m_card.close();
    disconnect(&m_card, nullptr, this, nullptr);
    for (Section s : {Section::Patient, Section::Referral, Section::Procedure})
        disconnect(&m_card.dataset(s), nullptr, this, nullptr);
    hide();
    // Only direct child widgets are deleted here; their own children go with them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The rules are deleted by hand and the pointer is cleared, so updateMoveButtons and
    // updateYearlyAmount, which check it, do nothing if they are still called.
    delete m_rules;
    m_rules = nullptr;
}

DbEdit* TFoKarta::edit(QWidget* parent, const char* name, Dataset& d, const char* field, bool date)
{
    // Date fields get the date edit; both kinds are bound to the field by its name.
    DbEdit* e = date ? new DateEdit(parent) : new DbEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setField(&d, QString::fromLatin1(field));
    // A value wider than its edit (or padded by the mask) shows its beginning.
    connect(e, &QLineEdit::textChanged, e, [e] {
        if (!e->hasFocus())
            e->setCursorPosition(0);
    });
    return e;
}

DbMemo* TFoKarta::memo(QWidget* parent, const char* name, Dataset& d, const char* field)
{
    auto* m = new DbMemo(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setField(&d, QString::fromLatin1(field));
    // Tab leaves the memo instead of typing a tab character; eventFilter also turns Enter into
    // that Tab.
    m->setTabChangesFocus(true);
    // Listing the memo lets eventFilter recognise it as one of the card's own texts for Insert,
    // F4, F7 and Enter.
    m_memos << m;
    return m;
}

QLabel* TFoKarta::label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    // Labels made only for layout pass no name and stay unnamed, so a lookup by name cannot reach
    // them.
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    if (caption.isEmpty()) // a name shown beside a code takes the room that is left
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

void TFoKarta::build()
{
    Dataset& p = m_card.pacienti();
    Dataset& z = m_card.zadanky();
    Dataset& v = m_card.vykony();

    m_gbHledat = new QGroupBox(QStringLiteral("Hledat"), this);
    m_gbHledat->setObjectName(QStringLiteral("GBHledat"));
    m_rbJmeno = new QRadioButton(QStringLiteral("Příjmení"), m_gbHledat);
    m_rbJmeno->setObjectName(QStringLiteral("RBJmeno"));
    m_rbJmeno->setChecked(true);
    m_rbRc = new QRadioButton(QStringLiteral("RČ"), m_gbHledat);
    m_rbRc->setObjectName(QStringLiteral("RBRc"));
    m_edHledat = new QLineEdit(m_gbHledat);
    m_edHledat->setObjectName(QStringLiteral("EdHledat"));
    // The search controls are moved into a body widget. The map from group to body lets
    // eventFilter and applyLayout size the body whenever the group changes size.
    auto* searchBody = new QWidget(m_gbHledat);
    auto* sg = grid(searchBody);
    m_rbJmeno->setParent(searchBody);
    m_rbRc->setParent(searchBody);
    m_edHledat->setParent(searchBody);
    sg->addWidget(m_rbJmeno, 0, 0);
    sg->addWidget(m_rbRc, 0, 1);
    sg->addWidget(m_edHledat, 1, 0, 1, 2);
    m_bodies.insert(m_gbHledat, searchBody);

    m_grPacienti = new DbGrid(this);
    m_grPacienti->setObjectName(QStringLiteral("GrPacienti"));
    // The patient grid is bound to one column here and rebound to another one when the search
    // order changes.
    m_grPacienti->setDataset(&p, {QStringLiteral("VCeleJmeno")});
    m_grPacienti->horizontalHeader()->hide();
    m_grZadanky = new DbGrid(this);
    m_grZadanky->setObjectName(QStringLiteral("GrZadanky"));
    m_grZadanky->setDataset(&z, {QStringLiteral("DatumZad")});
    // Referral rows are drawn by their own delegate.
    m_grZadanky->setItemDelegate(new ReferralGridDelegate(m_grZadanky));
    m_grVykony = new DbGrid(this);
    m_grVykony->setObjectName(QStringLiteral("GrVykony"));
    m_grVykony->setDataset(&v, {QStringLiteral("Poradi"), QStringLiteral("Datum"), QStringLiteral("Vykon"),
                                QStringLiteral("Pocet")});
    for (DbGrid* g : {m_grPacienti, m_grZadanky, m_grVykony}) {
        // Only the procedure grid leaves its last column at its set width, because applyLayout
        // sizes each of its four columns to a sample.
        g->horizontalHeader()->setStretchLastSection(g != m_grVykony);
        g->verticalHeader()->hide();
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    m_gbPacient = new QGroupBox(QStringLiteral("Pacient"), this);
    m_gbPacient->setObjectName(QStringLiteral("GBPacient"));
    m_bodies.insert(m_gbPacient, buildPatientGroup());
    m_gbZadanka = new QGroupBox(QStringLiteral("Poukaz na vyšetření/ošetření FT"), this);
    m_gbZadanka->setObjectName(QStringLiteral("GBZadanka"));
    m_bodies.insert(m_gbZadanka, buildReferralGroup());
    m_gbVykony = new QGroupBox(QStringLiteral("Výkon"), this);
    m_gbVykony->setObjectName(QStringLiteral("GBVykony"));
    m_bodies.insert(m_gbVykony, buildProcedureGroup());
    for (QGroupBox* g : {m_gbHledat, m_gbPacient, m_gbZadanka, m_gbVykony}) {
        g->setAutoFillBackground(true);
        // The filter on each group lets eventFilter resize the group's body when the group is
        // resized, for example by setGroupHeights in Zoom.
        g->installEventFilter(this);
        g->setToolTip(QStringLiteral("OPRAVA (přepis) údajů je umožněna až po přechodu do editačního režimu !"));
    }
    // The search group needs no edit mode, so it drops the hint the other groups share.
    m_gbHledat->setToolTip(QString());

    m_nav = new DbNavigator(this);
    m_nav->setObjectName(QStringLiteral("NavKarta"));
    const std::pair<DbNavigator::Button, const char*> hints[] = {
        {DbNavigator::First, "První věta"},      {DbNavigator::Prior, "Předchozí věta"},
        {DbNavigator::Next, "Následující věta"}, {DbNavigator::Last, "Poslední věta"},
        {DbNavigator::Insert, "Přidat větu"},    {DbNavigator::Delete, "Smazat větu"},
        {DbNavigator::Edit, "Opravit údaje"},    {DbNavigator::Post, "Potvrdit změny"},
        {DbNavigator::Cancel, "Zrušit změny"},   {DbNavigator::Refresh, "Refresh na síti"}};
    for (const auto& [button, hint] : hints) {
        m_nav->setHint(button, QString::fromUtf8(hint));
        // Navigator buttons take no focus, so a record being edited keeps it.
        if (QAbstractButton* b = m_nav->button(button))
            b->setFocusPolicy(Qt::NoFocus);
    }
    // Deleting a record first asks a question through the shared prompts, captioned with the
    // card's name.
    m_nav->setDeleteQuestion([](QWidget* parent, const QString& question) {
        return Prompts::instance().question(parent, QStringLiteral("Karta pacienta"), question);
    });
    m_lbProSoubor = label(this, "LbProSoubor", QStringLiteral("(Pacienti)"));
    m_panelColor = new QWidget(this);
    m_panelColor->setObjectName(QStringLiteral("PanelColor"));
    m_panelColor->setAutoFillBackground(true);
    QPalette colour = m_panelColor->palette();
    // The staff member's colour is shown as a panel in Klasik; in Zoom the whole window takes it
    // and the panel is hidden.
    colour.setColor(QPalette::Window, m_options.colour);
    m_panelColor->setPalette(colour);

    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // Like the navigator buttons, these take no focus, so a click leaves a record being edited
        // where it is.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_bbSkener = button("BbSkener", QStringLiteral("Skener"), QStringLiteral("Skenované dokumenty"));
    connect(m_bbSkener, &QPushButton::clicked, this, &TFoKarta::openScanner);
    m_bbPrehled = button("BbPrehled", QStringLiteral("Přehled"), QStringLiteral("Tisk přehledu za  Žádanku"));
    m_bbTisk = button("BbTisk", QStringLiteral("Žádanka"), QStringLiteral("Tisk Žádanky pro  ZP"));
    connect(m_bbTisk, &QPushButton::clicked, this, &TFoKarta::printReferral);
    connect(m_bbPrehled, &QPushButton::clicked, this, &TFoKarta::printOverview);

    m_lbVek = label(this, "LbVek", QStringLiteral("Věk"));
    m_lbVek->setToolTip(QStringLiteral("Aktuální"));
    // The layout hint and the yearly amount field start hidden. applyLayout shows the hint, and
    // updateYearlyAmount shows the amount field, which it finds by its name.
    m_lbTypForm = label(this, "LbTypForm", QString());
    m_lbTypForm->hide();
    auto* kcMax = new QLineEdit(this);
    kcMax->setObjectName(QStringLiteral("EdKcMax"));
    kcMax->setReadOnly(true);
    kcMax->hide();

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
}

QWidget* TFoKarta::buildPatientGroup()
{
    Dataset& p = m_card.pacienti();
    auto* body = new QWidget(m_gbPacient);
    DbEdit* titul = edit(body, "EdTitul", p, "Titul");
    DbEdit* prijmeni = edit(body, "EdPrijmeni", p, "Prijmeni");
    DbEdit* jmeno = edit(body, "EdJmeno", p, "Jmeno");
    DbEdit* ulice = edit(body, "EdUlice", p, "Ulice");
    // The postal code holds at most six characters; its picker also fills in the town through
    // deliverPick.
    m_edPSC = edit(body, "EdPSC", p, "PSC");
    m_edPSC->setMaxLength(6);
    DbEdit* misto = edit(body, "EdMisto", p, "Misto");
    DbEdit* telefon = edit(body, "EdTelefon", p, "Telefon");
    DbEdit* mail = edit(body, "EdMail", p, "Mail");
    DbEdit* rc = edit(body, "EdRC", p, "RC");
    // Shows the computed field VErrRC beside the birth number, without a frame, in red and outside
    // the Tab order.
    DbEdit* err = edit(body, "DBErrRC", p, "VErrRC");
    err->setFrame(false);
    err->setFocusPolicy(Qt::NoFocus);
    err->setToolTip(QStringLiteral("RČ # Narozen ?"));
    err->setStyleSheet(QStringLiteral("color: red; font-weight: bold; background: transparent;"));
    DbEdit* kodZP = edit(body, "EdKodZP", p, "KodZP");
    QLabel* zkrZP = label(body, "LbZkrZP", QString());
    DbEdit* datNar = edit(body, "EdDatNar", p, "DatNar", true);
    auto* typPoj = new DbLookupCombo(body);
    typPoj->setObjectName(QStringLiteral("EdTypPoj"));
    typPoj->setField(&p, QStringLiteral("TypPoj"));
    typPoj->setMaxVisibleItems(9);
    // The insurance type list is bound only when the shared data module works on the card's own
    // database; otherwise the combo stays without a list.
    if (TDmVelmora* dm = TDmVelmora::instance(); dm && &dm->spojeni() == &m_card.database()) {
        if (!dm->QTypPoj.isActive())
            dm->QTypPoj.open();
        typPoj->setList(&dm->QTypPoj, QStringLiteral("KodTP"), {QStringLiteral("KodTP"), QStringLiteral("NazevTP")});
    }
    DbMemo* poznamka = memo(body, "MemPoznamka", p, "Poznamka");
    m_bbPacient = new QPushButton(QStringLiteral("Uložit"), body);
    m_bbPacient->setObjectName(QStringLiteral("BbPacient"));
    m_bbPacient->setToolTip(QStringLiteral("Uložit pacienta"));

    // One row of controls after another: the rows do not share columns, so a large font in one row
    // does not push the others out of the group.
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    QList<QLabel*> leading;
    auto row = [&](std::initializer_list<std::pair<QWidget*, int>> items) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        for (const auto& [w, stretch] : items)
            line->addWidget(w, stretch);
        rows->addLayout(line);
        return line;
    };
    // Each row's first label is collected, so applyFonts can give all of them the width of the
    // widest one and the first controls line up.
    auto lead = [&](const char* name, const QString& caption) {
        QLabel* l = label(body, name, caption);
        leading << l;
        return l;
    };
    row({{lead("LbTitul", QStringLiteral("Titul")), 0}, {titul, 0}, {label(body, "LbPrijmeni", QStringLiteral("Příjmení")), 0},
         {prijmeni, 3}, {label(body, "LbJmeno", QStringLiteral("Jméno")), 0}, {jmeno, 2}});
    row({{lead("LbUlice", QStringLiteral("Ulice")), 0}, {ulice, 3}, {label(body, "LbPSC", QStringLiteral("PSČ")), 0},
         {m_edPSC, 0}, {label(body, "LbMisto", QStringLiteral("Místo")), 0}, {misto, 2}});
    row({{lead("LbTelefon", QStringLiteral("Telefon")), 0}, {telefon, 2}, {label(body, "LbMail", QStringLiteral("E-mail")), 0},
         {mail, 3}});
    row({{lead("LbRC", QStringLiteral("RČ")), 0}, {rc, 0}, {err, 0}, {label(body, "LbKodZP", QStringLiteral("Kód ZP")), 0},
         {kodZP, 0}, {zkrZP, 1}});
    row({{lead("LbTypPoj", QStringLiteral("Typ pojištění")), 0}, {typPoj, 1},
         {label(body, "LbDatNar", QStringLiteral("Narozen(a)")), 0}, {datNar, 0}, {m_bbPacient, 0}});
    QHBoxLayout* note = row({{lead("LbPoznamka", QStringLiteral("Pozn.")), 0}, {poznamka, 1}});
    // Row index 5 is the note row, the sixth one; it alone takes spare height, and its label stays
    // at its top.
    note->setAlignment(leading.last(), Qt::AlignTop);
    rows->setStretch(5, 1);
    m_leadLabels = leading;

    // The insurer abbreviation follows the code as it changes.
    nameBeside(kodZP, zkrZP, [this](const QString& code) { return m_card.insurerAbbreviation(code); });
    // Each picker gets the list to open and a screen position, which it passes unchanged in its
    // request.
    picker(m_edPSC, QStringLiteral("TFoPSC"), QPoint(253, 156));
    picker(kodZP, QStringLiteral("TFoZdrPojP"), QPoint(296, 156));
    return body;
}

QWidget* TFoKarta::buildReferralGroup()
{
    Dataset& z = m_card.zadanky();
    auto* body = new QWidget(m_gbZadanka);
    auto* g = grid(body);

    auto* left = new QWidget(body);
    auto* lg = grid(left);
    DbEdit* datum = edit(left, "EdDatumZad", z, "DatumZad", true);
    auto* tisk = new DbCheckBox(QStringLiteral("Vytištěna"), left);
    tisk->setObjectName(QStringLiteral("ChBTiskZad"));
    tisk->setField(&z, QStringLiteral("UzavTisk"));
    tisk->setToolTip(QStringLiteral("Potvrzení vytištění žádanky"));
    DbEdit* lekar = edit(left, "EdLekar", z, "LekarICZ");
    QLabel* pol = label(left, "LbPOL", QString());
    DbEdit* garant = edit(left, "EdGarant", z, "GarantICZ");
    QLabel* pgl = label(left, "LbPGL", QString());
    DbEdit* zadZP = edit(left, "EdZadZP", z, "KodZP");
    QLabel* zzp = label(left, "LbZZP", QString());
    DbEdit* zadPrac = edit(left, "EdZadPrac", z, "KodPrac");
    QLabel* zadPR = label(left, "LbZadPR", QString());
    lg->addWidget(label(left, "LbDatumZad", QStringLiteral("Vystavena ")), 0, 0);
    lg->addWidget(datum, 0, 1);
    lg->addWidget(tisk, 0, 2);
    // Each row holds a caption, a code edit and the name looked up from that code beside it.
    const std::tuple<const char*, const char*, DbEdit*, QLabel*> rows[] = {
        {"LbLekar", "Lékař ošet.", lekar, pol},
        {"LbGarant", "Garant", garant, pgl},
        {"LbZadZP", "Zdravotní pojišťovna", zadZP, zzp},
        {"LbZadPrac", "Přijímací pracovník", zadPrac, zadPR}};
    int r = 1;
    for (const auto& [name, caption, e, shown] : rows) {
        lg->addWidget(label(left, name, QString::fromUtf8(caption)), r, 0);
        lg->addWidget(e, r, 1);
        lg->addWidget(shown, r, 2);
        ++r;
    }
    // The name column takes the spare width and the empty last row takes the spare height, so the
    // rows stay at the top.
    lg->setColumnStretch(2, 1);
    lg->setRowStretch(r, 1);

    auto* diagnozy = new QGroupBox(QStringLiteral("Diagnóza"), body);
    diagnozy->setObjectName(QStringLiteral("GBDiagnozy"));
    auto* dg = grid(diagnozy);
    dg->setContentsMargins(4, 2, 4, 2);
    const std::tuple<const char*, const char*, const char*, const char*, int> diagnoses[] = {
        {"Z.", "EdDiagZ", "DiagZakl", "LbPDiagZ", 23},
        {"1.", "EdDiag1", "Diag1", "LbPDiag1", 25},
        {"2.", "EdDiag2", "Diag2", "LbPDiag2", 25},
        {"3.", "EdDiag3", "Diag3", "LbPDiag3", 25}};
    r = 0;
    // The width is how many characters of the diagnosis name are kept: 23 for the main one, 25 for
    // the others.
    for (const auto& [caption, name, field, shown, width] : diagnoses) {
        DbEdit* e = edit(diagnozy, name, z, field);
        QLabel* l = label(diagnozy, shown, QString());
        dg->addWidget(label(diagnozy, nullptr, QString::fromLatin1(caption)), r, 0);
        dg->addWidget(e, r, 1);
        dg->addWidget(l, r, 2);
        const int cut = width;
        nameBeside(e, l, [this, l, cut](const QString& code) {
            const QString name = m_card.diagnosisName(code);
            // A name starting with "*" is shown in red. Each call sets or clears the style, so a
            // later code loses the red again.
            l->setStyleSheet(name.startsWith(QLatin1Char('*')) ? QStringLiteral("color: red;") : QString());
            return name.left(cut);
        });
        picker(e, QStringLiteral("TFoDiagnozy"), QPoint(509, 153));
        ++r;
    }
    dg->setColumnStretch(2, 1);
    dg->setRowStretch(r, 1);

    auto* prubeh = new QGroupBox(QStringLiteral("Průběh"), body);
    prubeh->setObjectName(QStringLiteral("GBPrubeh"));
    prubeh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* pg = grid(prubeh);
    pg->setContentsMargins(4, 2, 4, 2);
    // The next visit is a date edit whose key presses also go through eventFilter, where some
    // typed characters are replaced.
    DbEdit* pokr = edit(prubeh, "EdPokr", z, "PristiReh", true);
    pokr->setToolTip(QStringLiteral("Příští návštěva"));
    pokr->installEventFilter(this);
    m_picker = new QToolButton(prubeh);
    m_picker->setObjectName(QStringLiteral("DateTimePicker1"));
    m_picker->setText(QStringLiteral("▾"));
    m_picker->setToolTip(QStringLiteral("Kalendář"));
    connect(m_picker, &QToolButton::clicked, this, &TFoKarta::showCalendar);
    m_calendar = new QCalendarWidget(this);
    // The calendar is a popup: showCalendar shows it under the picker button, and chooseNextVisit
    // hides it.
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->hide();
    connect(m_calendar, &QCalendarWidget::clicked, this, &TFoKarta::chooseNextVisit);
    auto* uzavrena = new DbCheckBox(QString(), prubeh);
    uzavrena->setObjectName(QStringLiteral("ChBUzavrena"));
    uzavrena->setField(&z, QStringLiteral("Uzavrena"));
    // The closed mark is only shown here: it takes no mouse clicks and no focus.
    uzavrena->setAttribute(Qt::WA_TransparentForMouseEvents);
    uzavrena->setFocusPolicy(Qt::NoFocus);
    // A row with no edit name is the next-visit row, which places the existing edit and the
    // calendar button instead of a new edit.
    const std::tuple<const char*, const char*, const char*> course[] = {
        {"Začátek", "EdZacatek", "ZacatekReh"}, {"Pokr.", nullptr, nullptr}, {"Kontrola OL", "EdKontrDL", "KontrolaDL"},
        {"Ukončení", "EdKonReh", "KonecReh"},   {"Uzavření", "EdUzavReh", "UzavDne"}};
    r = 0;
    for (const auto& [caption, name, field] : course) {
        pg->addWidget(label(prubeh, nullptr, QString::fromUtf8(caption)), r, 0);
        if (name) {
            pg->addWidget(edit(prubeh, name, z, field, true), r, 1);
        } else {
            pg->addWidget(pokr, r, 1);
            pg->addWidget(m_picker, r, 2);
        }
        ++r;
    }
    // The closed tick sits beside the "Uzavření" row, the fifth one.
    pg->addWidget(uzavrena, 4, 2);
    pg->setRowStretch(r, 1);

    m_bbZadanka = new QPushButton(QStringLiteral("Uložit"), body);
    m_bbZadanka->setObjectName(QStringLiteral("BbZadanka"));
    m_bbZadanka->setToolTip(QStringLiteral("Uložit žádanku"));
    auto memoBox = [&](const char* labelName, const char* caption, const char* name, const char* field) {
        auto* box = new QWidget(body);
        auto* bg = grid(box);
        bg->addWidget(label(box, labelName, QString::fromUtf8(caption)), 0, 0);
        bg->addWidget(memo(box, name, z, field), 1, 0);
        // Only the physiotherapist's comment box carries the referral's save button.
        if (std::string_view(field) == "KomentRP")
            bg->addWidget(m_bbZadanka, 1, 1, Qt::AlignBottom);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // the codes above set the widths
        return box;
    };
    g->addWidget(left, 0, 0, 1, 2);
    g->addWidget(diagnozy, 0, 2, 1, 2);
    g->addWidget(prubeh, 0, 4, 1, 2);
    g->addWidget(memoBox("LbPopisDL", "Stav vyžadující FT", "MemPopisDL", "PopisDL"), 1, 0, 1, 2);
    g->addWidget(memoBox("LbDoporDL", "Požadavek OL", "MemDoporDL", "DoporDL"), 1, 2, 1, 2);
    g->addWidget(memoBox("LbKomentRP", "Komentář fyzioterapeuta", "MemKomentRP", "KomentRP"), 1, 4, 1, 2);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(2, 2);
    g->setRowStretch(1, 1);

    // Doctor names are cut to 25 characters, the length applyFonts sizes the name labels for.
    auto doctor = [this](const QString& icz) { return m_card.doctorName(icz).left(25); };
    nameBeside(lekar, pol, doctor);
    nameBeside(garant, pgl, doctor);
    nameBeside(zadZP, zzp, [this](const QString& code) {
        const int number = code.trimmed().toInt();
        // The overview button's caption follows the referral's insurer code. A code of 900 or
        // more, such as 911, shows "Vyúčtování"; anything else, including an empty code, shows
        // "Přehled". printOverview uses the same threshold.
        m_bbPrehled->setText(!code.trimmed().isEmpty() && number >= 900 ? QStringLiteral("Vyúčtování")
                                                                         : QStringLiteral("Přehled"));
        return m_card.insurerAbbreviation(code);
    });
    nameBeside(zadPrac, zadPR, [this](const QString& code) { return m_card.staffName(code).left(25).trimmed(); });
    picker(lekar, QStringLiteral("TFoLekari"), QPoint(275, 118));
    picker(garant, QStringLiteral("TFoLekari"), QPoint(275, 118));
    picker(zadZP, QStringLiteral("TFoZdrPojP"), QPoint(296, 156));
    picker(zadPrac, QStringLiteral("TFoPracov"), QPoint(271, 263));
    return body;
}

QWidget* TFoKarta::buildProcedureGroup()
{
    Dataset& v = m_card.vykony();
    auto* body = new QWidget(m_gbVykony);
    auto* g = grid(body);
    DbEdit* datum = edit(body, "EdVykDatum", v, "Datum", true);
    DbEdit* prac = edit(body, "EdVykPrac", v, "RHPrac");
    QLabel* vykPR = label(body, "LbVykPR", QStringLiteral("Rehabilitační pracovník"));
    // The label holds its caption while no worker is shown, and it may be narrowed freely.
    vykPR->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    DbEdit* vykon = edit(body, "EdVykVykon", v, "Vykon");
    auto* davka = new DbCheckBox(QStringLiteral("Dávka"), body);
    davka->setObjectName(QStringLiteral("ChBoxDavka"));
    davka->setField(&v, QStringLiteral("VDavka"));
    // The batch flag is only shown: it takes no mouse clicks and no focus.
    davka->setAttribute(Qt::WA_TransparentForMouseEvents);
    davka->setFocusPolicy(Qt::NoFocus);
    DbEdit* pocet = edit(body, "EdVykPocet", v, "Pocet");
    m_bbDoOpr = new QPushButton(QStringLiteral("O"), body);
    m_bbDoOpr->setObjectName(QStringLiteral("BbDoOpr"));
    m_bbDoOpr->setToolTip(QStringLiteral("Přeřazení do opravné dávky"));
    m_bbDoBez = new QPushButton(QStringLiteral("B"), body);
    m_bbDoBez->setObjectName(QStringLiteral("BbDoBez"));
    m_bbDoBez->setToolTip(QStringLiteral("Přeřazení do běžné dávky"));
    for (QPushButton* b : {m_bbDoOpr, m_bbDoBez})
        b->setMaximumWidth(40);
    // Read-only description of the procedure code, filled from the code edit; it takes no focus.
    auto* popis = new QPlainTextEdit(body);
    popis->setObjectName(QStringLiteral("MemVykPopis"));
    popis->setReadOnly(true);
    popis->setFocusPolicy(Qt::NoFocus);
    popis->setStyleSheet(QStringLiteral("background-color: rgb(224, 224, 224);"));
    DbMemo* koment = memo(body, "MemVykKoment", v, "Koment");
    auto* komentV = new QPushButton(QStringLiteral("Tisk"), body);
    komentV->setObjectName(QStringLiteral("BbKomentV"));
    komentV->setToolTip(QStringLiteral("Tisk komentáře - Zpráva pro lékaře"));
    connect(komentV, &QPushButton::clicked, this, &TFoKarta::printComment);
    DbEdit* poznamka = edit(body, "EdVykPoznamka", v, "Poznamka");
    auto* id = edit(body, "EdIDVykonu", v, "IDVykonu");
    // Hidden but bound, so the procedure id is still there as a named child of the card.
    id->hide();
    m_bbVykon = new QPushButton(QStringLiteral("Uložit"), body);
    m_bbVykon->setObjectName(QStringLiteral("BbVykon"));
    m_bbVykon->setToolTip(QStringLiteral("Uložit výkon"));

    g->addWidget(label(body, "LbVykDatum", QStringLiteral("Datum")), 0, 0);
    g->addWidget(datum, 0, 1);
    g->addWidget(label(body, "LbVykPrac", QStringLiteral("Pracovník")), 0, 2);
    g->addWidget(prac, 0, 3);
    g->addWidget(vykPR, 0, 4, 1, 5);
    g->addWidget(label(body, "LbVykVykon", QStringLiteral("Výkon")), 1, 0);
    g->addWidget(vykon, 1, 1);
    g->addWidget(label(body, "LbVykPocet", QStringLiteral("Počet")), 1, 2);
    g->addWidget(pocet, 1, 3);
    g->addWidget(davka, 1, 4);
    g->addWidget(m_bbDoOpr, 1, 5);
    g->addWidget(m_bbDoBez, 1, 6);
    g->addWidget(label(body, "LbVykPoznamka", QStringLiteral("Pozn.")), 1, 7);
    g->addWidget(poznamka, 1, 8);
    g->addWidget(popis, 2, 0, 1, 9);
    g->addWidget(label(body, "LbVykKoment", QStringLiteral("Komentář")), 3, 0, Qt::AlignTop);
    g->addWidget(koment, 3, 1, 1, 7);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(komentV);
    buttons->addWidget(m_bbVykon);
    g->addLayout(buttons, 3, 8, Qt::AlignTop | Qt::AlignRight);
    g->setColumnStretch(8, 1);

    // With no code the label shows its caption again; a code with no known worker leaves it empty.
    nameBeside(prac, vykPR, [this](const QString& code) {
        const QString name = m_card.staffName(code).left(25).trimmed();
        return name.isEmpty() && code.trimmed().isEmpty() ? QStringLiteral("Rehabilitační pracovník") : name;
    });
    connect(vykon, &QLineEdit::textChanged, this,
            [this, popis](const QString& code) { popis->setPlainText(m_card.procedureDescription(code.trimmed())); });
    picker(prac, QStringLiteral("TFoPracov"), QPoint(271, 263));
    picker(vykon, QStringLiteral("TFoVykU"), QPoint(277, 216));
    return body;
}

void TFoKarta::nameBeside(DbEdit* e, QLabel* target, std::function<QString(const QString&)> name)
{
    // The hint repeats the name where a narrow layout cuts it off.
    connect(e, &QLineEdit::textChanged, this, [target, name](const QString& code) {
        const QString text = name(code.trimmed());
        target->setText(text);
        target->setToolTip(text);
    });
}

void TFoKarta::picker(DbEdit* e, const QString& list, QPoint position)
{
    // The link calls this with the edit's present text. The request names the list, that text and
    // the position, and the opener does the rest.
    new PickerLink(e, [this, list, position](const QString& present) {
        PickerRequest request{list, present, position, {}, {}, 0};
        if (list == QLatin1String("TFoVykU")) {
            // The procedures offered follow the referral's insurer: public ones, private ones or all.
            const int insurer = text(m_card.zadanky(), "KodZP").toInt();
            request.insurer = insurer;
            if (insurer >= 900) {
                request.sql = QStringLiteral("select * from VykUziv where Odbornost='999' order by Vykon");
                request.caption = QStringLiteral("Výkony užívané privátně");
            } else if (insurer > 0) {
                request.sql = QStringLiteral("select * from VykUziv where Odbornost<>'999' order by Vykon");
                request.caption = QStringLiteral("Výkony užívané pro ZP");
            }
        }
        // Nothing is shown when no opener is set.
        if (m_opener)
            m_opener(request);
    });
}

void TFoKarta::bindBehaviour()
{
    Dataset& p = m_card.pacienti();
    Dataset& z = m_card.zadanky();
    Dataset& v = m_card.vykony();

    // Enter as Tab, F1, F3; the keys with modifiers and those of single controls come through eventFilter.
    m_keys = new FormKeys(this);
    m_keys->setHelp([this] { TFoNapoveda::showHelp(m_options.programDir); });
    m_keys->setKey(Qt::Key_F3, [this] { m_edHledat->setFocus(); });
    // The app-wide filter sees key presses of every widget; eventFilter lets those of other
    // windows pass.
    qApp->installEventFilter(this);
    // Installed after the pickers' links, so it sees an activation before they hand the value over.
    installEventFilter(this);
    // focusChanged handles leaving and entering controls for the whole card.
    connect(qApp, &QApplication::focusChanged, this, &TFoKarta::focusChanged);

    connect(&m_card, &CardData::messageChanged, this, [this](const QString& message, bool error) {
        // Any new message drops the remembered error control. An error is shown; any other message
        // clears the status line.
        m_errorControl.clear();
        if (error)
            m_status->showError(message);
        else
            m_status->clearMessage();
    });
    connect(&m_card, &CardData::focusRequested, this, [this](const QString& control) {
        // While an error is showing, the control it points at is remembered, so leaving that
        // control later clears the message.
        if (m_status->hasError())
            m_errorControl = control;
        focusControl(control);
    });
    // A message goes with its cause: after a save and on another patient (before the rules speak, so
    // that what they say after a save stays). A corrected field clears it when it is left.
    for (Dataset* d : {&p, &z, &v})
        connect(d, &Dataset::posted, &m_card, &CardData::resetMessage);
    connect(&p, &Dataset::scrolled, &m_card, &CardData::resetMessage);

    // The procedure, referral and batch rules; the card's own saves go through them.
    m_rules = new CardRules(m_card, this);
    // The navigator's Post saves through save(), so the rules check procedures and referrals just
    // as they do for the save buttons.
    m_nav->setAction(DbNavigator::Post, [this] { save(m_active); });
    connect(m_rules, &CardRules::saved, this, [this] {
        updateMoveButtons();
        updateAge();
    });
    connect(m_bbDoOpr, &QPushButton::clicked, this, [this] { m_rules->moveToBatch(BatchMoves::Kind::Corrective); });
    connect(m_bbDoBez, &QPushButton::clicked, this, [this] { m_rules->moveToBatch(BatchMoves::Kind::Regular); });
    connect(&v, &Dataset::scrolled, this, &TFoKarta::updateMoveButtons);
    connect(&v, &Dataset::stateChanged, this, &TFoKarta::updateMoveButtons);
    connect(&p, &Dataset::scrolled, this, &TFoKarta::updateYearlyAmount);
    connect(&p, &Dataset::posted, this, &TFoKarta::updateYearlyAmount);
    connect(&v, &Dataset::posted, this, &TFoKarta::updateYearlyAmount);

    // Search
    auto reorder = [this](CardData::PatientOrder order) {
        m_edHledat->clear();
        m_card.setPatientOrder(order);
        m_grPacienti->setDataset(&m_card.pacienti(), {order == CardData::PatientOrder::BirthNumber
                                                          ? QStringLiteral("RC")
                                                          : QStringLiteral("VCeleJmeno")});
        m_grPacienti->horizontalHeader()->hide();
        // In Zoom the single patient column is set to 246 pixels again.
        if (m_typKarty == QLatin1String("2"))
            m_grPacienti->setColumnWidth(0, 246);
    };
    connect(m_rbJmeno, &QRadioButton::toggled, this, [reorder](bool on) {
        if (on)
            reorder(CardData::PatientOrder::Name);
    });
    connect(m_rbRc, &QRadioButton::toggled, this, [reorder](bool on) {
        if (on)
            reorder(CardData::PatientOrder::BirthNumber);
    });
    // Every keystroke runs the search.
    connect(m_edHledat, &QLineEdit::textChanged, this, [this](const QString& typed) { m_card.search(typed); });
    m_edHledat->installEventFilter(this);

    // Save buttons and print buttons
    for (Dataset* d : {&p, &z, &v}) {
        // Save buttons follow editing, and starting an edit or an insert turns the print buttons
        // off.
        connect(d, &Dataset::stateChanged, this, [this](Dataset::State state) {
            updateSaveButtons();
            if (state == Dataset::State::Edit || state == Dataset::State::Insert)
                setPrintEnabled(false);
        });
        // Cancelling turns printing back on and clears the message.
        connect(d, &Dataset::cancelled, this, [this] {
            setPrintEnabled(true);
            m_card.resetMessage();
        });
    }
    // After a patient or a procedure is saved printing stays off; after a referral is saved it
    // comes back on.
    connect(&p, &Dataset::posted, this, [this] { setPrintEnabled(false); });
    connect(&v, &Dataset::posted, this, [this] {
        setPrintEnabled(false);
        updateAge();
    });
    connect(&z, &Dataset::posted, this, [this] { setPrintEnabled(true); });
    connect(m_bbPacient, &QPushButton::clicked, this, [this] { save(Section::Patient); });
    connect(m_bbZadanka, &QPushButton::clicked, this, [this] { save(Section::Referral); });
    connect(m_bbVykon, &QPushButton::clicked, this, [this] { save(Section::Procedure); });
    // Sets the save buttons once, before any state signal has come.
    updateSaveButtons();

    // A new patient starts in the title; in the zoomed card his group opens up.
    connect(&p, &Dataset::inserted, this, [this] {
        if (m_typKarty == QLatin1String("2"))
            setGroupHeights(354, 138);
        focusControl(QStringLiteral("EdTitul"));
    });
    connect(&p, &Dataset::edited, this, [this] {
        if (m_typKarty == QLatin1String("2"))
            setGroupHeights(354, 138);
    });
    // Each new record starts in its first field: the referral in its date, the procedure in its date
    // (selected, so that the preset day is typed over).
    connect(&v, &Dataset::inserted, this, [this] { focusControl(QStringLiteral("EdVykDatum")); });
    // In Zoom a new or edited referral grows the referral group to 375 pixels.
    for (Dataset* d : {&z}) {
        connect(d, &Dataset::inserted, this, [this] {
            if (m_typKarty == QLatin1String("2"))
                setGroupHeights(150, 375);
            focusControl(QStringLiteral("EdDatumZad"));
        });
        connect(d, &Dataset::edited, this, [this] {
            if (m_typKarty == QLatin1String("2"))
                setGroupHeights(150, 375);
        });
    }

    // Age
    connect(&p, &Dataset::scrolled, this, &TFoKarta::updateAge);
    connect(&p, &Dataset::fieldChanged, this, [this](Field* f) {
        if (f->name() == QLatin1String("DatNar"))
            updateAge();
    });
    connect(&v, &Dataset::scrolled, this, &TFoKarta::updateAge);
    connect(&v, &Dataset::removed, this, &TFoKarta::updateAge);
}

void TFoKarta::updateSaveButtons()
{
    // Each save button is on only while its section's dataset is editing.
    m_bbPacient->setEnabled(m_card.pacienti().isEditing());
    m_bbZadanka->setEnabled(m_card.zadanky().isEditing());
    m_bbVykon->setEnabled(m_card.vykony().isEditing());
}

void TFoKarta::setPrintEnabled(bool enabled)
{
    m_bbTisk->setEnabled(enabled);
    m_bbPrehled->setEnabled(enabled);
}

void TFoKarta::updateAge()
{
    const QDate born = dateOf(m_card.pacienti().value(QStringLiteral("DatNar")));
    QFont f = m_lbVek->font();
    // In the procedure section the age is counted to the procedure's date, in bold, underlined
    // blue; elsewhere it is counted to today, in plain black.
    if (m_active == Section::Procedure) {
        m_lbVek->setText(PatientRecord::ageOnDay(born, dateOf(m_card.vykony().value(QStringLiteral("Datum")))));
        m_lbVek->setStyleSheet(QStringLiteral("color: blue;"));
        f.setBold(true);
        f.setUnderline(true);
        m_lbVek->setToolTip(QStringLiteral("K výkonu"));
    } else {
        m_lbVek->setText(PatientRecord::ageToday(born));
        m_lbVek->setStyleSheet(QStringLiteral("color: black;"));
        f.setBold(false);
        f.setUnderline(false);
        m_lbVek->setToolTip(QStringLiteral("K dnešku"));
    }
    m_lbVek->setFont(f);
    // adjustSize fits the label to its new text and font.
    m_lbVek->adjustSize();
}

void TFoKarta::save(Section section)
{
    Dataset& d = m_card.dataset(section);
    // Whether this is an insert is read before posting, since posting ends the insert state.
    const bool inserting = d.state() == Dataset::State::Insert;
    if (!d.isEditing())
        return;
    // Procedures and referrals are saved through the rules, which may refuse; a patient is posted
    // directly.
    const bool written = section == Section::Procedure ? m_rules->saveProcedure()
                         : section == Section::Referral ? m_rules->saveReferral()
                                                        : bool(d.post());
    if (!written)
        return;
    switch (section) {
    case Section::Patient:
        // A new record leads into its first child: a new patient opens a new referral, and a new
        // referral a new procedure, each with focus in its date. A changed record returns focus to
        // its own section's first field.
        if (inserting && m_card.zadanky().insert()) {
            enterSection(Section::Referral);
            focusControl(QStringLiteral("EdDatumZad"));
        } else {
            focusControl(QStringLiteral("EdTitul"));
        }
        break;
    case Section::Referral:
        if (inserting && m_card.vykony().insert()) {
            enterSection(Section::Procedure);
            focusControl(QStringLiteral("EdVykDatum"));
        } else {
            focusControl(QStringLiteral("EdDatumZad"));
        }
        break;
    case Section::Procedure:
        focusControl(QStringLiteral("EdVykDatum"));
        break;
    }
}

void TFoKarta::focusControl(const QString& name)
{
    if (QWidget* w = findChild<QWidget*>(name)) {
        // The flag makes focusChanged ignore the focus change this causes, so the checks on the
        // control being left are not run.
        m_refocusing = true;
        w->setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
        // The section is set from the widget that was found, because focusChanged does not react
        // to this change.
        enterSection(sectionOf(w));
    }
}

TFoKarta::Section TFoKarta::sectionOf(QWidget* w, bool* inGroup) const
{
    if (inGroup)
        *inGroup = false;
    // Walks up from the widget towards the card. The grids and the search group give a section
    // without being in a group; a group box gives its section and sets inGroup. EdDatumZad, for
    // example, reaches m_gbZadanka and gives Referral with inGroup true. A widget in neither keeps
    // the current section.
    for (QWidget* x = w; x && x != this; x = x->parentWidget()) {
        if (x == m_gbHledat || x == m_grPacienti)
            return Section::Patient;
        if (x == m_grZadanky)
            return Section::Referral;
        if (x == m_grVykony)
            return Section::Procedure;
        if (inGroup)
            *inGroup = true;
        if (x == m_gbPacient)
            return Section::Patient;
        if (x == m_gbZadanka)
            return Section::Referral;
        if (x == m_gbVykony)
            return Section::Procedure;
        if (inGroup)
            *inGroup = false;
    }
    return m_active;
}

void TFoKarta::focusChanged(QWidget* old, QWidget* now)
{
    // Only focus within this card counts, and never the changes focusControl makes itself.
    if (!now || now->window() != this || m_refocusing)
        return;
    // The checks of the control being left; a refusal keeps the focus there.
    if (old && old->window() == this) {
        // The edit's text is committed to its field before the card checks that field.
        if (auto* e = qobject_cast<DbEdit*>(old))
            e->commit();
        // A refused field takes the focus back, and nothing more runs.
        if (!m_card.leaveField(old->objectName())) {
            focusControl(old->objectName());
            return;
        }
        // Leaving the control that the error points at clears the message.
        if (!m_errorControl.isEmpty() && old->objectName() == m_errorControl)
            m_card.resetMessage();
        if (old == m_edHledat)
            m_edHledat->clear();
    }
    if (now == m_edHledat)
        m_edHledat->clear();
    // A record being edited keeps the focus in its group until it is saved or cancelled.
    bool inGroup = false;
    const Section target = sectionOf(now, &inGroup);
    QGroupBox* groups[] = {m_gbPacient, m_gbZadanka, m_gbVykony};
    const char* first[] = {"EdPrijmeni", "EdDatumZad", "EdVykDatum"};
    // While a section is editing, focus may not pass from inside its group to outside it. Leaving
    // EdLekar for the patient grid during a referral edit, for example, returns focus to
    // EdDatumZad. Focus that comes from outside the group is not held back. The arrays are indexed
    // by int(s), in Section's order of Patient, Referral, Procedure.
    for (Section s : {Section::Patient, Section::Referral, Section::Procedure}) {
        if (!m_card.dataset(s).isEditing() || groups[int(s)]->isAncestorOf(now))
            continue;
        if (old && groups[int(s)]->isAncestorOf(old)) {
            focusControl(QString::fromLatin1(first[int(s)]));
            return;
        }
    }
    enterSection(target);
    zoomHeights(now);
    // The rules are told which field was entered.
    m_rules->enterField(now->objectName());
    // Entering the comment of a new procedure shows the F4 hint; leaving it clears the hint unless
    // an error is showing.
    if (auto* m = qobject_cast<DbMemo*>(now); m && m->objectName() == QLatin1String("MemVykKoment") &&
                                               m_card.vykony().state() == Dataset::State::Insert)
        m_status->showHint(QStringLiteral(" F4 - Převzít text z předtím vybraného výkonu."));
    else if (old && old->objectName() == QLatin1String("MemVykKoment") && !m_status->hasError())
        m_status->clearMessage();
}

void TFoKarta::zoomHeights(QWidget* now)
{
    // Only the Zoom layout, "2", changes group heights.
    if (m_typKarty != QLatin1String("2"))
        return;
    // Browsing and the procedure group give both groups their normal Zoom heights, 150 and 138.
    // The patient group grows to 354 and the referral group to 375, covering what lies below them.
    if (m_gbHledat->isAncestorOf(now) || now == m_grPacienti || m_grZadanky == now || now == m_grVykony ||
        m_gbVykony->isAncestorOf(now))
        setGroupHeights(150, 138);
    else if (m_gbPacient->isAncestorOf(now))
        setGroupHeights(354, 138);
    else if (m_gbZadanka->isAncestorOf(now))
        setGroupHeights(150, 375);
}

void TFoKarta::setGroupHeights(int patient, int referral)
{
    // Only the heights change; the widths stay as applyLayout set them.
    m_gbPacient->resize(m_gbPacient->width(), patient);
    m_gbZadanka->resize(m_gbZadanka->width(), referral);
    m_gbPacient->raise();
    m_gbZadanka->raise();
    // An enlarged patient group is raised again, so it lies over the referral group rather than
    // under it.
    if (patient > 150)
        m_gbPacient->raise();
}

void TFoKarta::enterSection(Section section)
{
    m_active = section;
    m_nav->setDataset(&m_card.dataset(section));
    static const char* const names[] = {"(Pacienti)", "(Žádanky)", "(Výkony)"};
    m_lbProSoubor->setText(QString::fromUtf8(names[int(section)]));
    const QColor face = QApplication::palette().color(QPalette::Button);
    QGroupBox* groups[] = {m_gbPacient, m_gbZadanka, m_gbVykony};
    DbGrid* grids[] = {m_grPacienti, m_grZadanky, m_grVykony};
    for (int i = 0; i < 3; ++i) {
        // The active group and its grid header take kActive and the others the button colour; the
        // search group goes with the patient section.
        const QColor c = i == int(section) ? kActive : face;
        QPalette pal = groups[i]->palette();
        pal.setColor(QPalette::Window, c);
        groups[i]->setPalette(pal);
        grids[i]->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: %1; }").arg(c.name()));
    }
    QPalette search = m_gbHledat->palette();
    search.setColor(QPalette::Window, section == Section::Patient ? kActive : face);
    m_gbHledat->setPalette(search);
    const bool editing = m_card.pacienti().isEditing() || m_card.zadanky().isEditing() || m_card.vykony().isEditing();
    // Printing is on only in the referral section, and only while no record is being edited
    // anywhere.
    setPrintEnabled(section == Section::Referral && !editing);
    updateMoveButtons();
    updateAge();
}

void TFoKarta::updateMoveButtons()
{
    // Without rules there is nothing to ask, for example once the destructor has deleted them.
    if (!m_rules)
        return;
    const BatchMoves::Buttons on = m_rules->moveButtons();
    m_bbDoOpr->setEnabled(on.corrective);
    m_bbDoBez->setEnabled(on.regular);
}

void TFoKarta::updateYearlyAmount()
{
    auto* kcMax = findChild<QLineEdit*>(QStringLiteral("EdKcMax"));
    const auto amount = m_rules ? m_rules->yearlyAmount() : std::nullopt;
    if (!kcMax)
        return;
    // The amount field shows only when the rules give an amount.
    kcMax->setVisible(amount.has_value());
    if (!amount)
        return;
    kcMax->setText(amount->text);
    // Green and yellow indicators map to those colours, and any other indicator to an orange red.
    const QColor colour = amount->colour == ReferralRules::IndicatorColour::Green    ? QColor(Qt::green)
                          : amount->colour == ReferralRules::IndicatorColour::Yellow ? QColor(Qt::yellow)
                                                                                     : QColor(0xFF, 0x45, 0x00);
    QPalette pal = kcMax->palette();
    pal.setColor(QPalette::Base, colour);
    kcMax->setPalette(pal);
}

void TFoKarta::applyFonts(bool zoom, double scale)
{
    // Zoom's pixel sizes, made smaller by `scale` where the screen is too narrow for them.
    auto px = [scale](int size) { return std::max(8, int(size * scale + 0.5)); };
    QFont base = QApplication::font();
    if (zoom)
        base.setPixelSize(px(23));
    else
        base.setPointSize(8);
    setFont(base);
    for (QWidget* w : findChildren<QWidget*>()) {
        QFont f = base;
        if (zoom && (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QAbstractButton*>(w)))
            f.setPixelSize(px(19));
        w->setFont(f);
    }
    const QString big[] = {QStringLiteral("EdPrijmeni"), QStringLiteral("EdJmeno"), QStringLiteral("LbVek")};
    for (const QString& name : big)
        if (QWidget* w = findChild<QWidget*>(name)) {
            QFont f = base;
            if (zoom)
                f.setPixelSize(px(name == QLatin1String("EdPrijmeni") ? 32 : 23));
            else
                f.setPointSize(m_typKarty == QLatin1String("1") || name == QLatin1String("EdPrijmeni") ? 10 : 8);
            f.setBold(name == QLatin1String("EdPrijmeni"));
            w->setFont(f);
        }
    if (QWidget* err = findChild<QWidget*>(QStringLiteral("DBErrRC"))) {
        QFont f = base;
        if (zoom)
            f.setPixelSize(px(37));
        else
            f.setPointSize(14);
        f.setBold(true);
        err->setFont(f);
        // The mark beside the birth number has a fixed width: 34 in Zoom and 20 in Klasik.
        err->setFixedWidth(zoom ? 34 : 20);
    }
    for (DbGrid* g : {m_grPacienti, m_grZadanky, m_grVykony})
        g->verticalHeader()->setDefaultSectionSize(QFontMetrics(g->font()).height() + 6);
    // Each edit is wide enough for what it usually holds.
    const std::pair<const char*, int> widths[] = {
        {"EdTitul", 5},     {"EdPrijmeni", 11}, {"EdJmeno", 9},    {"EdUlice", 12},     {"EdPSC", 6},
        {"EdMisto", 10},    {"EdTelefon", 14},  {"EdMail", 14},    {"EdRC", 10},        {"EdKodZP", 3},
        {"EdDatNar", 10},   {"EdDatumZad", 10}, {"EdLekar", 8},    {"EdGarant", 8},     {"EdZadZP", 3},
        {"EdZadPrac", 2},   {"EdDiagZ", 5},     {"EdDiag1", 5},    {"EdDiag2", 5},      {"EdDiag3", 5},
        {"EdZacatek", 10},  {"EdPokr", 16},     {"EdKontrDL", 10}, {"EdKonReh", 10},    {"EdUzavReh", 10},
        {"EdVykDatum", 10}, {"EdVykPrac", 2},   {"EdVykVykon", 5}, {"EdVykPocet", 4},   {"EdVykPoznamka", 14}};
    for (const auto& [name, chars] : widths)
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name))) {
            // A surname of 20 capitals is whole; the rest hold as many digits.
            const QString sample = name == std::string_view("EdPrijmeni") ? kLongSurname : QString(chars, QLatin1Char('0'));
            // The width is that of the sample plus 12; EdPSC, with 6 characters, measures
            // "000000".
            const int width = QFontMetrics(w->font()).horizontalAdvance(sample) + 12;
            w->setMinimumWidth(width);
            // Codes and dates keep their width; names and addresses take what is left.
            w->setMaximumWidth(chars <= 10 && name != std::string_view("EdPrijmeni") && name != std::string_view("EdJmeno") &&
                                       name != std::string_view("EdMisto") ? width : QWIDGETSIZE_MAX);
        }
    int lead = 0;
    for (QLabel* l : std::as_const(m_leadLabels))
        lead = std::max(lead, QFontMetrics(l->font()).horizontalAdvance(l->text()) + 4);
    for (QLabel* l : std::as_const(m_leadLabels))
        l->setFixedWidth(lead);
    // The names beside the codes are whole at their cut length.
    const std::pair<const char*, int> names[] = {{"LbPOL", 25},   {"LbPGL", 25},    {"LbZadPR", 25},  {"LbVykPR", 25},
                                                 {"LbPDiagZ", 23}, {"LbPDiag1", 25}, {"LbPDiag2", 25}, {"LbPDiag3", 25}};
    for (const auto& [name, chars] : names)
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setMinimumWidth(QFontMetrics(w->font()).horizontalAdvance(kLongName.left(chars)) + 4);
    if (QWidget* abbreviation = findChild<QWidget*>(QStringLiteral("LbZkrZP")))
        abbreviation->setMinimumWidth(QFontMetrics(abbreviation->font()).horizontalAdvance(QStringLiteral("ČPZP ")));
    for (const char* name : {"MemVykPopis", "MemVykKoment", "MemPopisDL", "MemDoporDL", "MemKomentRP"})
        if (auto* m = findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
            m->setMaximumHeight(QFontMetrics(m->font()).lineSpacing() * 2 + 12);
    // The status line keeps the application font in both layouts.
    m_status->setFont(QApplication::font());
}

void TFoKarta::applyLayout(const QString& code)
{
    // Only "0" and "2" are kept as given; any other code, an empty one included, means "1". "0"
    // and "1" are Klasik, 662 and 700 pixels high, and "2" is Zoom.
    m_typKarty = code == QLatin1String("0") || code == QLatin1String("2") ? code : QStringLiteral("1");
    const bool zoom = m_typKarty == QLatin1String("2");
    applyFonts(zoom, 1.0);
    struct Place
    {
        QWidget* widget;
        QRect klasik;
        QRect zoomed;
    };
    // Each widget has one rectangle for Klasik and one for Zoom, measured for the designed window
    // size; later only x and width are scaled.
    const Place places[] = {
        {m_gbHledat, {7, 4, 171, 61}, {7, 7, 280, 111}},
        {m_grPacienti, {7, 69, 171, 148}, {7, 118, 280, 39}},
        {m_gbPacient, {181, 4, 525, 211}, {287, 7, 722, 150}},
        {m_grZadanky, {7, 222, 97, 220}, {7, 161, 160, 139}},
        {m_gbZadanka, {106, 217, 695, 226}, {167, 162, 1058, 138}},
        {m_grVykony, {7, 449, 198, 148}, {7, 304, 342, 243}},
        {m_gbVykony, {207, 444, 594, 152}, {349, 305, 876, 242}},
        {m_nav, {7, 605, 300, 31}, {7, 557, 530, 50}},
        {m_lbProSoubor, {312, 612, 120, 18}, {545, 570, 160, 26}},
        {m_panelColor, {710, 9, 87, 72}, {1017, 7, 207, 150}},
        {m_bbSkener, {710, 123, 87, 25}, {1094, 13, 113, 37}},
        {m_bbPrehled, {710, 154, 87, 25}, {1094, 64, 113, 37}},
        {m_bbTisk, {710, 185, 87, 25}, {1094, 115, 113, 37}},
        {m_lbVek, {720, 89, 90, 20}, {720, 566, 140, 29}},
        {m_lbTypForm, {440, 612, 140, 18}, {880, 570, 200, 26}},
        // Beside the navigator's labels, where it covers no caption of the patient.
        {findChild<QWidget*>(QStringLiteral("EdKcMax")), {590, 608, 210, 24}, {1085, 560, 150, 37}},
    };
    const QSize designed = zoom ? QSize(1249, 700) : m_typKarty == QLatin1String("0") ? QSize(824, 662) : QSize(824, 700);
    // The places are drawn for a narrower face than this one: the layout widens until every group holds
    // its captions and names whole, as far as the screen allows; a Zoom card still too wide for it takes
    // smaller letters.
    auto widening = [this, &places, zoom] {
        double factor = 1.0;
        // A patient body that needs 800 pixels in its Zoom rectangle of 722 gives (800 + 16) /
        // 722, about 1.13.
        for (const Place& p : places) {
            QWidget* body = m_bodies.value(p.widget);
            if (body && body->layout()) {
                // The letters have just changed: every row measures itself again.
                body->layout()->invalidate();
                body->layout()->activate();
            }
            const QRect r = zoom ? p.zoomed : p.klasik;
            if (body && r.width() > 0)
                factor = std::max(factor, double(body->minimumSizeHint().width() + 16) / r.width());
        }
        return factor;
    };
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // Room is how much wider than designed the screen allows: an available width of 1920 gives
    // (1920 − 20) / 1249, about 1.52, for Zoom. Without any screen, 2.0 is assumed.
    const double room = shown ? double(shown->availableGeometry().width() - 20) / designed.width() : 2.0;
    double factor = widening();
    // Only Zoom shrinks its letters. Each pass scales the fonts by room/factor and measures again,
    // until the card fits within 0.1% or the scale falls to 0.6 or below. Room 1.0 with factor
    // 1.25, for example, gives scale 0.8.
    for (double scale = 1.0; zoom && factor > room * 1.001 && scale > 0.6;) {
        scale *= room / factor;
        applyFonts(zoom, scale);
        factor = widening();
    }
    // The card is never narrower than designed, nor wider than the screen allows.
    factor = std::clamp(factor, 1.0, std::max(1.0, room));
    auto widened = [factor](const QRect& r) {
        return QRect(int(r.x() * factor), r.y(), int(r.width() * factor), r.height());
    };
    for (const Place& p : places)
        if (p.widget)
            p.widget->setGeometry(widened(zoom ? p.zoomed : p.klasik));

    // The height is never scaled, and the status line takes the bottom 24 pixels.
    const QSize size(int(designed.width() * factor), designed.height());
    setFixedSize(size);
    keepOnScreen();
    m_status->setGeometry(0, size.height() - 24, size.width(), 24);

    QPalette pal = palette();
    // Zoom fills the whole window with the staff colour, which is why the colour panel is hidden
    // there.
    pal.setColor(QPalette::Window, zoom ? m_options.colour : QApplication::palette().color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    m_panelColor->setVisible(!zoom);
    // Layout "0" cannot be switched, so it shows no Ctrl F9 hint.
    if (m_typKarty == QLatin1String("0")) {
        m_lbTypForm->hide();
    } else {
        m_lbTypForm->setText(zoom ? QStringLiteral("Ctrl F9 - Klasik") : QStringLiteral("Ctrl F9 - Zoom"));
        m_lbTypForm->show();
    }
    m_grPacienti->setColumnWidth(0, int((zoom ? 246 : 150) * factor));
    // Dates and codes whole in the grids' own letters.
    const QFontMetrics grid(m_grVykony->font());
    // The referral date column is at least 80 pixels, 125 in Zoom, or a date in the grid's font
    // plus 14 if that is wider.
    m_grZadanky->setColumnWidth(0, std::max(zoom ? 125 : 80, grid.horizontalAdvance(QStringLiteral("00.00.0000")) + 14));
    const char* const samples[] = {"000", "00.00.0000", "00000", "Poč."};
    // The procedure columns are sized to fit an order number, a date, a code and the count
    // caption.
    for (int c = 0; c < 4; ++c)
        m_grVykony->setColumnWidth(c, grid.horizontalAdvance(QString::fromLatin1(samples[c])) + 14);
    // Group contents keep their natural height; a group lower than that shows its top part.
    for (auto it = m_bodies.cbegin(); it != m_bodies.cend(); ++it) {
        QWidget* group = it.key();
        QWidget* body = it.value();
        // The body is placed below the group's title, at the font height plus 4.
        const int top = QFontMetrics(group->font()).height() + 4;
        body->move(8, top);
        body->resize(group->width() - 16, std::max(body->sizeHint().height(), group->height() - top - 6));
    }
    updateAge();
}

void TFoKarta::switchLayout()
{
    // Ctrl+F9 toggles between "1" and "2"; a card in "0" stays as it is.
    if (m_typKarty == QLatin1String("1"))
        applyLayout(QStringLiteral("2"));
    else if (m_typKarty == QLatin1String("2"))
        applyLayout(QStringLiteral("1"));
}

void TFoKarta::locate(int patientId, int referralId, int procedureId)
{
    m_card.locate(patientId, referralId, procedureId);
    // Focus goes to the procedure grid at once when the card is active; otherwise the flag defers
    // it to the next activation, which event() handles.
    m_focusProcedureGrid = procedureId > 0;
    if (m_focusProcedureGrid && isActiveWindow()) {
        m_focusProcedureGrid = false;
        m_grVykony->setFocus();
        enterSection(Section::Procedure);
    }
}

void TFoKarta::startNewProcedure()
{
    // The notice is shown before the rules start the procedure; if they do, focus moves to its
    // date.
    Prompts::instance().message(this, MessageKind::Information, QStringLiteral("Pořízení nového výkonu."));
    if (m_rules->startProcedure()) {
        enterSection(Section::Procedure);
        focusControl(QStringLiteral("EdVykDatum"));
    }
}

void TFoKarta::showCalendar()
{
    const QDate next = dateOf(m_card.zadanky().value(QStringLiteral("PristiReh")));
    // With no next visit yet, the calendar opens on today.
    m_calendar->setSelectedDate(next.isValid() ? next : QDate::currentDate());
    m_calendar->move(m_picker->mapToGlobal(QPoint(0, m_picker->height())));
    m_calendar->show();
}

void TFoKarta::chooseNextVisit(const QDate& date)
{
    m_calendar->hide();
    focusControl(QStringLiteral("EdPokr"));
    Dataset& z = m_card.zadanky();
    // A date is written only while the referral is being edited, but focus goes to the field in
    // any case.
    if (!z.isEditing() || !date.isValid())
        return;
    const QDateTime before = z.value(QStringLiteral("PristiReh")).toDateTime();
    // The time of the earlier value is kept, or midnight if there was none: 14:30 on an earlier
    // day becomes the chosen day at 14:30.
    z.setValue(QStringLiteral("PristiReh"), QDateTime(date, before.isValid() ? before.time() : QTime(0, 0)));
}

TFoKomentar* TFoKarta::commentEditor() const
{
    return m_editor.data();
}

TFoKomentar* TFoKarta::openCommentEditor(DbMemo* m)
{
    // A null memo, or one not bound to a field, opens nothing.
    if (!m || !m->field())
        return nullptr;
    const QString field = m->field()->name();
    Dataset* d = m->field()->dataset();
    QString title;
    // The title depends on the bound field; any field not listed gets the physiotherapist's
    // comment title.
    if (field == QLatin1String("Poznamka"))
        title = QStringLiteral("Pozn. k pacientovi");
    else if (field == QLatin1String("Koment"))
        title = QStringLiteral("Komentář k výkonu");
    else if (field == QLatin1String("PopisDL"))
        title = QStringLiteral("Stav vyžadující FT");
    else if (field == QLatin1String("DoporDL"))
        title = QStringLiteral("Požadavek OL");
    else
        title = QStringLiteral("Komentář fyzioterapeuta");
    // Committing first makes the field hold what the memo shows before the editor opens on it.
    m->commit();
    m_editor = TFoKomentar::edit(title, d, m_typKarty, field, this);
    // The editor's text list opens at the parent window's position offset by (7, 54), or at (7,
    // 54) alone when there is no parent.
    m_editor->setTextsOpener([this] {
        if (m_opener && parentWidget())
            m_opener({QStringLiteral("TFoTexty"), {}, parentWidget()->pos() + QPoint(7, 54), {}, {}, 0});
        else if (m_opener)
            m_opener({QStringLiteral("TFoTexty"), {}, QPoint(7, 54), {}, {}, 0});
    });
    return m_editor;
}

bool TFoKarta::eventFilter(QObject* watched, QEvent* event)
{
    // On the card's own activation, a pick made in another window is taken over, and the event
    // goes on.
    if (watched == this && event->type() == QEvent::WindowActivate) {
        deliverPick();
        return false;
    }
    // A resized group refits its body, never lower than the body's natural height.
    if (auto* g = qobject_cast<QGroupBox*>(watched); g && event->type() == QEvent::Resize) {
        if (QWidget* body = m_bodies.value(g)) {
            const int top = body->y();
            body->resize(g->width() - 16, std::max(body->sizeHint().height(), g->height() - top - 6));
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Key presses of other windows reach this filter too, and are passed on untouched.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped for the comparisons, so Ctrl pressed with a keypad key still
    // counts as Ctrl alone.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F9 && mods == Qt::ControlModifier) {
        switchLayout();
        return true;
    }
    if (key->key() == Qt::Key_H && mods == Qt::ControlModifier) {
        showHistory();
        return true;
    }
    // Only Ctrl with the keypad plus starts a new procedure; the plus on the main keyboard does
    // nothing here.
    if (key->key() == Qt::Key_Plus && mods == Qt::ControlModifier && (key->modifiers() & Qt::KeypadModifier)) {
        startNewProcedure();
        return true;
    }
    // Enter in the search field moves focus to the patient grid.
    if (watched == m_edHledat && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        m_grPacienti->setFocus();
        return true;
    }
    if (watched->objectName() == QLatin1String("EdPokr") && !key->text().isEmpty()) {
        // Typing the time of the next visit: "+" gives the blank, "*" or "-" the colon.
        const QChar c = key->text().at(0);
        // Typing "14-30", for example, enters "14:30".
        const QChar replaced = c == u'+' ? QLatin1Char(' ') : (c == u'*' || c == u'-') ? QLatin1Char(':') : c;
        if (replaced != c) {
            static_cast<QLineEdit*>(w)->insert(QString(replaced));
            return true;
        }
    }
    DbMemo* m = nullptr;
    // Finds out whether the key press came from one of the card's memos or from inside one.
    for (QWidget* x = w; x && !m; x = x->parentWidget())
        if (auto* memo = qobject_cast<DbMemo*>(x); memo && m_memos.contains(memo))
            m = memo;
    if (!m)
        return false;
    // Insert opens the memo in the comment editor; F7 opens the texts list at the parent's
    // position plus (7, 54).
    if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        openCommentEditor(m);
        return true;
    }
    if (key->key() == Qt::Key_F7 && mods == Qt::NoModifier) {
        if (m_opener) {
            const QPoint origin = parentWidget() ? parentWidget()->pos() : QPoint();
            m_opener({QStringLiteral("TFoTexty"), {}, origin + QPoint(7, 54), {}, {}, 0});
        }
        return true;
    }
    // F4 in a new procedure's comment takes over the previous procedure's comment from the rules.
    if (key->key() == Qt::Key_F4 && m->objectName() == QLatin1String("MemVykKoment") &&
        m_card.vykony().state() == Dataset::State::Insert) {
        m_card.vykony().setValue(QStringLiteral("Koment"), m_rules->previousComment());
        return true;
    }
    // In the card's texts Enter moves on like everywhere else; Ctrl+Enter breaks the line.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        m->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Plain Enter becomes a Tab sent to the memo, which passes it on because it was set to
        // change focus with Tab.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier); // the memos pass Tab on
        QApplication::sendEvent(m, &tab);
        return true;
    }
    return false;
}

void TFoKarta::deliverPick()
{
    PickResult& pick = PickResult::shared();
    // The postal code list hands back the town too.
    if (m_edPSC && pick.isAsking(m_edPSC->field()) && !pick.text(0).isEmpty() && m_card.pacienti().isEditing())
        m_card.pacienti().setValue(QStringLiteral("Misto"), pick.text(1));
}

void TFoKarta::keepOnScreen()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    QRect frame = frameGeometry();
    if (frame.top() == geometry().top())
        frame.setTop(frame.top() - 32); // not decorated yet: room for the window manager's title bar
    QPoint shift;
    // Moves the frame by the smallest shift that brings it into the available area; if the frame
    // is larger than the area, its top left edge wins. A frame 50 pixels past the right edge moves
    // 50 pixels left.
    shift.setX(std::max(room.left() - frame.left(), std::min(0, room.right() - frame.right())));
    shift.setY(std::max(room.top() - frame.top(), std::min(0, room.bottom() - frame.bottom())));
    if (!shift.isNull())
        move(pos() + shift);
}

void TFoKarta::showHistory()
{
    // The record of the section the user is in: a procedure, a referral, or the patient with everything.
    Dataset& row = m_active == Section::Procedure ? m_card.vykony()
                   : m_active == Section::Referral ? m_card.zadanky()
                                                   : m_card.pacienti();
    // Nothing opens for an empty section or for a record that is still being inserted.
    if (row.isEmpty() || row.state() == Dataset::State::Insert)
        return;
    Database& db = m_card.database();
    Result<QList<HistoryEntry>> entries = Result<QList<HistoryEntry>>::failure(QString());
    QString subject;
    // A procedure or a referral shows the history of its own row by id; a patient shows his own
    // history together with his referrals and procedures.
    if (m_active == Section::Procedure) {
        entries = ChangeHistory::ofRow(db, QStringLiteral("Vykony"), row.value(QStringLiteral("IDVykonu")).toInt());
        subject = QStringLiteral("Výkon %1 ze dne %2")
                      .arg(row.value(QStringLiteral("Vykon")).toString().trimmed(),
                           dateOf(row.value(QStringLiteral("Datum"))).toString(QStringLiteral("dd.MM.yyyy")));
    } else if (m_active == Section::Referral) {
        entries = ChangeHistory::ofRow(db, QStringLiteral("Zadanky"), row.value(QStringLiteral("IDZadanky")).toInt());
        subject = QStringLiteral("Žádanka ze dne %1")
                      .arg(dateOf(row.value(QStringLiteral("DatumZad"))).toString(QStringLiteral("dd.MM.yyyy")));
    } else {
        entries = ChangeHistory::ofPatient(db, row.value(QStringLiteral("IDPacienta")).toInt());
        subject = QStringLiteral("Pacient %1 %2 s žádankami a výkony")
                      .arg(row.value(QStringLiteral("Prijmeni")).toString().trimmed(),
                           row.value(QStringLiteral("Jmeno")).toString().trimmed());
    }
    if (!entries) {
        Prompts::instance().message(this, MessageKind::Error, entries.message());
        return;
    }
    // The history window is a child of the card and is deleted when it closes.
    auto* window = new TFoHistorie(subject, *entries, this);
    window->show();
}

bool TFoKarta::event(QEvent* event)
{
    // Opened where output windows open, or grown by Ctrl+F9: the whole card stays on the screen.
    if (event->type() == QEvent::Show)
        keepOnScreen();
    // Deferred focus from a locate that happened while the card was not active.
    if (event->type() == QEvent::WindowActivate && m_focusProcedureGrid) {
        m_focusProcedureGrid = false;
        m_grVykony->setFocus();
        enterSection(Section::Procedure);
    }
    return QWidget::event(event);
}

bool TFoKarta::runReport(const QString& name, const QString& procedureCondition, bool byProcedureId)
{
    TDmVelmora* dm = TDmVelmora::instance();
    const QVariant patient = m_card.pacienti().value(QStringLiteral("IDPacienta"));
    const QVariant referral = m_card.zadanky().value(QStringLiteral("IDZadanky"));
    // Nothing runs without the data module or without both a patient row and a referral row.
    if (!dm || patient.isNull() || referral.isNull())
        return false;
    // The shared data module datasets are requeried for this patient and this referral only; the
    // report reads them through DatasetReportData.
    dm->QPacienti.requery(QStringLiteral("select * from Pacienti\nwhere IDPacienta=:id"), {{QStringLiteral(":id"), patient}});
    dm->QZadanky.requery(QStringLiteral("select * from Zadanky\nwhere IDZadanky=:id"), {{QStringLiteral(":id"), referral}});
    // The procedure query's :id is the procedure id for a single-procedure report and the referral
    // id otherwise, matching the condition the caller passes.
    const QVariant procedures = byProcedureId ? m_card.vykony().value(QStringLiteral("IDVykonu")) : referral;
    dm->QVykony.requery(QStringLiteral("select * from Vykony\n") + procedureCondition,
                        {{QStringLiteral(":id"), procedures}});
    if (name == QLatin1String("PrehledZad") || name == QLatin1String("ZucPac"))
        dm->QZaVykon.requery(QStringLiteral("select * from Vykony\nwhere PKZadanky=:id\norder by Vykon"),
                             {{QStringLiteral(":id"), referral}});
    const auto report = ReportLibrary::holding(m_options.programDir, name).run(name, DatasetReportData(*dm));
    // The shared datasets are closed whether the report succeeded or not.
    for (Dataset* d : {&dm->QPacienti, &dm->QZadanky, &dm->QVykony, &dm->QZaVykon})
        d->close();
    if (!report) {
        Prompts::instance().message(this, MessageKind::Error, report.message());
        return false;
    }
    // With an output callback set, the report goes to the callback and no preview is shown.
    if (m_output) {
        m_output(name, *report);
        return true;
    }
    ReportPrinter printer(*report);
    if (dm->QParam.isActive())
        printer.setDuplex(dm->QParam.value(QStringLiteral("PDuplex")).toString().trimmed() == QLatin1String("1"));
    printer.preview(this);
    // The duplex setting left after the preview is remembered, and storeDuplex writes it when the
    // card closes.
    m_duplexKnown = true;
    m_duplex = printer.duplex();
    return true;
}

void TFoKarta::printReferral()
{
    Dataset& z = m_card.zadanky();
    if (z.isEmpty())
        return;
    if (!runReport(QStringLiteral("Zadanka"), QStringLiteral("where PKZadanky=:id\norder by Datum,Poradi"), false))
        return;
    // After a successful print the referral is put into editing with its printed mark set, left
    // for the user to save or cancel; focus goes to that tick box.
    if (!z.value(QStringLiteral("UzavTisk")).toBool() && z.edit())
        z.setValue(QStringLiteral("UzavTisk"), true);
    Prompts::instance().message(this, MessageKind::Information, kPrintQuestion);
    focusControl(QStringLiteral("ChBTiskZad"));
}

void TFoKarta::printOverview()
{
    const QString insurer = text(m_card.zadanky(), "KodZP");
    // Insurer codes of 900 or more get the billing report ZucPac; all others get the overview
    // PrehledZad.
    const bool privatePayer = !insurer.isEmpty() && insurer.toInt() >= 900;
    runReport(privatePayer ? QStringLiteral("ZucPac") : QStringLiteral("PrehledZad"),
              QStringLiteral("where PKZadanky=:id\norder by Datum,Poradi"), false);
}

void TFoKarta::openScanner()
{
    ScanTarget target;
    target.programDir = m_options.programDir;
    target.patientId = m_card.pacienti().value(QStringLiteral("IDPacienta")).toInt();
    target.patientName = m_card.pacienti().value(QStringLiteral("VCeleJmeno")).toString();
    // A referral is passed only outside the patient section, and only when one exists.
    if (m_active != Section::Patient && !m_card.zadanky().isEmpty()) {
        target.referralId = m_card.zadanky().value(QStringLiteral("IDZadanky")).toInt();
        target.referralDate = m_card.zadanky().value(QStringLiteral("DatumZad")).toDate();
    }
    TFoSkener::open(target);
}

void TFoKarta::printComment()
{
    if (m_card.vykony().isEmpty())
        return;
    runReport(QStringLiteral("VykKomentUni"), QStringLiteral("where IDVykonu=:id"), true);
}

void TFoKarta::storeDuplex()
{
    TDmVelmora* dm = TDmVelmora::instance();
    // Acts only after a preview in this card and with a parameter row at hand.
    if (!m_duplexKnown || !dm || !dm->QParam.isActive() || dm->QParam.isEmpty())
        return;
    const QString wanted = m_duplex ? QStringLiteral("1") : QStringLiteral("0");
    if (dm->QParam.value(QStringLiteral("PDuplex")).toString().trimmed() == wanted)
        return;
    // A failed edit, set or post is cancelled and reported with a warning.
    if (!dm->QParam.edit() || !dm->QParam.setValue(QStringLiteral("PDuplex"), wanted) || !dm->QParam.post()) {
        dm->QParam.cancel();
        Prompts::instance().message(this, MessageKind::Warning,
                                    QStringLiteral("Parametr pro Duplexní tisk nebyl aktualizován."));
    }
}

void TFoKarta::closeEvent(QCloseEvent* event)
{
    // The duplex setting is stored first. Then the editor is closed and every open edit is
    // cancelled: procedures first, then referrals, then the patient.
    storeDuplex();
    if (m_editor)
        delete m_editor.data();
    for (Section s : {Section::Procedure, Section::Referral, Section::Patient})
        if (m_card.dataset(s).isEditing())
            m_card.dataset(s).cancel();
    m_card.close();
    // Listeners are given the staff code of the card that closed.
    emit cardClosed(m_options.staffCode);
    event->accept();
}

} // namespace velmora::records
