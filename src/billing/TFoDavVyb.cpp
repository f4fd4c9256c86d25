/*
 * A picker window over the data module's shared batch dataset QDavky. It requeries that dataset
 * with BatchLists queries and lets only the Faktura flag be edited. On Enter or double click it
 * hands the current batch's kPicked texts and date to the shared PickResult, then closes. Because
 * the dataset is shared, the constructor makes the other shown columns read-only, and closeEvent
 * restores their former flags and requeries the dataset with BatchLists::all. `open` fills and
 * shows the window after construction.
 */
#include "billing/TFoDavVyb.h"

#include "app/ProgramDir.h"
#include "data/PickResult.h"
#include "data/SqlValue.h"
#include "data/TDmVelmora.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::billing {

namespace {

// The grid columns in display order. Every one except kFlag is made read-only while the window is
// open.
const QStringList kColumns = {QStringLiteral("ICZ"),    QStringLiteral("Davka"),   QStringLiteral("Druh"),
                              QStringLiteral("KodZP"),  QStringLiteral("TypPoj"),  QStringLiteral("Datum"),
                              QStringLiteral("Vykony"), QStringLiteral("Minuty"),  QStringLiteral("Body"),
                              QStringLiteral("HodBodu"), QStringLiteral("HodKc"), QStringLiteral("Faktura"),
                              QStringLiteral("CisFa")};
const QString kFlag = QStringLiteral("Faktura");
// What a pick hands back, in order.
const QStringList kPicked = {QStringLiteral("Davka"), QStringLiteral("KodZP"), QStringLiteral("Body"),
                             QStringLiteral("HodBodu"), QStringLiteral("HodKc")};

const QString kWithoutInvoice = QStringLiteral("Dávky bez faktury");
const QString kOfInsurer = QStringLiteral("Dávky pro vybranou ZP");

} // namespace

TFoDavVyb::TFoDavVyb(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_davky(shell.dataModule().QDavky)
{
    setObjectName(QStringLiteral("TFoDavVyb"));
    setWindowTitle(QStringLiteral("Přehled dávek"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 380);
    // All result texts are blanked when the window is created, so a window closed without a pick
    // leaves no texts from an earlier pick.
    PickResult& result = PickResult::shared();
    for (int i = 0; i < PickResult::kTexts; ++i)
        result.setText(i, QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("FoGrid"));
    m_grid->setDataset(&m_davky, kColumns);
    m_grid->datasetModel()->setTitle(QStringLiteral("Druh"), QStringLiteral("Typ"));
    m_grid->datasetModel()->setTitle(QStringLiteral("TypPoj"), QStringLiteral("TP"));
    m_grid->installEventFilter(this);
    // A double click while a cell is being edited does not pick, so the flag can be edited with
    // the mouse.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_grid->isCellEditing())
            pick();
    });
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    m_navigator = new DbNavigator(this);
    m_navigator->setObjectName(QStringLiteral("FoNavigator"));
    m_navigator->setDataset(&m_davky);
    m_navigator->setVisibleButtons(DbNavigator::kMoves | DbNavigator::Edit | DbNavigator::Post |
                                   DbNavigator::Cancel | DbNavigator::Refresh);
    connect(m_navigator, &DbNavigator::clicked, this, [this](DbNavigator::Button b) { navigatorClicked(int(b)); });
    bottom->addWidget(m_navigator);
    bottom->addStretch(1);
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        bottom->addWidget(b);
        return b;
    };
    m_bbBezFa = button("BbBezFa", QStringLiteral("Dávky bez Fa"));
    m_bbZobrazZP = button("BbZobrazZP", QStringLiteral("Dávky vybrané ZP"));
    m_bbZobrazVse = button("BbZobrazVse", QStringLiteral("Zobrazit vše"));
    connect(m_bbBezFa, &QPushButton::clicked, this, [this] {
        list(kWithoutInvoice, BatchLists::forPicker(m_shell.facilityIcz(), BatchLists::PickerMode::WithoutInvoice, {}));
    });
    connect(m_bbZobrazZP, &QPushButton::clicked, this, [this] {
        // The insurer comes from the current row. With an empty list it is blank, and regularOf
        // then adds no KodZP filter, listing every regular batch of the facility.
        const QString insurer = m_davky.isEmpty() ? QString() : m_davky.value(QStringLiteral("KodZP")).toString();
        list(kOfInsurer, BatchLists::regularOf(m_shell.facilityIcz(), insurer));
    });
    connect(m_bbZobrazVse, &QPushButton::clicked, this, [this] {
        list(QStringLiteral("Přehled dávek"), BatchLists::allRegular(m_shell.facilityIcz()));
    });

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("FoStatusBar"));
    layout->addWidget(m_status);

    auto* keys = new FormKeys(this);
    keys->keepEnter(m_grid);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::Key_Escape, [this] {
        PickResult::shared().clear();
        close();
    });

    // Only the invoice flag is edited here.
    for (const QString& column : kColumns) {
        if (column == kFlag)
            continue;
        if (Field* f = m_davky.field(column)) {
            m_readOnlyBefore.insert(column, f->isReadOnly());
            f->setReadOnly(true);
        }
    }
}

