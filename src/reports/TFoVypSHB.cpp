/*
 * Runs the regulation calculation of reimbursements for the facility. It holds the stored
 * parameters (insurer, a reference and an evaluated date range, and three point and patient
 * counts) and loads them from the database. It recounts and saves them when the user confirms. It
 * shows a coloured point-value verdict from those counts. A four-click computation through
 * LimitComputation lists procedures and summaries for each period, then the final values, a chart
 * and a printable report. Any change of input calls resetDecree, which drops the computation, the
 * reference step, the result and the step counter. The compute button refuses to run while edited
 * parameters are unconfirmed.
 */
#include "reports/TFoVypSHB.h"

#include "app/ProgramDir.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "reports/ChartPanel.h"
#include "reports/LimitPrint.h"
#include "reports/PointValueCheck.h"
#include "reports/Workload.h"
#include "reports/engine/ReportPrinter.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/ScreenFit.h"
#include "widgets/Shell.h"
#include "widgets/TFoNapoveda.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <vector>

namespace velmora::reports {

namespace {

// Serves as the window's object name and as the key it unregisters under with the shell on close.
const QString kKey = QStringLiteral("TFoVypSHB");
// The input column is 20 pixels narrower than kNarrowWidth, which is also the starting window
// width; kWideWidth is used once the table panel opens.
constexpr int kNarrowWidth = 687;
constexpr int kWideWidth = 1537;

// Returns the same pointer it was given, so a widget can be created and named in one expression.
template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Right-aligned count field starting at "0"; the computed counts are read-only, and only the three
// figures of the point-value check are editable.
QLineEdit* figure(QWidget* parent, const char* name, bool editable)
{
    auto* edit = named(new QLineEdit(QStringLiteral("0"), parent), name);
    edit->setReadOnly(!editable);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(100);
    return edit;
}

// The confirm and cancel buttons of a stored row.
QWidget* navigator(QWidget* parent, const char* name, QPushButton** post, QPushButton** cancel)
{
    // The buttons' object names are the navigator name plus "Post" or "Cancel", so the two
    // navigators' buttons stay distinct; the caller connects them through the out-pointers.
    auto* nav = named(new QWidget(parent), name);
    auto* layout = new QHBoxLayout(nav);
    layout->setContentsMargins(0, 0, 0, 0);
    *post = new QPushButton(QStringLiteral("✔"), nav);
    (*post)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Post"));
    (*post)->setToolTip(QStringLiteral("Potvrdit"));
    *cancel = new QPushButton(QStringLiteral("✖"), nav);
    (*cancel)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Cancel"));
    (*cancel)->setToolTip(QStringLiteral("Zrušit změny"));
    layout->addWidget(*post);
    layout->addWidget(*cancel);
    return nav;
}

QString dateText(const QDate& d)
{
    // An unset (invalid) stored date leaves the edit blank instead of showing an invalid date.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString czech(const QString& fixed)
{
    // Replaces every point, not just the first, e.g. "1234.50" becomes "1234,50".
    return QString(fixed).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString amount(const Ratio& halere)
{
    // Divides by 100 before formatting, and the positive field width right-aligns to 12
    // characters, e.g. 123456 gives "     1234,56 Kč".
    return QStringLiteral("%1 Kč").arg(czech((halere / Ratio(100)).toFixed(2)), 12);
}

QString hundredths(int v)
{
    // Takes v as hundredths, e.g. 85 gives "0,85" and 100 gives "1,00".
    return czech(Ratio(v, 100).toFixed(2));
}

// Whole number typed into a figure; a decimal comma or point is refused.
std::optional<std::int64_t> wholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Surrounding spaces are trimmed first; empty text, a decimal separator or a negative number
    // all give nullopt.
    return ok && v >= 0 ? std::optional<std::int64_t>(v) : std::nullopt;
}

// kValueNames, kValueCaptions and enum Value run in parallel: index i names the value label, gives
// its reset caption and indexes m_values, so all three must keep the same order and count.
const char* const kValueNames[] = {"LbPOPzpoZ", "LbPOPrefZ", "LbPlusDG", "LbPOPzpoMh", "LbPUROo", "LbUHRMh",
                                   "LbUHRMr",   "LbKN",      "LbMaxUhr", "LbAktUhr",   "LbZbyva"};
const char* const kValueCaptions[] = {
    "POPzpoZ  =", "POPrefZ =",  "PlusDG  =",  "POPzpoMh =",
    "PUROo    =", "UHRMh    =", "UHRMr    =", "KN       = KN1 + KN2 + KN3 + KN4",
    "MaxUhr =",   "AktUhr =",   "Zbývá  ="};
// Indexes m_values; each value's label sits in grid row 1 + its index.
enum Value
{
    POPzpoZ,
    POPrefZ,
    PlusDG,
    POPzpoMh,
    PUROo,
    UHRMh,
    UHRMr,
    KN,
    MaxUhr,
    AktUhr,
    Zbyva
};

// One summary filter, the note appended to the record count while it is active, and the caption
// its cycling button shows.
struct Filter
{
    SummaryFilter filter;
    const char* note;
    const char* caption; // of the button: names the next filter
};
// The caption of entry i names entry i + 1 and the last names the first, matching the modulo step
// in nextFilter.
const Filter kFilters[] = {{SummaryFilter::All, "  (RČ Všechna)", "Jen VybDiag"},
                           {SummaryFilter::SelectedDiagnoses, "  (RČ Vybrané diagnózy)", "Jen VD2=0"},
                           {SummaryFilter::NoAddedDiagnosis, "  (RČ VD2=0)", "Jen VD3=1"},
                           {SummaryFilter::Vd3, "  (RČ VD3=1)", "Jen MNPac"},
                           {SummaryFilter::Costly, "  (RČ Mimořádně nákladná)", "Všechna RČ"}};

} // namespace

// m_rows and m_summary are both bound to the same database connection, which the grid switches
// between.
TFoVypSHB::TFoVypSHB(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_db(shell.dataModule().spojeni()), m_rows(m_db), m_summary(m_db)
{
    setObjectName(kKey);
    setWindowTitle(QStringLiteral("Výpočet regulace úhrad"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Opens 32 pixels below the main widget's position.
    move(shell.mainWidget().pos() + QPoint(0, 32));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    left->setFixedWidth(kNarrowWidth - 20);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* facility = new QLabel(
        shell.facilityIcz() + QStringLiteral("  ") + Workload::facilityName(m_db, shell.facilityIcz()), left);
    facility->setObjectName(QStringLiteral("DBNazICZ"));
    facility->setStyleSheet(QStringLiteral("font-weight: bold"));
    leftLayout->addWidget(facility);
    leftLayout->addWidget(buildInputs());
    leftLayout->addWidget(buildCheck());
    leftLayout->addWidget(buildDecree(), 1);
    // The inputs, the decree and the chart are taller than a small screen: they scroll there.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollVstupy"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(left);
    // The scroll area is as wide as the fixed column plus a vertical scrollbar, so the column
    // never needs horizontal scrolling.
    scroll->setFixedWidth(kNarrowWidth - 20 + scroll->verticalScrollBar()->sizeHint().width());
    layout->addWidget(scroll);
    layout->addWidget(buildTable(), 1);
    // The table panel starts hidden; widen shows it the first time data or the description is
    // needed.
    m_right->hide();
    resize(kNarrowWidth, 760);

    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    // F7 opens the insurer picker only while the insurer code field has focus.
    keys->setKey(Qt::Key_F7, [this] {
        if (focusWidget() == m_edKodZP)
            openInsurers();
    });
    m_edKodZP->installEventFilter(this);

    // If loading fails, a warning is shown and m_stored keeps its initial value; the facility code
    // is always set afterwards, so a later save targets the current facility.
    const auto stored = ShbParameters::load(m_db, shell.facilityIcz());
    if (stored)
        m_stored = *stored;
    else
        tell(stored.message());
    m_stored.facilityIcz = shell.facilityIcz();
    // Fills the edits before any edit signals are connected, so none of these calls marks the
    // parameters as pending.
    showStored();
    resetDecree();
    typeChanged();

    // textEdited fires only on user typing, not on setText, so showStored and confirmParameters
    // rewriting these fields do not mark the parameters as pending.
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_edKodZP), static_cast<QLineEdit*>(m_edDatOdHo),
                         static_cast<QLineEdit*>(m_edDatDoHo), static_cast<QLineEdit*>(m_edDatOdRo),
                         static_cast<QLineEdit*>(m_edDatDoRo)})
        connect(e, &QLineEdit::textEdited, this, &TFoVypSHB::parametersChanged);
    // textChanged also fires on programmatic setText, so the abbreviation follows showStored and
    // picked codes.
    connect(m_edKodZP, &QLineEdit::textChanged, this, &TFoVypSHB::insurerChanged);
    for (QLineEdit* e : {m_edVPbRo, m_edVPoHo, m_edVPoRo})
        connect(e, &QLineEdit::textEdited, this, &TFoVypSHB::figuresChanged);
    connect(m_cbTypVypoctu, &QComboBox::currentTextChanged, this, &TFoVypSHB::typeChanged);
    // KN4 is part of the computation input, so toggling it discards any computed result.
    connect(m_chBoxKN4, &QCheckBox::toggled, this, &TFoVypSHB::resetDecree);
    connect(m_bbVypUVx, &QPushButton::clicked, this, &TFoVypSHB::step);
    connect(m_bbTisk, &QPushButton::clicked, this, &TFoVypSHB::print);
    connect(m_bbMNPac, &QPushButton::clicked, this, &TFoVypSHB::nextFilter);
    connect(m_bbVzorec, &QPushButton::clicked, this, &TFoVypSHB::toggleDescription);
    m_lbKNPr->installEventFilter(this);
    // The code was filled by showStored before this connection existed, so the first lookup is
    // made by hand.
    insurerChanged();
}

QWidget* TFoVypSHB::buildInputs()
{
    // The period counts are read-only; confirmParameters fills them from the database.
    auto* box = named(new QGroupBox(QStringLiteral("Výběr z dat"), this), "GBVyberDat");
    auto* g = new QGridLayout(box);
    m_edKodZP = named(new QLineEdit(box), "EdKodZP");
    m_edKodZP->setMaxLength(3);
    m_edKodZP->setMaximumWidth(60);
    m_lbZkrZP = named(new QLabel(box), "LbZkrZP");
    m_edDatOdHo = named(new DateEdit(box), "EdDatOdHo");
    m_edDatDoHo = named(new DateEdit(box), "EdDatDoHo");
    m_edDatOdRo = named(new DateEdit(box), "EdDatOdRo");
    m_edDatDoRo = named(new DateEdit(box), "EdDatDoRo");
    m_edPoHo = figure(box, "EdPoHo", false);
    m_edPbHo = figure(box, "EdPbHo", false);
    m_edPoRo = figure(box, "EdPoRo", false);
    m_edPbRo = figure(box, "EdPbRo", false);
    g->addWidget(new QLabel(QStringLiteral("Kód ZP"), box), 0, 0);
    g->addWidget(m_edKodZP, 0, 1);
    g->addWidget(m_lbZkrZP, 0, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Počet osob"), box), 0, 5);
    g->addWidget(new QLabel(QStringLiteral("Počet bodů"), box), 0, 6);
    g->addWidget(new QLabel(QStringLiteral("Hodnocené období"), box), 1, 0);
    g->addWidget(m_edDatOdHo, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("-"), box), 1, 2);
    g->addWidget(m_edDatDoHo, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("->"), box), 1, 4);
    g->addWidget(m_edPoHo, 1, 5);
    g->addWidget(m_edPbHo, 1, 6);
    g->addWidget(new QLabel(QStringLiteral("Referenční období"), box), 2, 0);
    g->addWidget(m_edDatOdRo, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("-"), box), 2, 2);
    g->addWidget(m_edDatDoRo, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("->"), box), 2, 4);
    g->addWidget(m_edPoRo, 2, 5);
    g->addWidget(m_edPbRo, 2, 6);
    QPushButton* post = nullptr;
    QPushButton* cancel = nullptr;
    // Confirm recounts and saves the parameters; cancel restores the stored ones and recounts.
    g->addWidget(navigator(box, "NavVypSHB", &post, &cancel), 3, 0, 1, 2);
    connect(post, &QPushButton::clicked, this, &TFoVypSHB::confirmParameters);
    connect(cancel, &QPushButton::clicked, this, &TFoVypSHB::cancelParameters);
    return box;
}

