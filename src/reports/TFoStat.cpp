/*
 * A window that computes, for one period of the shell's facility, the workload coefficient KORKO
 * and the statistical report, and draws a monthly chart for each. Editing either date enables both
 * computations and disables printing. Finishing a date recounts the working days and clears the
 * worked minutes, the selected items and the report. `computeKorko` and `computeReport` each check
 * the period, compute, and store to the database before copying the result into `m_korko` or
 * `m_figures` and showing it. The enabled state of the buttons records which results are current,
 * and `print` relies on the report button being disabled.
 */
#include "reports/TFoStat.h"

#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "reports/ChartPanel.h"
#include "reports/Ratio.h"
#include "reports/StatisticalReport.h"
#include "reports/StatisticsPrint.h"
#include "reports/WorkingDays.h"
#include "reports/Workload.h"
#include "reports/engine/ReportPrinter.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/TFoNapoveda.h"
#include "widgets/TextTable.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <vector>

namespace velmora::reports {

namespace {

const QString kKey = QStringLiteral("TFoStat");

// Sets the object name and hands the widget back, so a widget can be created and named in one
// expression.
template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Read-only figures also take no focus, so tabbing moves only between the editable ones.
QLineEdit* figure(QWidget* parent, const char* name, bool editable = false)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setReadOnly(!editable);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(90);
    if (!editable)
        edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// The columns from firstNumber on hold numbers.
TextGrid* grid(QWidget* parent, const char* name, const QStringList& headers, int firstNumber)
{
    auto* g = named(new TextGrid(parent), name);
    g->rows()->setColumns(headers, firstNumber);
    return g;
}

void appendRow(TextRows& rows, const QStringList& texts)
{
    for (const QString& text : texts)
        rows.append(text);
}

// Same formatting as the printed report uses: fixed decimals with a comma as the decimal sign.
QString decimal(const Ratio& value, int decimals)
{
    return value.toFixed(decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// `buildKorko` and `buildReport` must run before the reset, the initial values and the connections
// below, because those steps use the widgets and button groups that the two builders create.
TFoStat::TFoStat(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_db(shell.dataModule().spojeni()), m_polozky(m_db)
{
    setObjectName(kKey);
    setWindowTitle(QStringLiteral("Statististické výpočty"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1180, 800);
    move(shell.mainWidget().pos() + QPoint(10, 32));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    m_edDatOd = named(new DateEdit(this), "EdDatOd");
    m_edDatDo = named(new DateEdit(this), "EdDatDo");
    for (DateEdit* e : {m_edDatOd, m_edDatDo})
        e->setMaximumWidth(110);
    top->addWidget(new QLabel(QStringLiteral("Datum od"), this));
    top->addWidget(m_edDatOd);
    top->addWidget(new QLabel(QStringLiteral("do"), this));
    top->addWidget(m_edDatDo);
    top->addStretch(1);
    const QString facilityName = Workload::facilityName(m_db, shell.facilityIcz());
    auto* dbNazICZ = named(new QLabel(facilityName, this), "DBNazICZ");
    dbNazICZ->setStyleSheet(QStringLiteral("font-weight: bold"));
    // With no facility name the label is hidden rather than left empty.
    dbNazICZ->setVisible(!facilityName.isEmpty());
    top->addWidget(dbNazICZ);

    auto* middle = new QHBoxLayout;
    layout->addLayout(middle, 3);
    middle->addWidget(buildKorko(), 2);
    middle->addWidget(buildReport(), 3);

    auto* charts = new QHBoxLayout;
    layout->addLayout(charts, 1);
    m_chartGroups = new ChartPanel(this, QStringLiteral("GrafSkupiny"),
                                   QStringLiteral("Výkony podle skupin po měsících"));
    m_chartKorko =
        new ChartPanel(this, QStringLiteral("GrafKorko"), QStringLiteral("KORKO po měsících roku"));
    charts->addWidget(m_chartGroups);
    charts->addWidget(m_chartKorko);

    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });

    // A failed reset is only reported, and the window still opens.
    if (Status s = Workload::resetSelection(m_db); !s)
        tell(s.message());
    resetReport();
    // The staff field is filled only when a figure is returned for the facility. Otherwise it
    // stays empty.
    if (const auto staff = Workload::staffHundredths(m_db, shell.facilityIcz()))
        m_edFyzPrac->setText(decimal(Ratio(*staff, 100), 2));
    m_edHodDen->setText(QString::number(Workload::kDefaultHoursPerDay));
    // Working days stay 0 until a date edit finishes and `periodChanged` counts them.
    m_edPrDny->setText(QStringLiteral("0"));
    showKorko();

    for (DateEdit* e : {m_edDatOd, m_edDatDo}) {
        // While a date is being typed, both computations become available and printing is blocked,
        // so a print cannot mix figures with a period no longer shown.
        connect(e, &QLineEdit::textEdited, this, [this] {
            m_bbKorkVyp->setEnabled(true);
            m_bbStatVyp->setEnabled(true);
            m_bbStatTisk->setEnabled(false);
        });
        connect(e, &QLineEdit::editingFinished, this, &TFoStat::periodChanged);
    }
    // Days and hours feed only KORKO, so editing them re-enables only that computation and leaves
    // the report and printing alone.
    for (QLineEdit* e : {m_edPrDny, m_edHodDen})
        connect(e, &QLineEdit::textEdited, this, [this] { m_bbKorkVyp->setEnabled(true); });
    // The button ids are the enum values cast to int, which is what `mode()` and `referralState()`
    // cast back.
    connect(m_korkoModes, &QButtonGroup::idClicked, this, &TFoStat::modeChanged);
    connect(m_referralStates, &QButtonGroup::idClicked, this, &TFoStat::referralStateChanged);
    connect(m_bbKorkVyp, &QPushButton::clicked, this, &TFoStat::computeKorko);
    connect(m_bbStatVyp, &QPushButton::clicked, this, &TFoStat::computeReport);
    connect(m_bbStatTisk, &QPushButton::clicked, this, &TFoStat::print);
}

QGroupBox* TFoStat::buildKorko()
{
    auto* box = named(new QGroupBox(QStringLiteral("KORKO"), this), "GBKorko");
    auto* layout = new QVBoxLayout(box);
    auto* modes = new QGroupBox(QStringLiteral("Výběr výkonů"), box);
    auto* modesLayout = new QVBoxLayout(modes);
    m_korkoModes = new QButtonGroup(this);
    // Each radio button's id in `m_korkoModes` is its `KorkoMode` value cast to int.
    const struct
    {
        const char* name;
        const char* text;
        KorkoMode mode;
    } buttons[] = {{"RBKDleDV", "Dle data dávky pro ZP ", KorkoMode::ByBatchDate},
                   {"RBKDlePV", "Dle data provedení vše", KorkoMode::PerformedAll},
                   {"RBKDlePD", "Dle data provedení s dávkou", KorkoMode::PerformedBilled},
                   {"RBKDlePB", "Dle data provedení bez dávky", KorkoMode::PerformedUnbilled}};
    for (const auto& b : buttons) {
        auto* radio = named(new QRadioButton(QString::fromUtf8(b.text), modes), b.name);
        m_korkoModes->addButton(radio, int(b.mode));
        modesLayout->addWidget(radio);
    }
    // A default choice is checked so that `checkedId` never returns -1 and `mode()` always names a
    // real mode.
    m_korkoModes->button(int(KorkoMode::PerformedAll))->setChecked(true);
    auto* head = new QHBoxLayout;
    head->addWidget(modes);
    auto* side = new QVBoxLayout;
    m_bbKorkVyp = named(new QPushButton(QStringLiteral("Výpočet"), box), "BbKorkVyp");
    m_dtxQ = named(new QLabel(box), "DTxQ");
    m_dtxQ->setStyleSheet(QStringLiteral("font-weight: bold"));
    side->addWidget(m_bbKorkVyp);
    side->addWidget(m_dtxQ);
    side->addStretch(1);
    head->addLayout(side);
    layout->addLayout(head);

    auto* figures = new QGridLayout;
    layout->addLayout(figures);
    m_edFyzPrac = figure(box, "EdFyzPrac");
    m_edPrDny = figure(box, "EdPrDny", true);
    m_edHodDen = figure(box, "DBEdit1", true);
    m_edNormMin = figure(box, "EdNormMin");
    m_edNormHod = figure(box, "EdNormHod");
    m_edSumMin = figure(box, "EdSumMim");
    m_edSumHod = figure(box, "EdSumHod");
    m_edKorko = figure(box, "EdKorko");
    // Lays out one grid row: the label in column 0 and the first field in column 1, then an
    // optional middle text in column 2, a second field in column 3 and a trailing text in column
    // 4. The norm row, for example, reads label, minutes, "=", hours, "hod".
    int row = 0;
    auto line = [&](const QString& label, QWidget* first, const QString& between = {},
                    QWidget* second = nullptr, const QString& after = {}) {
        figures->addWidget(new QLabel(label, box), row, 0);
        figures->addWidget(first, row, 1);
        if (!between.isEmpty())
            figures->addWidget(new QLabel(between, box), row, 2);
        if (second)
            figures->addWidget(second, row, 3);
        if (!after.isEmpty())
            figures->addWidget(new QLabel(after, box), row, 4);
        ++row;
    };
    line(QStringLiteral("Fyzický počet pracovníků"), m_edFyzPrac);
    line(QStringLiteral("Počet pracovních dní"), m_edPrDny);
    line(QStringLiteral("Normovaný počet hodin"), m_edHodDen, QStringLiteral("/ pracovní den"));
    line(QStringLiteral("Normovaný počet minut"), m_edNormMin, QStringLiteral("="), m_edNormHod,
         QStringLiteral("hod"));
    line(QStringLiteral("Odpracovaný počet minut"), m_edSumMin, QStringLiteral("="), m_edSumHod,
         QStringLiteral("hod"));
    line(QStringLiteral("Koeficient"), m_edKorko);

    layout->addWidget(new QLabel(QStringLiteral("Vybrané položky"), box));
    m_grPolozky = named(new DbGrid(box), "GridPolozky");
    // Shows the `m_polozky` dataset, which `Workload::openItems` opens after a KORKO computation
    // and `modeChanged` closes.
    m_grPolozky->setDataset(&m_polozky, {QStringLiteral("RC"), QStringLiteral("Vykon"), QStringLiteral("Datum_V"),
                                         QStringLiteral("Davka"), QStringLiteral("Datum_D"), QStringLiteral("Minuty")});
    layout->addWidget(m_grPolozky, 1);
    return box;
}

QGroupBox* TFoStat::buildReport()
{
    auto* box = named(new QGroupBox(QStringLiteral("Statistický výkaz"), this), "GBStatVyk");
    auto* layout = new QVBoxLayout(box);
    auto* head = new QHBoxLayout;
    layout->addLayout(head);
    auto* states = new QGroupBox(QStringLiteral("Výběr žádanek"), box);
    auto* statesLayout = new QHBoxLayout(states);
    m_referralStates = new QButtonGroup(this);
    const struct
    {
        const char* name;
        const char* text;
        ReferralState state;
    } buttons[] = {{"RBDiagV", "Všechny", ReferralState::All},
                   {"RBDiagU", "Jen uzavřené", ReferralState::Closed},
                   {"RBDiagN", "Jen neuzavřené", ReferralState::Open}};
    for (const auto& b : buttons) {
        auto* radio = named(new QRadioButton(QString::fromUtf8(b.text), states), b.name);
        m_referralStates->addButton(radio, int(b.state));
        statesLayout->addWidget(radio);
    }
    // "All referrals" is checked by default so `referralState()` always names a real state.
    m_referralStates->button(int(ReferralState::All))->setChecked(true);
    head->addWidget(states);
    m_bbStatVyp = named(new QPushButton(QStringLiteral("Výpočet"), box), "BbStatVyp");
    m_bbStatTisk = named(new QPushButton(QStringLiteral("Tisk"), box), "BbStatTisk");
    // Printing stays off until a report has been computed.
    m_bbStatTisk->setEnabled(false);
    head->addWidget(m_bbStatVyp);
    head->addWidget(m_bbStatTisk);

    auto* groups = new QGroupBox(QStringLiteral("Vybrané výkony"), box);
    auto* groupsLayout = new QGridLayout(groups);
    // Only the last column, the count, is numeric.
    m_grStatVyk = grid(groups, "GridStatVyk",
                       {QStringLiteral("Zkratka"), QStringLiteral("Popis"), QStringLiteral("Počet")}, 2);
    m_grStatVyk->setMaximumHeight(150);
    groupsLayout->addWidget(m_grStatVyk, 0, 0, 1, 4);
    m_lbCVPocet = named(new QLabel(groups), "LbCVPocet");
    m_svVyk = named(new QLabel(groups), "SVVyk");
    groupsLayout->addWidget(new QLabel(QStringLiteral("Celkem "), groups), 1, 0);
    groupsLayout->addWidget(m_lbCVPocet, 1, 1);
    groupsLayout->addWidget(new QLabel(QStringLiteral("Z toho vybrané výkony"), groups), 1, 2);
    groupsLayout->addWidget(m_svVyk, 1, 3);
    layout->addWidget(groups);

    auto* diagnoses = new QGroupBox(
        QStringLiteral(" III. Indikace léčebné reahabilitace (dělení diagnóz podle MKN 10) "), box);
    auto* diagLayout = new QGridLayout(diagnoses);
    // The columns from "Muži" on are numeric. Total comes before new here, while the printed
    // dataset has new before total.
    m_grStatDiag = grid(diagnoses, "GridStatDiag",
                        {QStringLiteral("DiagOd"), QStringLiteral("DiagDo"), QStringLiteral("Řádek"),
                         QStringLiteral("Obsah"), QStringLiteral("Muži"), QStringLiteral("Ženy"),
                         QStringLiteral("Celkem"), QStringLiteral("Noví")},
                        4);
    diagLayout->addWidget(m_grStatDiag, 0, 0, 1, 6);
    m_spPac = named(new QLabel(diagnoses), "SPPac");
    m_lbMPocet = named(new QLabel(diagnoses), "LbMPocet");
    m_lbZPocet = named(new QLabel(diagnoses), "LbZpocet");
    m_lbCPocet = named(new QLabel(diagnoses), "LbCPocet");
    m_lbNPocet = named(new QLabel(diagnoses), "LbNPocet");
    diagLayout->addWidget(new QLabel(QStringLiteral("Počet pacientů"), diagnoses), 1, 0);
    diagLayout->addWidget(m_spPac, 1, 1);
    diagLayout->addWidget(new QLabel(QStringLiteral("Celkem "), diagnoses), 1, 2);
    auto* totals = new QHBoxLayout;
    for (QLabel* l : {m_lbMPocet, m_lbZPocet, m_lbCPocet, m_lbNPocet})
        totals->addWidget(l);
    diagLayout->addLayout(totals, 1, 3, 1, 3);
    layout->addWidget(diagnoses, 1);
    return box;
}

// No validation is done here. Both computations pass the dates through `Workload::checkPeriod`
// first.
StatPeriod TFoStat::period() const
{
    return {m_shell.facilityIcz(), m_edDatOd->date(), m_edDatDo->date()};
}

KorkoMode TFoStat::mode() const
{
    return KorkoMode(m_korkoModes->checkedId());
}

ReferralState TFoStat::referralState() const
{
    return ReferralState(m_referralStates->checkedId());
}

void TFoStat::tell(const QString& text)
{
    Prompts::instance().message(this, MessageKind::Warning, text);
}

// The quarter label and working days follow the new dates. `modeChanged` then clears the worked
// minutes and the item list, and `resetReport` clears the report in memory and in the database.
void TFoStat::periodChanged()
{
    const StatPeriod p = period();
    m_dtxQ->setText(Workload::quarterLabel(p.from, p.to));
    m_korko.workingDays = WorkingDays::count(p.from, p.to);
    m_edPrDny->setText(QString::number(m_korko.workingDays));
    modeChanged();
    resetReport();
}

void TFoStat::modeChanged()
{
    // Zeroing the worked minutes stops the shown coefficient from belonging to an earlier
    // selection. The items are closed and the computation is re-enabled.
    m_korko.workedMinutes = 0;
    m_polozky.close();
    m_bbKorkVyp->setEnabled(true);
    showKorko();
}

void TFoStat::referralStateChanged()
{
    resetReport();
}

// Database counts are zeroed first. Even if that fails, the in-memory figures are cleared and
// printing is disabled.
void TFoStat::resetReport()
{
    if (Status s = StatisticalReport::reset(m_db); !s)
        tell(s.message());
    m_figures = StatisticalFigures();
    m_bbStatVyp->setEnabled(true);
    m_bbStatTisk->setEnabled(false);
    showReport();
}

// Checks run in order (period, hours per day, working days), and the first failure is reported and
// stops the computation. Days are trimmed, so " 21 " is accepted, while "-1" and "1,5" are
// rejected.
void TFoStat::computeKorko()
{
    const StatPeriod p = period();
    if (Status s = Workload::checkPeriod(p.from, p.to); !s) {
        tell(s.message());
        return;
    }
    const auto hours = Workload::parseHours(m_edHodDen->text());
    if (!hours) {
        tell(hours.message());
        return;
    }
    bool daysOk = false;
    const int days = m_edPrDny->text().trimmed().toInt(&daysOk);
    if (!daysOk || days < 0) {
        tell(QStringLiteral("Počet pracovních dní zadejte celým číslem (zadáno „%1“).")
                 .arg(m_edPrDny->text().trimmed()));
        return;
    }
    auto computed = Workload::computeWithMonths(m_db, p, mode(), *hours);
    if (!computed) {
        tell(computed.message());
        return;
    }
    // The days from the field replace the computed ones before storing, so the stored figures and
    // the shown figures use the same value.
    KorkoFigures& figures = computed->period;
    figures.workingDays = days; // the user may have corrected the calendar
    // The result is stored before it becomes `m_korko`, so when storing fails the window keeps its
    // previous figures and the button stays enabled.
    if (Status s = Workload::store(m_db, p, figures); !s) {
        tell(s.message());
        return;
    }
    m_korko = figures;
    showKorko();
    // Failing to open the item list is only reported. The figures are already stored and shown.
    if (Status s = Workload::openItems(m_polozky, p, mode()); !s)
        tell(s.message());
    m_grPolozky->fitColumnsToFields();
    // The chart is replaced only when there are months. Bars are labelled "1", "2", … by position,
    // with values such as 1250 thousandths shown as 1.25, and the series is named after the year
    // the period starts in.
    if (const auto& months = computed->months; !months.empty()) {
        std::vector<double> values;
        QStringList names;
        for (std::size_t i = 0; i < months.size(); ++i) {
            values.push_back(double(months[i].korkoThousandths()) / 1000.0);
            names << QString::number(i + 1);
        }
        m_chartKorko->showBars(names, {{QStringLiteral("KORKO %1").arg(p.from.year()), values}});
    }
    // A disabled button means KORKO matches the current inputs. Editing dates, days, hours or the
    // mode enables it again.
    m_bbKorkVyp->setEnabled(false);
}

void TFoStat::showKorko()
{
    const KorkoFigures& k = m_korko;
    // From one ×100 norm value, 48000 shows as "480" minutes (over 100, no decimals) and "8,00"
    // hours (over 6000).
    m_edNormMin->setText(decimal(Ratio(k.normMinutesTimes100(), 100), 0));
    m_edNormHod->setText(decimal(Ratio(k.normMinutesTimes100(), 6000), 2));
    m_edSumMin->setText(QString::number(k.workedMinutes));
    m_edSumHod->setText(decimal(Ratio(k.workedMinutes, 60), 2));
    m_edKorko->setText(decimal(Ratio(k.korkoThousandths(), 1000), 3));
}

// One `computeWithMonths` pass yields both the report and its monthly group counts. The report is
// stored before it becomes `m_figures`, so a failed store leaves the shown report unchanged and
// the computation still enabled.
void TFoStat::computeReport()
{
    const StatPeriod p = period();
    if (Status s = Workload::checkPeriod(p.from, p.to); !s) {
        tell(s.message());
        return;
    }
    auto computed = StatisticalReport::computeWithMonths(m_db, p, referralState());
    if (!computed) {
        tell(computed.message());
        return;
    }
    if (Status s = StatisticalReport::store(m_db, computed->figures); !s) {
        tell(s.message());
        return;
    }
    m_figures = computed->figures;
    showReport();
    {
        const auto& months = computed->months;
        QStringList names;
        // Each month is labelled by its first day as "MM/yyyy".
        for (const auto& m : months)
            names << m.first.toString(QStringLiteral("MM/yyyy"));
        ChartPanel::Series series;
        // One series per group, in the order of `m_figures.groups`. Each month's counts are read
        // by that same position, and a group without a code is named by its description.
        for (std::size_t g = 0; g < m_figures.groups.size(); ++g) {
            std::vector<double> values;
            for (const auto& m : months)
                values.push_back(double(m.counts.at(g)));
            const QString code = m_figures.groups[g].code;
            series.emplace_back(code.isEmpty() ? m_figures.groups[g].name : code, values);
        }
        m_chartGroups->showBars(names, series);
    }
    // `print` treats a disabled compute button as proof that the shown report is current.
    m_bbStatVyp->setEnabled(false);
    m_bbStatTisk->setEnabled(true);
}

void TFoStat::showReport()
{
    // The groups are copied so the zero-count rows added below never enter `m_figures`.
    auto groups = m_figures.groups;
    // Codes are trimmed of padding. If the query fails, the grid simply shows no group rows.
    if (groups.empty()) {
        // Before a computation the groups show with nothing counted.
        if (auto q = m_db.query(QStringLiteral("select Zkratka, Nazev from StatVyk order by %1")
                                    .arg(m_db.dialect().storedOrder())))
            while (q->next())
                groups.push_back({q->value(0).toString().trimmed(), q->value(1).toString(), 0});
    }
    // The rows are rebuilt from an empty set and replace the grid's contents as a whole.
    TextRows groupRows = m_grStatVyk->rows()->emptyRows();
    for (const auto& g : groups)
        appendRow(groupRows, {g.code, g.name, QString::number(g.count)});
    m_grStatVyk->rows()->setRows(std::move(groupRows));
    TextRows diagnosisRows = m_grStatDiag->rows()->emptyRows();
    for (const StatDiagRow& d : m_figures.diagnoses)
        appendRow(diagnosisRows,
                  {d.from, d.to, d.line, d.name, QString::number(d.men), QString::number(d.women),
                   QString::number(d.total), QString::number(d.fresh)});
    m_grStatDiag->rows()->setRows(std::move(diagnosisRows));
    m_lbCVPocet->setText(QString::number(m_figures.groupsTotal));
    m_svVyk->setText(QString::number(m_figures.selectedGroups));
    m_spPac->setText(QString::number(m_figures.patients));
    m_lbMPocet->setText(QString::number(m_figures.men));
    m_lbZPocet->setText(QString::number(m_figures.women));
    m_lbCPocet->setText(QString::number(m_figures.total));
    m_lbNPocet->setText(QString::number(m_figures.fresh));
}

void TFoStat::print()
{
    // Only the report is checked. The KORKO figures go into the print as they stand, whether or
    // not they were computed for this period.
    if (m_bbStatVyp->isEnabled()) {
        tell(QStringLiteral("Nebyl proveden výpočet."));
        return;
    }
    // The temporary directory and its chart images are removed when `print` returns, after the
    // report has been rendered and printed.
    QTemporaryDir images;
    StatisticsPrint::Input in;
    in.period = period();
    in.facilityName = Workload::facilityName(m_db, m_shell.facilityIcz());
    in.korko = m_korko;
    in.figures = m_figures;
    // If the footnote text cannot be read, the print goes ahead with an empty footnote.
    in.groupCodes = StatisticalReport::groupCodesText(m_db).valueOr(QString());
    int n = 0;
    // Empty charts are skipped, so files are numbered only for the charts actually drawn. A chart
    // that fails to save is left out of the print.
    for (ChartPanel* chart : {m_chartGroups, m_chartKorko}) {
        if (chart->isEmpty())
            continue;
        const QString file = images.filePath(QStringLiteral("graf%1.png").arg(++n));
        if (chart->savePng(file))
            in.chartFiles << file;
    }
    const auto report = StatisticsPrint::report(m_shell.programDir().path(), in);
    if (!report) {
        tell(report.message());
        return;
    }
    ReportPrinter printer(*report);
    if (const auto printed = printer.print(this); !printed)
        tell(printed.message());
}

void TFoStat::closeEvent(QCloseEvent* event)
{
    // The shell's entry for this window's key is cleared before the close is accepted. The widget
    // then deletes itself because `WA_DeleteOnClose` is set.
    m_shell.registerWindow(kKey, nullptr);
    event->accept();
}

} // namespace velmora::reports
