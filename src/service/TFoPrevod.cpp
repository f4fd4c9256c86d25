/*
 * A window that lists the conversion groups from Conversion::items in three columns, each with a
 * checkbox and a hidden marker label, and runs the ticked, enabled groups in the order items()
 * gives them. The same button starts a run and, while it runs, reads "Stop". m_running and m_stop
 * are shared by convert, the progress callback and closeEvent. Because the progress callback
 * processes events, a second click on the button re-enters convert and only sets m_stop. Once the
 * groups are done, cached lookups are dropped and QParam is refreshed. Closing the window marks
 * the shell's start-up steps as pending.
 */
#include "service/TFoPrevod.h"

#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "data/TDmVelmora.h"
#include "service/Conversion.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

TFoPrevod::TFoPrevod(Shell& shell) : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell)
{
    setObjectName(QStringLiteral("TFoPrevod"));
    setWindowTitle(QStringLiteral("Převod dat"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(472, 371);
    QPalette navy = palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    setPalette(navy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Headings go in the odd grid columns 1, 3 and 5. Each item's marker label sits in the even
    // column to the left of its checkbox.
    const char* headings[][2] = {{"LbCiselniky", "Číselníky"}, {"LbVystup", "Výstupy"}, {"Lbevidence", "Evidence"}};
    for (int c = 0; c < 3; ++c) {
        auto* heading = new QLabel(QString::fromUtf8(headings[c][1]), this);
        heading->setObjectName(QString::fromLatin1(headings[c][0]));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        grid->addWidget(heading, 0, c * 2 + 1);
    }
    // One next-free row per column, starting below the headings. A second item in column 2 lands
    // in row 2, with its label in grid column 4 and its box in column 5.
    int rows[3] = {1, 1, 1};
    for (const Conversion::Item& item : Conversion::items()) {
        const QString key = QString::fromLatin1(item.key);
        auto* label = new QLabel(QStringLiteral(">"), this);
        label->setObjectName(QStringLiteral("Lb") + key);
        label->hide();
        auto* box = new QCheckBox(QString::fromUtf8(item.caption), this);
        box->setObjectName(QStringLiteral("ChBox") + key);
        const int row = rows[item.column]++;
        grid->addWidget(label, row, item.column * 2);
        grid->addWidget(box, row, item.column * 2 + 1);
        // Both hashes are keyed by item.key, and convert looks the widgets up again by that key,
        // so each key maps to exactly one box and one label.
        m_boxes.insert(key, box);
        m_labels.insert(key, label);
    }

    auto* run = new QHBoxLayout;
    layout->addLayout(run);
    m_lbCitac = new QLabel(this);
    m_lbCitac->setObjectName(QStringLiteral("LbCitac"));
    m_lbCitac->hide();
    run->addWidget(m_lbCitac);
    run->addStretch(1);
    m_btPrevod = new QPushButton(QStringLiteral("Převod"), this);
    m_btPrevod->setObjectName(QStringLiteral("BtPrevod"));
    QFont bold = m_btPrevod->font();
    bold.setBold(true);
    m_btPrevod->setFont(bold);
    run->addWidget(m_btPrevod);

    auto* lbScript = new QLabel(QStringLiteral("Script SQL"), this);
    lbScript->setObjectName(QStringLiteral("LbScript"));
    layout->addWidget(lbScript);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoScr"));
    m_memo->setReadOnly(true);
    layout->addWidget(m_memo, 1);

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->showHint(QStringLiteral(" Zaškrtnuté položky budou převedeny pomocí scriptů SQL. Nutno dodržet pořadí!"));
    layout->addWidget(m_status);

    connect(m_btPrevod, &QPushButton::clicked, this, &TFoPrevod::convert);
    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::CTRL | Qt::Key_F11, [this] { allowAll(); });
    keys->setKey(Qt::Key_Escape, [this] { close(); });

    // On a database in use only the code lists the insurers distribute may be reloaded.
    const auto used = Conversion::inUse(m_shell.dataModule().spojeni());
    if (!used)
        Prompts::instance().message(this, MessageKind::Error, used.message());
    // When the in-use check itself fails, the window takes the restrictive branch and enables only
    // the code-list groups. Ctrl+F11 (allowAll) can still enable every group.
    if (!used || *used) {
        setWindowTitle(QStringLiteral("Převod dat pomocí scriptů SQL"));
        for (const Conversion::Item& item : Conversion::items())
            m_boxes.value(QString::fromLatin1(item.key))->setEnabled(item.codeList);
    }
}

TFoPrevod::~TFoPrevod() = default;

void TFoPrevod::allowAll()
{
    setWindowTitle(QStringLiteral("Převod dat z Brendix"));
    for (QCheckBox* box : std::as_const(m_boxes))
        box->setEnabled(true);
}

void TFoPrevod::convert()
{
    // This branch runs from inside the progress callback's processEvents when Stop is clicked. The
    // running Conversion::run sees m_stop through stopRequested, and the outer loop breaks before
    // the next group.
    if (m_running) {
        // The running script ends after its current statement; no further group starts.
        m_stop = true;
        m_btPrevod->setText(QStringLiteral("Převod"));
        m_lbCitac->hide();
        return;
    }
    m_running = true;
    m_stop = false;
    m_btPrevod->setText(QStringLiteral("Stop"));
    m_lbCitac->setText(QStringLiteral("0"));
    m_lbCitac->show();
    m_memo->setPlainText(QStringLiteral("Čekejte prosím !"));

    Prompts& prompts = Prompts::instance();
    Conversion::Options options;
    options.scriptDir = m_shell.programDir().scriptDir();
    options.adminPassword = Settings(m_shell.programDir().settingsFile()).value(QStringLiteral("DB"), QStringLiteral("AdminPsw"));
    // Called from ScriptRunner before each statement with the running insert count.
    options.progress = [this](int inserts) {
        m_lbCitac->setText(QString::number(inserts));
        // Lets the user press Stop between statements.
        QApplication::processEvents();
    };
    options.stopRequested = [this] { return m_stop; };
    options.tell = prompts.messageFn(this);
    Database& db = m_shell.dataModule().spojeni();
    for (const Conversion::Item& item : Conversion::items()) {
        if (m_stop)
            break;
        const QString key = QString::fromLatin1(item.key);
        QCheckBox* box = m_boxes.value(key);
        // A box that is ticked but disabled, for example a non-code-list group on a database in
        // use, is skipped.
        if (!box->isChecked() || !box->isEnabled())
            continue;
        QLabel* label = m_labels.value(key);
        label->setText(QStringLiteral(">"));
        label->show();
        m_memo->appendPlainText(QString::fromUtf8(item.caption).trimmed());
        const auto done = Conversion::run(db, item, options);
        if (!done) {
            prompts.message(this, MessageKind::Error, done.message());
            // A failing group ends the whole run, so the groups after it are not attempted. Its
            // box stays ticked.
            break;
        }
        // The marker changes from ">" to the insert count of the finished group.
        label->setText(QString::number(done->inserts));
        m_lbCitac->clear();
        // A group ended by Stop keeps its tick, so the next run starts it again.
        if (!done->stopped)
            box->setChecked(false);
    }
    // Whole tables were replaced: nothing cached from them holds.
    m_shell.dataModule().forgetLookups();
    // QParam is refreshed only when it is already open, and never opened here.
    if (Dataset& param = m_shell.dataModule().QParam; param.isActive())
        param.refresh();
    m_running = false;
    m_btPrevod->setText(QStringLiteral("Převod"));
}

void TFoPrevod::closeEvent(QCloseEvent* event)
{
    // Closing during a run is refused and only requests a stop. The user has to close the window
    // again once convert has returned.
    if (m_running) {
        m_stop = true;
        event->ignore();
        return;
    }
    // The next activation of the main window connects again and runs the start-up steps over the new data.
    m_shell.markStartUpPending();
    QWidget::closeEvent(event);
}

} // namespace velmora