QWidget* TFoVypSHB::buildCheck()
{
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box =
        named(new QGroupBox(QStringLiteral("Výpočet SHB  (sestupná hodnota bodu)"), holder), "GBVypocet");
    auto* g = new QGridLayout(box);
    // Only these three figures are editable; OpZp shows the result of the verdict.
    m_edVPbRo = figure(box, "EdVPbRo", true);
    m_edVPoHo = figure(box, "EdVPoHo", true);
    m_edVPoRo = figure(box, "EdVPoRo", true);
    m_edVOpzp = figure(box, "EdVOpzp", false);
    g->addWidget(new QLabel(QStringLiteral("OpZp =  PbRo"), box), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("x  ───  ="), box), 0, 2);
    g->addWidget(m_edVPbRo, 1, 0);
    g->addWidget(m_edVPoHo, 0, 1);
    g->addWidget(m_edVPoRo, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("x  ──────── ="), box), 1, 2);
    g->addWidget(m_edVOpzp, 1, 3);
    QPushButton* post = nullptr;
    QPushButton* cancel = nullptr;
    g->addWidget(navigator(box, "NavUlozPar2", &post, &cancel), 2, 0);
    connect(post, &QPushButton::clicked, this, &TFoVypSHB::confirmFigures);
    // Restores the last saved figures without saving anything, then redraws the verdict from them.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_edVPbRo->setText(QString::number(m_stored.pbRo));
        m_edVPoHo->setText(QString::number(m_stored.poHo));
        m_edVPoRo->setText(QString::number(m_stored.poRo));
        showVerdict();
    });
    auto* legend =
        new QLabel(QStringLiteral("PbRo  - Počet bodů za referenční období\n"
                                  "PoHo - Počet ošetřovaných unikátních pojištěnců za hodnocené období\n"
                                  "PoRo - Počet ošetřovaných unikátních pojištěnců za referenční období\n"
                                  "OpZp - Objem péče zdravotního pojištění bez krácení\n"
                                  "PbHo - Počet bodů hodnoceného  období (Výsledek = porovnání  PbHo/OpZP)"),
                   box);
    legend->setWordWrap(true);
    g->addWidget(legend, 3, 0, 1, 4);
    row->addWidget(box, 3);
    // Untitled until showVerdict sets its title; parametersChanged clears it again.
    m_gbVysledek = named(new QGroupBox(holder), "GBVysledek");
    auto* v = new QVBoxLayout(m_gbVysledek);
    m_lbVyslSHB = named(new QLabel(m_gbVysledek), "LbVyslSHB");
    m_lbVyslSHB->setStyleSheet(QStringLiteral("font-weight: bold"));
    v->addWidget(m_lbVyslSHB);
    row->addWidget(m_gbVysledek, 2);
    return holder;
}

