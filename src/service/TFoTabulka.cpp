/*
 * A window for browsing the database by typing the rest of a "select" statement, and for deleting
 * data dated before a cut-off. It works on two datasets shared through the data module. QTabulka
 * shows the result in the grid. QVyber holds DatOd, which is edited through the DateEdit.
 * m_tableList is the dialect's user-table query sorted by its first column. It is shown when the
 * window opens and again after a reduction, and it is put back as QTabulka's SQL on close. A
 * reduction commits the date, asks for confirmation, closes the browsed result, runs
 * DataReduction::reduce with a progress callback, and then lists the tables again.
 */
#include "service/TFoTabulka.h"

#include "app/ProgramDir.h"
#include "data/SqlValue.h"
#include "data/TDmVelmora.h"
#include "service/DataReduction.h"
#include "service/TableBrowser.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

TFoTabulka::TFoTabulka(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_tabulka(shell.dataModule().QTabulka),
      m_vyber(shell.dataModule().QVyber),
      m_tableList(shell.dataModule().spojeni().dialect().userTablesQuery() + QStringLiteral(" order by 1"))
{
    setObjectName(QStringLiteral("TFoTabulka"));
    setWindowTitle(QStringLiteral("Prohlížení tabulek"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(662, 394);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* statement = new QHBoxLayout;
    layout->addLayout(statement);
    auto* lbPrikaz = new QLabel(QStringLiteral("Příkaz SQL : select "), this);
    lbPrikaz->setObjectName(QStringLiteral("LbPrikaz"));
    statement->addWidget(lbPrikaz);
    // The label supplies "select " and the edit starts with "* from ", so the user only types the
    // table name. The cursor is placed at the end.
    m_edPrikaz = new QLineEdit(QStringLiteral("* from "), this);
    m_edPrikaz->setObjectName(QStringLiteral("EdPrikaz"));
    statement->addWidget(m_edPrikaz, 1);
    m_btProved = new QPushButton(QStringLiteral("Proveď"), this);
    m_btProved->setObjectName(QStringLiteral("BtProved"));
    statement->addWidget(m_btProved);

    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    m_navigator = new DbNavigator(this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator"));
    m_navigator->setDataset(&m_tabulka);
    m_navigator->setVisibleButtons(DbNavigator::kMoves | DbNavigator::Refresh);
    // A refresh runs the typed statement again, read-only as the first time.
    m_navigator->setAction(DbNavigator::Refresh, [this] { runStatement(); });
    bottom->addWidget(m_navigator);
    bottom->addStretch(1);
    auto* lbDatRed = new QLabel(QStringLiteral("Vymazat položky s datem před"), this);
    lbDatRed->setObjectName(QStringLiteral("LbDatRed"));
    bottom->addWidget(lbDatRed);
    m_datum = new DateEdit(this);
    m_datum->setObjectName(QStringLiteral("DBEdit1"));
    bottom->addWidget(m_datum);
    m_btRedLog = new QPushButton(QStringLiteral("Reduce Dat"), this);
    m_btRedLog->setObjectName(QStringLiteral("BtRedLog"));
    m_btRedLog->setToolTip(QStringLiteral("Nedá se pak provést rekonstrukce databáze"));
    bottom->addWidget(m_btRedLog);

    auto* waiting = new QHBoxLayout;
    layout->addLayout(waiting);
    m_lbCekat = new QLabel(QStringLiteral("Čekejte, prosím ! "), this);
    m_lbCekat->setObjectName(QStringLiteral("LbCekat"));
    m_lbCekat->hide();
    waiting->addWidget(m_lbCekat);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PbRedukce"));
    // The progress callback shows step minus one, so step 1 shows an empty bar.
    m_progress->setRange(0, 6);
    m_progress->hide();
    waiting->addWidget(m_progress, 1);

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->showHint(QStringLiteral("Příkaz SQl : select * from Jméno_Tabulky"));
    layout->addWidget(m_status);

    connect(m_btProved, &QPushButton::clicked, this, &TFoTabulka::runStatement);
    connect(m_btRedLog, &QPushButton::clicked, this, &TFoTabulka::reduce);

    auto* keys = new FormKeys(this);
    keys->keepEnter(m_grid);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::Key_Escape, [this] { close(); });

    // The list of tables first; the cut-off date starts three years back and stays in the selection row.
    MessageFn tellUser = Prompts::instance().messageFn(this);
    // A failure is reported, but the window still opens. showResult runs either way and binds the
    // grid to whatever QTabulka holds.
    if (Status s = m_tabulka.requery(m_tableList); !s)
        tell(tellUser, s.message(), MessageKind::Error);
    showResult();
    if (Status s = m_vyber.isActive() ? m_vyber.refresh() : m_vyber.open(); !s)
        tell(tellUser, s.message(), MessageKind::Error);
    // A selection row with no DatOd gets the default, is posted, and is put back into edit mode.
    // The row is left editing so the DateEdit bound below can write into it.
    if (!m_vyber.isEmpty()) {
        Status s = m_vyber.edit();
        if (s && dateOf(m_vyber.value(QStringLiteral("DatOd"))).isNull()) {
            s = m_vyber.setValue(QStringLiteral("DatOd"), DataReduction::latestCutoff(QDate::currentDate()));
            if (s)
                s = m_vyber.post();
            if (s)
                s = m_vyber.edit();
        }
        if (!s)
            tell(tellUser, s.message(), MessageKind::Error);
    }
    m_datum->setField(&m_vyber, QStringLiteral("DatOd"));
    m_edPrikaz->setFocus();
    m_edPrikaz->setCursorPosition(m_edPrikaz->text().size());
}

TFoTabulka::~TFoTabulka() = default;

void TFoTabulka::runStatement()
{
    // showResult runs even when the statement fails, so the grid is always rebound to the current
    // QTabulka.
    if (Status s = TableBrowser::open(m_tabulka, m_edPrikaz->text()); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
    showResult();
}

void TFoTabulka::showResult()
{
    // Every statement has its own columns.
    m_grid->setDataset(&m_tabulka);
}

void TFoTabulka::reduce()
{
    Prompts& prompts = Prompts::instance();
    // A date typed but not yet written has to reach the row and be posted before DatOd is read. If
    // the DateEdit commit fails, reduce returns without a message of its own.
    if (m_vyber.isEditing()) {
        if (Status s = m_datum->commit(); !s)
            return;
        if (Status s = m_vyber.post(); !s) {
            prompts.message(this, MessageKind::Error, s.message());
            return;
        }
    }
    // An empty selection row counts as no date, which gives the same warning as a blank field.
    const QDate cutoff = m_vyber.isEmpty() ? QDate() : dateOf(m_vyber.value(QStringLiteral("DatOd")));
    if (!cutoff.isValid()) {
        prompts.message(this, MessageKind::Warning, QStringLiteral("Není zadáno datum."));
        return;
    }
    if (!prompts.question(this, QStringLiteral("Redukce Datového souboru databáze SQL"),
                          QStringLiteral("Údaje s datem od zadaného zůstanou zachována.\nKonečný datový soubor se "
                                         "zmenší o vymazaná data.\n  \n! Máte před redukcí vytvořenou Zálohu dat ?"),
                          true, false)) {
        // Putting the row back into edit mode keeps the DateEdit usable after the user declines.
        m_vyber.edit();
        return;
    }
    // The browsed result holds no statement open while the database shrinks.
    m_tabulka.close();
    m_btRedLog->setEnabled(false);
    m_progress->setValue(0);
    // Each step first shows its title in an information message and then updates the bar. Unlike
    // the conversion window, this excludes user input, so nothing can be clicked while the
    // database shrinks.
    auto progress = [this, &prompts](int step, const QString& title) {
        prompts.message(this, MessageKind::Information, title);
        m_lbCekat->show();
        m_progress->show();
        m_progress->setValue(step - 1);
        // Painted before the statement blocks.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    auto done = DataReduction::reduce(m_shell.dataModule().spojeni(), cutoff, QDate::currentDate(), progress,
                                      prompts.messageFn(this));
    m_lbCekat->hide();
    m_progress->hide();
    m_btRedLog->setEnabled(true);
    // The finished notice appears only when the value returned by reduce is not empty. An error is
    // shown instead when reduce fails.
    if (!done)
        prompts.message(this, MessageKind::Error, done.message());
    else if (!done->isEmpty())
        prompts.message(this, MessageKind::Information,
                        QString(24, QLatin1Char(' ')) +
                            QStringLiteral("HOTOVO !\nPro dokonalé vyčištění souboru dat\nje potřeba provést úlohu "
                                           "alespoň 2x."));
    // Cached lookups are dropped because rows were deleted. A failing requery of the table list is
    // not reported here and leaves the grid as it was.
    m_shell.dataModule().forgetLookups();
    if (Status s = m_tabulka.requery(m_tableList); s)
        showResult();
    m_vyber.edit();
}

void TFoTabulka::closeEvent(QCloseEvent* event)
{
    // A pending date is kept only when the DateEdit commits, and the post result is not checked.
    // Afterwards both shared datasets are closed, and QTabulka is left holding the table-list
    // query instead of the last typed statement.
    if (m_vyber.isEditing() && m_datum->commit())
        m_vyber.post();
    m_vyber.close();
    m_tabulka.close();
    m_tabulka.setSql(m_tableList);
    QWidget::closeEvent(event);
}

} // namespace velmora