void TFoDavVyb::open(QPoint position, Mode mode, const QString& insurer, const QString& number)
{
    // Any mode other than AllByDate lists batches without an invoice. The caption reflects whether
    // an insurer narrows the list.
    const BatchLists::PickerMode listed =
        mode == AllByDate ? BatchLists::PickerMode::AllByDate : BatchLists::PickerMode::WithoutInvoice;
    QString caption = insurer.trimmed().isEmpty() ? kWithoutInvoice : kOfInsurer;
    if (mode == AllByDate) {
        caption = QStringLiteral("Přehled všech dávek dle datumu");
        // The date-ordered mode offers no other lists, so the three list buttons are hidden.
        m_bbBezFa->hide();
        m_bbZobrazZP->hide();
        m_bbZobrazVse->hide();
    }
    move(position);
    list(caption, BatchLists::forPicker(m_shell.facilityIcz(), listed, insurer));
    // A given batch number becomes the current row, if the list contains it.
    if (!number.trimmed().isEmpty())
        m_davky.locate(QStringLiteral("Davka"), number.trimmed());
    show();
    raise();
    activateWindow();
    m_grid->setFocus();
}

void TFoDavVyb::list(const QString& caption, const BatchLists::Query& query)
{
    // A pending flag edit is posted first. If the post fails, the list and the title stay as they
    // were.
    if (m_davky.isEditing() && !m_davky.post())
        return;
    m_grid->setCellEditing(false);
    // A failed requery is reported, but the title still changes to the new caption.
    if (Status s = m_davky.requery(query.sql, query.params); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
    setWindowTitle(caption);
}

void TFoDavVyb::navigatorClicked(int button)
{
    // Cell editing is turned on only when Edit actually put the dataset into edit state. Any other
    // button turns it off.
    const bool editing = button == DbNavigator::Edit && m_davky.isEditing();
    m_grid->setCellEditing(editing);
    if (editing) {
        // Puts the cursor on the Faktura cell of the current record, which is the only editable
        // one.
        const int column = m_grid->datasetModel()->columnOf(kFlag);
        m_grid->setCurrentIndex(m_grid->datasetModel()->index(m_davky.recNo(), column));
    }
    m_grid->setFocus();
}

void TFoDavVyb::pick()
{
    // With no rows nothing is picked, and the window stays open.
    if (m_davky.isEmpty())
        return;
    QStringList texts;
    for (const QString& name : kPicked)
        texts << m_davky.displayText(m_davky.recNo(), m_davky.field(name)).trimmed();
    PickResult::shared().set(texts, dateOf(m_davky.value(QStringLiteral("Datum"))));
    close();
}

bool TFoDavVyb::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter while a cell is being edited goes on to the grid instead of picking.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_grid->isCellEditing()) {
            pick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFoDavVyb::closeEvent(QCloseEvent* event)
{
    // A pending flag edit is discarded on close, not posted.
    if (m_davky.isEditing())
        m_davky.cancel();
    m_grid->setCellEditing(false);
    for (auto it = m_readOnlyBefore.constBegin(); it != m_readOnlyBefore.constEnd(); ++it)
        if (Field* f = m_davky.field(it.key()))
            f->setReadOnly(it.value());
    // Requeries with BatchLists::all, so the shared dataset no longer carries this window's
    // facility filter.
    const BatchLists::Query all = BatchLists::all();
    m_davky.requery(all.sql, all.params);
    event->accept();
}

} // namespace velmora::billing