QWidget* TFoVypSHB::buildDecree()
{
    auto* box = named(new QGroupBox(QStringLiteral("Výpočet dle Úhradové/Kompenzační  vyhlášky MZ "), this),
                      "GBVypUVx");
    auto* g = new QGridLayout(box);
    m_cbTypVypoctu = named(new QComboBox(box), "CBTypVypoctu");
    // The combo is editable and starts with placeholder text; step checks whether the text parses
    // and puts the placeholder back when it does not.
    m_cbTypVypoctu->setEditable(true);
    m_cbTypVypoctu->addItems(LimitFormula::listed());
    m_cbTypVypoctu->setEditText(QStringLiteral("Typ vzorce"));
    m_cbTypVypoctu->setToolTip(QStringLiteral("Výběr parametrů pro výpočet"));
    m_lbTypVzorce = named(new QLabel(QStringLiteral("???"), box), "LbTypVzorce");
    m_bbVzorec = named(new QPushButton(QStringLiteral("?"), box), "BbVzorecVypUVx");
    m_bbVzorec->setToolTip(QStringLiteral("Popis vzorce / Tabulka s daty"));
    g->addWidget(m_cbTypVypoctu, 0, 0);
    g->addWidget(m_lbTypVzorce, 0, 1, 1, 2);
    g->addWidget(m_bbVzorec, 0, 3);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One fixed-font label per value, in grid rows 1 to 11, appended to m_values in enum order.
    for (int i = 0; i < int(std::size(kValueNames)); ++i) {
        auto* label = named(new QLabel(box), kValueNames[i]);
        label->setFont(fixed);
        m_values << label;
        g->addWidget(label, 1 + i, 0, 1, 3);
    }
    // These two get their own pointers because they stay hidden unless the formula or result calls
    // for them.
    m_lbPOPrefZ = m_values[POPrefZ];
    m_lbPlusDG = m_values[PlusDG];
    m_lbPodtrzitko = named(new QLabel(box), "LbPodtrzitko");
    m_lbPodtrzitko->setFixedHeight(6);
    // A thin bar under the values that showValues colours by the sign of the remainder.
    g->addWidget(m_lbPodtrzitko, 12, 0, 1, 3);
    m_chBoxKN4 = named(new QCheckBox(QStringLiteral("KN4"), box), "ChBoxKN4");
    m_chBoxKN4->setToolTip(
        QStringLiteral("Doložení potvrzení\r\no celoživotním vzdělávání\r\nnejméně 50% pracovníků"));
    m_lbKNPr = named(new QLabel(QStringLiteral("?"), box), "LbKNPr");
    m_lbKNPr->setToolTip(QStringLiteral("Hodnoty k porovnání"));
    m_bbVypUVx = named(new QPushButton(QStringLiteral("Výpočet"), box), "BbVypUVx");
    m_bbTisk = named(new QPushButton(QStringLiteral("Tisk"), box), "BbTiskUVx");
    // Stays disabled until the last computation step produces a result.
    m_bbTisk->setEnabled(false);
    g->addWidget(m_chBoxKN4, 8, 3);
    g->addWidget(m_lbKNPr, 9, 3);
    g->addWidget(m_bbVypUVx, 13, 0);
    g->addWidget(m_bbTisk, 13, 1);
    m_chart =
        new ChartPanel(box, QStringLiteral("GrafUhrady"), QStringLiteral("Čerpání úhrady proti limitu"));
    g->addWidget(m_chart, 14, 0, 1, 4);
    return box;
}

// The data table and the description open beside the inputs: the window widens to the left edge, and into
// the screen where it is narrower.
void TFoVypSHB::widen()
{
    // Acts only the first time: once the panel is shown, later calls neither resize nor move the
    // window again. The move to x = 10 is then pulled back onto a screen narrower than kWideWidth
    // by keepOnScreen.
    if (!m_right->isHidden())
        return;
    m_right->show();
    resize(kWideWidth, height());
    move(10, y());
    keepOnScreen(*this);
}

QWidget* TFoVypSHB::buildTable()
{
    m_right = new QWidget(this);
    auto* v = new QVBoxLayout(m_right);
    v->setContentsMargins(0, 0, 10, 0);
    auto* head = new QHBoxLayout;
    m_lbVypUVx = named(new QLabel(QStringLiteral("Vybraná data"), m_right), "LbVypUVx");
    m_lbVypUVx->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_lbPocet = named(new QLabel(m_right), "LbPocet");
    m_lbCekat = named(new QLabel(QStringLiteral("Čekejte prosím"), m_right), "LbCekat");
    m_lbCekat->setStyleSheet(QStringLiteral("background: yellow"));
    m_lbCekat->hide();
    m_bbMNPac = named(new QPushButton(m_right), "BbMNPac");
    m_bbMNPac->setToolTip(QStringLiteral("Vybrat"));
    head->addWidget(m_lbVypUVx);
    head->addWidget(m_lbPocet);
    head->addWidget(m_lbCekat);
    head->addStretch(1);
    head->addWidget(m_bbMNPac);
    v->addLayout(head);
    m_grid = named(new DbGrid(m_right), "GridVypUVx");
    // The grid starts on the procedure rows; showRows and showSummary rebind it with their own
    // field lists.
    m_grid->setDataset(&m_rows);
    v->addWidget(m_grid, 1);
    m_memo = named(new QPlainTextEdit(m_right), "MemVypUVx");
    m_memo->setReadOnly(true);
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The description replaces the grid while shown, and toggleDescription switches between the
    // two.
    m_memo->setPlainText(LimitFormula::descriptionText());
    m_memo->hide();
    v->addWidget(m_memo, 1);
    // Totals line for the active summary filter, filled by showSummary.
    m_lbSum = named(new QLabel(m_right), "LbSumVypUVx");
    m_lbSum->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(m_lbSum);
    return m_right;
}

void TFoVypSHB::tell(const QString& text)
{
    // Every warning of this window goes through this one prompt.
    Prompts::instance().message(this, MessageKind::Warning, text);
}

void TFoVypSHB::showStored()
{
    // Uses setText, so textEdited is not emitted, but the insurer's textChanged still updates its
    // abbreviation.
    m_edKodZP->setText(m_stored.insurer);
    m_edDatOdRo->setText(dateText(m_stored.referenceFrom));
    m_edDatDoRo->setText(dateText(m_stored.referenceTo));
    m_edDatOdHo->setText(dateText(m_stored.evaluatedFrom));
    m_edDatDoHo->setText(dateText(m_stored.evaluatedTo));
    m_edVPbRo->setText(QString::number(m_stored.pbRo));
    m_edVPoHo->setText(QString::number(m_stored.poHo));
    m_edVPoRo->setText(QString::number(m_stored.poRo));
}

// Builds the computation input from what is on screen, not from m_stored.
LimitInput TFoVypSHB::input() const
{
    LimitInput in;
    in.facilityIcz = m_shell.facilityIcz();
    in.insurer = m_edKodZP->text().trimmed();
    in.referenceFrom = m_edDatOdRo->date();
    in.referenceTo = m_edDatDoRo->date();
    in.evaluatedFrom = m_edDatOdHo->date();
    in.evaluatedTo = m_edDatDoHo->date();
    // Text that does not parse as a formula type falls back to UV2022 here; step itself refuses
    // such text before computing.
    in.type = LimitFormula::parse(m_cbTypVypoctu->currentText()).value_or(FormulaType::UV2022);
    in.educationDocumented = m_chBoxKN4->isChecked();
    return in;
}

void TFoVypSHB::insurerChanged()
{
    // An unknown code or a failed query leaves the abbreviation label empty.
    const auto name = m_db.scalar(QStringLiteral("select Zkratka from ZdrPoj where KodZP=:zp"),
                                  {{QStringLiteral(":zp"), m_edKodZP->text().trimmed()}});
    m_lbZkrZP->setText(name ? name->toString() : QString());
}

void TFoVypSHB::parametersChanged()
{
    // While this flag is set, step refuses to compute. The counts and m_pbHo are zeroed so the
    // verdict cannot be shown from the previous period.
    m_parametersPending = true;
    m_pbHo = 0;
    for (QLineEdit* e : {m_edPoHo, m_edPbHo, m_edPoRo, m_edPbRo})
        e->setText(QStringLiteral("0"));
    m_lbVyslSHB->clear();
    m_gbVysledek->setTitle(QString());
    resetDecree();
}

void TFoVypSHB::confirmParameters()
{
    m_gbVysledek->setTitle(QString());
    const LimitInput in = input();
    // On invalid input the result shows "Error" and nothing is counted or saved.
    if (Status s = LimitComputation::checkInput(m_db, in); !s) {
        tell(s.message());
        m_edVOpzp->setText(QStringLiteral("Error"));
        m_lbVyslSHB->clear();
        return;
    }
    // Both periods are counted before anything is saved, so a failed count leaves m_stored and the
    // pending flag unchanged.
    const auto reference =
        PointValueCheck::count(m_db, in.facilityIcz, in.insurer, in.referenceFrom, in.referenceTo);
    const auto evaluated =
        PointValueCheck::count(m_db, in.facilityIcz, in.insurer, in.evaluatedFrom, in.evaluatedTo);
    if (!reference || !evaluated) {
        // If the reference count succeeded, the failure must be the evaluated one.
        tell(reference ? evaluated.message() : reference.message());
        return;
    }
    ShbParameters next = m_stored;
    next.insurer = in.insurer;
    next.referenceFrom = in.referenceFrom;
    next.referenceTo = in.referenceTo;
    next.evaluatedFrom = in.evaluatedFrom;
    next.evaluatedTo = in.evaluatedTo;
    // The reference points and both patient counts are saved; the evaluated points are kept only
    // in m_pbHo for the verdict.
    next.pbRo = reference->points;
    next.poRo = reference->patients;
    next.poHo = evaluated->patients;
    // m_stored is replaced and the pending flag cleared only after a successful save.
    if (Status s = next.save(m_db); !s) {
        tell(s.message());
        return;
    }
    m_stored = next;
    m_parametersPending = false;
    m_pbHo = evaluated->points;
    m_edPoRo->setText(QString::number(reference->patients));
    m_edPbRo->setText(QString::number(reference->points));
    m_edPoHo->setText(QString::number(evaluated->patients));
    m_edPbHo->setText(QString::number(evaluated->points));
    // Rewrites every edit from the saved values, so the three check figures now equal the fresh
    // counts.
    showStored();
    showVerdict();
}

void TFoVypSHB::cancelParameters()
{
    // Cancel is more than a revert: it rewrites the stored parameters into the edits and then
    // recounts and saves them like a confirm.
    showStored();
    confirmParameters();
}

void TFoVypSHB::figuresChanged()
{
    // Edited figures take effect only through confirmFigures; until then OpZp and the verdict are
    // cleared.
    m_edVOpzp->setText(QStringLiteral("0"));
    m_lbVyslSHB->clear();
}

void TFoVypSHB::confirmFigures()
{
    // All three must be whole and non-negative; one bad field refuses the whole set and leaves
    // m_stored unchanged.
    const auto pb = wholeNumber(m_edVPbRo->text());
    const auto poh = wholeNumber(m_edVPoHo->text());
    const auto por = wholeNumber(m_edVPoRo->text());
    if (!pb || !poh || !por) {
        tell(QStringLiteral("Počty bodů a pojištěnců zadejte celými čísly bez desetinné čárky."));
        return;
    }
    ShbParameters next = m_stored;
    next.pbRo = *pb;
    next.poHo = *poh;
    next.poRo = *por;
    if (Status s = next.save(m_db); !s) {
        tell(s.message());
        return;
    }
    m_stored = next;
    showVerdict();
}

void TFoVypSHB::showVerdict()
{
    m_gbVysledek->setTitle(QStringLiteral("Výsledek SHB"));
    // Uses the saved figures, not the edits, together with m_pbHo, which is 0 until the parameters
    // have been confirmed in this window.
    const auto v = PointValueCheck::verdict(m_stored.pbRo, m_stored.poRo, m_stored.poHo, m_pbHo);
    if (!v) {
        m_edVOpzp->setText(QStringLiteral("Error"));
        m_lbVyslSHB->clear();
        return;
    }
    m_edVOpzp->setText(QString::number(v->opZp));
    // Reserve shows green, Border black, and every other tone red.
    const char* colour = v->tone == PointValueCheck::Tone::Reserve  ? "green"
                         : v->tone == PointValueCheck::Tone::Border ? "black"
                                                                    : "red";
    m_lbVyslSHB->setStyleSheet(QStringLiteral("font-weight: bold; color: %1").arg(QLatin1String(colour)));
    m_lbVyslSHB->setText(v->text);
}

void TFoVypSHB::typeChanged()
{
    const auto type = LimitFormula::parse(m_cbTypVypoctu->currentText());
    m_lbTypVzorce->setText(type ? LimitFormula::of(*type).description : QStringLiteral("???"));
    resetDecree();
}

void TFoVypSHB::resetDecree()
{
    // Called on every change of input, so no result of an older input can be shown or printed.
    m_computation.reset();
    m_reference.reset();
    m_result.reset();
    m_bbTisk->setEnabled(false);
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(QString::fromUtf8(kValueCaptions[i]));
    m_lbPOPrefZ->hide();
    m_lbPlusDG->hide();
    m_lbPodtrzitko->setStyleSheet(QString());
    m_lbPocet->clear();
    m_lbSum->clear();
    m_bbMNPac->hide();
    // Filter 0 is "All", so the next summary starts unfiltered.
    m_filter = 0;
    m_bbMNPac->setText(QString::fromUtf8(kFilters[0].caption));
    m_lbVypUVx->setText(QStringLiteral("Vybraná data"));
    // Both datasets are closed, leaving the grid empty until a step opens one again.
    m_rows.close();
    m_summary.close();
    m_step = 0;
    m_bbVypUVx->setText(QStringLiteral("Výpočet"));
    const auto type = LimitFormula::parse(m_cbTypVypoctu->currentText());
    // The KN4 box is offered only when the chosen formula allows it.
    m_chBoxKN4->setVisible(type && LimitFormula::of(*type).kn4Allowed);
    m_chart->clear();
}

void TFoVypSHB::step()
{
    // Each click runs one step of m_step: 0 lists reference procedures, 1 summarizes the reference
    // period, 2 lists evaluated procedures, and 3 (the default case) summarizes the evaluated
    // period and shows the result.
    if (m_parametersPending) {
        tell(QStringLiteral("Potvrďte vstupní parametry.\r\n   (ZP, Datum Od-Do)"));
        return;
    }
    const auto type = LimitFormula::parse(m_cbTypVypoctu->currentText());
    if (!type) {
        m_cbTypVypoctu->setEditText(QStringLiteral("Typ vzorce"));
        tell(QStringLiteral("Vyberte Typ vzorce!"));
        return;
    }
    m_lbCekat->show();
    m_lbPocet->clear();
    // Any failure resets to step 0 and drops all partial results, so the next click starts over
    // from the beginning.
    auto fail = [this](const QString& message) {
        m_lbCekat->hide();
        tell(message);
        resetDecree();
    };
    const LimitFormula& f = LimitFormula::of(*type);
    switch (m_step) {
    case 0: {
        // Clears the previous result before a new run, which also closes the datasets and resets
        // the filter.
        resetDecree();
        m_lbKNPr->hide();
        widen();
        if (Status s = LimitComputation::prepareTables(m_db); !s)
            return fail(s.message());
        // The computation keeps this snapshot of the input for all later steps; changing any input
        // calls resetDecree, which sends m_step back to 0.
        m_computation.emplace(m_db, input());
        const auto rows = m_computation->fillProcedures(LimitComputation::Period::Reference);
        if (!rows)
            return fail(rows.message());
        m_lbVypUVx->setText(QStringLiteral("Vybraná data za referenční období"));
        showRows(*rows);
        m_step = 1;
        m_bbVypUVx->setText(QStringLiteral("Pokračovat 1/3"));
        break;
    }
    case 1: {
        // m_computation exists here because only case 0 sets m_step to 1, and every reset sets it
        // back to 0.
        if (Status s = m_computation->summarize(); !s)
            return fail(s.message());
        const auto reference = m_computation->referenceStep();
        if (!reference)
            return fail(reference.message());
        // Kept for the final step, which computes the evaluated result against it.
        m_reference = *reference;
        m_lbVypUVx->setText(QStringLiteral("Součet za RČ v referenčním období"));
        m_values[PUROo]->setText(QStringLiteral("PUROo    = ") + amount(reference->puroo));
        m_values[UHRMr]->setText(QStringLiteral("UHRMr    = ") + amount(reference->uhrmr));
        // POPrefZ is shown only for compensation formulas.
        if (f.compensation) {
            m_lbPOPrefZ->setText(QStringLiteral("POPrefZ = %1").arg(reference->popRefZ, 6));
            m_lbPOPrefZ->show();
        }
        m_bbMNPac->show();
        showSummary();
        m_step = 2;
        m_bbVypUVx->setText(QStringLiteral("Pokračovat 2/3"));
        break;
    }
    case 2: {
        // The summary filter is reset to All before the grid switches to the evaluated period's
        // rows.
        m_bbMNPac->hide();
        m_filter = 0;
        m_bbMNPac->setText(QString::fromUtf8(kFilters[0].caption));
        m_lbSum->clear();
        const auto rows = m_computation->fillProcedures(LimitComputation::Period::Evaluated);
        if (!rows)
            return fail(rows.message());
        m_lbVypUVx->setText(QStringLiteral("Vybraná data za hodnocené období"));
        showRows(*rows);
        m_step = 3;
        m_bbVypUVx->setText(QStringLiteral("Pokračovat 3/3"));
        break;
    }
    default: {
        if (Status s = m_computation->summarize(); !s)
            return fail(s.message());
        // m_reference was set in step 1 of the same run.
        const auto result = m_computation->evaluatedStep(*m_reference);
        if (!result)
            return fail(result.message());
        m_result = *result;
        m_lbVypUVx->setText(QStringLiteral("Součet za RČ v hodnoceném období"));
        showSummary();
        showValues(*result);
        m_bbTisk->setEnabled(true);
        m_chBoxKN4->hide();
        // Back at step 0, so the next click recomputes everything, while the result stays on
        // screen for printing.
        m_step = 0;
        m_bbVypUVx->setText(QStringLiteral("Výpočet"));
        m_bbMNPac->show();
        m_lbKNPr->show();
        break;
    }
    }
    // Reached only on success; every failure returns earlier through fail, which hides the wait
    // label itself.
    m_lbCekat->hide();
}

void TFoVypSHB::showValues(const LimitResult& r)
{
    // The type from the current input matches the computed one, because changing the type resets
    // the result.
    const LimitFormula& f = LimitFormula::of(input().type);
    m_values[POPzpoZ]->setText(QStringLiteral("POPzpoZ  = %1").arg(r.popZpoZ, 9));
    m_values[POPzpoMh]->setText(QStringLiteral("POPzpoMh = %1").arg(r.popZpoMh, 9));
    // PlusDG is left hidden for UV2019.
    if (f.type != FormulaType::UV2019) {
        m_lbPlusDG->setText(QStringLiteral("PlusDG  = %1").arg(r.plusDG, 6));
        m_lbPlusDG->show();
    }
    m_values[PUROo]->setText(QStringLiteral("PUROo    = ") + amount(r.puroo));
    m_values[UHRMr]->setText(QStringLiteral("UHRMr    = ") + amount(r.uhrmr));
    m_values[UHRMh]->setText(QStringLiteral("UHRMh    = ") + amount(r.uhrmh));
    // Joins the four coefficients as hundredths, e.g. 100, 5, 0 and 20 give "1,00 + 0,05 + 0,00 +
    // 0,20".
    m_values[KN]->setText(
        QStringLiteral("KN       =  ") +
        QStringList{hundredths(r.kn1), hundredths(r.kn2), hundredths(r.kn3), hundredths(r.kn4)}.join(
            QStringLiteral(" + ")));
    m_values[MaxUhr]->setText(QStringLiteral("MaxUhr = ") + amount(r.maxUhr));
    m_values[AktUhr]->setText(QStringLiteral("AktUhr = ") + amount(r.aktUhr) + QStringLiteral("  tj. ") +
                              czech(r.sharePercent.toFixed(2)) + QStringLiteral(" %"));
    m_values[Zbyva]->setText(QStringLiteral("Zbývá  = ") + amount(r.remainder));
    // A remainder of exactly zero counts as red; only a positive one is green.
    m_lbPodtrzitko->setStyleSheet(
        QStringLiteral("background: %1")
            .arg(r.remainder > Ratio() ? QStringLiteral("green") : QStringLiteral("red")));
    // Amounts are rounded to hellers and divided by 100 to give crowns, e.g. 12345678 gives
    // 123456.78. MaxUhr is both a bar and the limit line.
    const double maxKc = double(r.maxUhr.rounded()) / 100.0;
    m_chart->showBars({QStringLiteral("AktUhr"), QStringLiteral("MaxUhr")},
                      {{QStringLiteral("Kč"), {double(r.aktUhr.rounded()) / 100.0, maxKc}}}, maxKc,
                      QStringLiteral("Hranice MaxUhr"));
}

void TFoVypSHB::showShares()
{
    // Only available after a full computation.
    if (!m_result)
        return;
    auto percent = [](const Ratio& share) {
        // Shares are fractions, e.g. 0.125 gives "12,50 %".
        return czech((share * Ratio(100)).toFixed(2)) + QStringLiteral(" %");
    };
    tell(QStringLiteral("KN1 : %1\nKN2 : %2\nKN3 : %3")
             .arg(percent(m_result->s1), percent(m_result->s2), percent(m_result->s3)));
}

void TFoVypSHB::print()
{
    if (!m_result)
        return;
    // The temporary directory holds the chart image only while this method runs; it is removed
    // when images goes out of scope.
    QTemporaryDir images;
    LimitPrint::Input in{input(), Workload::facilityName(m_db, m_shell.facilityIcz()), *m_result, {}};
    // The chart is attached only if it has content and saving succeeded; otherwise chartFile stays
    // empty.
    if (!m_chart->isEmpty() && m_chart->savePng(images.filePath(QStringLiteral("graf.png"))))
        in.chartFile = images.filePath(QStringLiteral("graf.png"));
    const auto report = LimitPrint::report(m_shell.programDir().path(), in);
    if (!report) {
        tell(report.message());
        return;
    }
    ReportPrinter printer(*report);
    if (const auto printed = printer.print(this); !printed)
        tell(printed.message());
}

void TFoVypSHB::showRows(int count)
{
    // Only one dataset is open on the grid at a time: the summary is closed before the rows open,
    // and vice versa.
    m_summary.close();
    m_grid->setDataset(&m_rows, LimitComputation::rowFields());
    if (Status s = LimitComputation::openRows(m_rows, count); !s)
        tell(s.message());
    m_grid->fitColumnsToFields();
    m_lbPocet->setText(QString::number(m_rows.recordCount()) + QStringLiteral("  (Záznamů)"));
}

void TFoVypSHB::showSummary()
{
    // Uses whichever filter nextFilter last selected.
    const Filter& filter = kFilters[m_filter];
    m_rows.close();
    m_grid->setDataset(&m_summary, LimitComputation::summaryFields());
    if (Status s = LimitComputation::openSummary(m_summary, filter.filter); !s)
        tell(s.message());
    m_grid->fitColumnsToFields();
    m_lbPocet->setText(QString::number(m_summary.recordCount()) + QString::fromUtf8(filter.note));
    const auto sums = LimitComputation::summaryTotals(m_db, filter.filter);
    if (!sums) {
        tell(sums.message());
        return;
    }
    // The diagnosis column is shown as (vd1 - vd3)+vd3, e.g. vd1 = 10 and vd3 = 3 gives "7+3".
    m_lbSum->setText(QStringLiteral("Suma  %1  (RČ)  %2+%3  %4  %5  %6  %7  %8  %9  %10")
                         .arg(sums->patients)
                         .arg(sums->vd1 - sums->vd3)
                         .arg(sums->vd3)
                         .arg(sums->vd2)
                         .arg(sums->count)
                         .arg(sums->points)
                         .arg(czech(sums->amount.toString()))
                         .arg(sums->kn1)
                         .arg(sums->kn2)
                         .arg(sums->costly));
}

void TFoVypSHB::nextFilter()
{
    // Cycles through the five filters, e.g. from 4 back to 0.
    m_filter = (m_filter + 1) % int(std::size(kFilters));
    m_bbMNPac->setText(QString::fromUtf8(kFilters[m_filter].caption));
    showSummary();
}

void TFoVypSHB::toggleDescription()
{
    // The heading is saved on opening and put back on closing, so the current step's heading is
    // not lost.
    const bool showing = !m_memo->isVisible();
    if (showing) {
        m_savedHeading = m_lbVypUVx->text();
        m_lbVypUVx->setText(QStringLiteral("Popis vzorce pro výpočet"));
        widen();
    } else {
        m_lbVypUVx->setText(m_savedHeading);
    }
    m_memo->setVisible(showing);
    m_grid->setVisible(!showing);
    // While the description is shown the compute button is disabled, so no step can change the
    // grid hidden behind it.
    m_bbVypUVx->setEnabled(!showing);
    m_lbSum->setVisible(!showing);
    // The filter button returns only where step shows it: after the reference summary (step 2) or
    // once a result exists.
    m_bbMNPac->setVisible(!showing && (m_step == 2 || (m_step == 0 && m_result)));
    m_lbPocet->setVisible(!showing);
}

void TFoVypSHB::openInsurers()
{
    // Without an opener nothing happens.
    if (!m_opener)
        return;
    PickResult::shared().ask(nullptr);
    // The shared pick result is cleared and the picking flag set, so only a choice made in this
    // picker is taken later.
    PickResult::shared().set({});
    m_picking = true;
    m_opener(QPoint(296, 156), m_edKodZP->text().trimmed());
}

void TFoVypSHB::takePickedInsurer()
{
    // Runs on every activation of the window but acts only once per opened picker.
    if (!m_picking)
        return;
    m_picking = false;
    const QString picked = PickResult::shared().text(0).trimmed();
    PickResult::shared().set({});
    // An empty pick or the same code changes nothing.
    if (picked.isEmpty() || picked == m_edKodZP->text().trimmed())
        return;
    m_edKodZP->setText(picked);
    // setText does not emit textEdited, so the parameters are marked pending by hand.
    parametersChanged();
}

bool TFoVypSHB::event(QEvent* event)
{
    // The picker's choice is read when this window becomes active again.
    if (event->type() == QEvent::WindowActivate)
        takePickedInsurer();
    return QWidget::event(event);
}

bool TFoVypSHB::eventFilter(QObject* watched, QEvent* event)
{
    // Both events are consumed so the field and the label do not also handle them.
    if (watched == m_edKodZP && event->type() == QEvent::MouseButtonDblClick) {
        openInsurers();
        return true;
    }
    if (watched == m_lbKNPr && event->type() == QEvent::MouseButtonPress) {
        showShares();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFoVypSHB::closeEvent(QCloseEvent* event)
{
    // Unregisters from the shell; WA_DeleteOnClose then deletes the window.
    m_shell.registerWindow(kKey, nullptr);
    event->accept();
}

} // namespace velmora::reports
