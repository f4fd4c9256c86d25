/*
 * Lists, edits, prints and exports the facility's invoices, all held in the data module's shared
 * invoice dataset, to which the grid, navigator, search box and form are bound. A new row gets its
 * facility, unpaid flag and next number in startNew; a batch chosen in the batch picker then fills
 * batch, insurer, points, point value and amount through takePickedBatch when this window is
 * activated again. Leave checks on the form derive the dates, amount and item text while a row is
 * edited, and a save refreshes the batch and parameter datasets. The constructor installs
 * InvoiceStore and its own message function on the dataset, and the destructor restores the old
 * function and clears the hooks.
 */
#include "billing/TFoFaktury.h"

#include "app/ProgramDir.h"
#include "billing/InvoiceFile.h"
#include "billing/InvoiceReport.h"
#include "billing/InvoiceStore.h"
#include "billing/TFoDavVyb.h"
#include "codelists/CodeListWindow.h"
#include "codelists/FormChecks.h"
#include "data/PickResult.h"
#include "data/SqlValue.h"
#include "data/TDmVelmora.h"
#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"
#include "widgets/DatasetModel.h"
#include "widgets/DateEdit.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbMemo.h"
#include "widgets/DbNavigator.h"
#include "widgets/FacilityName.h"
#include "widgets/FormKeys.h"
#include "widgets/PickerLink.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::billing {

namespace {

// Days between issue and due date: an invoice issued on the 1st of a month falls due on the 15th.
constexpr int kDaysToPay = 14;

// Grid columns in display order; each is a field of the invoice dataset, and CisFa is also the
// field the search box locates on.
const QStringList kColumns = {QStringLiteral("CisFa"),     QStringLiteral("Davka"),     QStringLiteral("KodZP"),
                              QStringLiteral("ZkratZP"),   QStringLiteral("DatumVyst"), QStringLiteral("DatumOdes"),
                              QStringLiteral("DatumSplat"), QStringLiteral("CelkBody"), QStringLiteral("HodBodu"),
                              QStringLiteral("Celkem"),    QStringLiteral("Uhrada")};

// The button text names the listing a click switches to, not the one shown: with all invoices
// listed it offers the unpaid ones, and the other way round.
const QString kAllShown = QStringLiteral("Jen neuhrazené");
const QString kUnpaidShown = QStringLiteral("Zobrazit vše");

// A field value made only of spaces comes back empty, so callers can test for a missing batch with
// isEmpty.
QString trimmed(const Dataset& d, const char* field)
{
    return d.value(QString::fromLatin1(field)).toString().trimmed();
}

} // namespace

// A top-level window over the main widget, deleted on close, so the destructor runs after
// closeEvent and gives the shared dataset back its previous state.
TFoFaktury::TFoFaktury(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_dm(shell.dataModule()), m_db(m_dm.spojeni())
{
    setObjectName(QStringLiteral("TFoFaktury"));
    setWindowTitle(QStringLiteral("Faktury"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);
    Dataset& faktury = m_dm.QFaktury;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(new FacilityName(m_dm.QVybPar, shell.facilityIcz(), this));

    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("GrFaktury"));
    m_grid->setDataset(&faktury, kColumns);
    m_grid->datasetModel()->setTitle(QStringLiteral("DatumOdes"), QStringLiteral("Dat.Odesl."));
    m_grid->datasetModel()->setTitle(QStringLiteral("Celkem"), QStringLiteral("Celkem Kč"));
    layout->addWidget(m_grid, 1);

    auto* underGrid = new QHBoxLayout;
    layout->addLayout(underGrid);
    m_navigator = new DbNavigator(this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setDataset(&faktury);
    const std::pair<DbNavigator::Button, const char*> hints[] = {
        {DbNavigator::Last, "Poslední faktura"},    {DbNavigator::Next, "Následující faktura"},
        {DbNavigator::Prior, "Předchozí faktura"},  {DbNavigator::First, "První fakrura"},
        {DbNavigator::Insert, "Přidat fakturu"},    {DbNavigator::Delete, "Smazat fakturu"},
        {DbNavigator::Edit, "Opravit fakturu"},     {DbNavigator::Post, "Uložit fakturu"},
        {DbNavigator::Cancel, "Zrušit změny"},      {DbNavigator::Refresh, "Refresh na síti"}};
    for (const auto& [button, hint] : hints)
        m_navigator->setHint(button, QString::fromUtf8(hint));
    // A row is deleted only after the user confirms through the program's shared prompts.
    m_navigator->setDeleteQuestion([](QWidget* parent, const QString& text) {
        return Prompts::instance().question(parent, QStringLiteral("Potvrzení"), text);
    });
    underGrid->addWidget(m_navigator);
    underGrid->addWidget(new QLabel(QStringLiteral("(sestupně podle čísla faktury)"), this));
    underGrid->addStretch(1);
    underGrid->addWidget(new QLabel(QStringLiteral("Hledat"), this));
    m_edHledat = new QLineEdit(this);
    m_edHledat->setObjectName(QStringLiteral("EdHledat"));
    m_edHledat->setMaximumWidth(80);
    // The filter empties the search box whenever it gets focus, so each search starts from a blank
    // text.
    m_edHledat->installEventFilter(this);
    underGrid->addWidget(m_edHledat);
    underGrid->addWidget(new QLabel(QStringLiteral("Fakturu"), this));
    m_bbVybFa = new QPushButton(kAllShown, this);
    m_bbVybFa->setObjectName(QStringLiteral("BbVybFa"));
    underGrid->addWidget(m_bbVybFa);

    auto* group = new QGroupBox(QStringLiteral("Faktura"), this);
    group->setObjectName(QStringLiteral("GbFaktura"));
    layout->addWidget(group);
    auto* form = new QGridLayout(group);
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    // The number is set by startNew, so it can be neither typed nor focused.
    DbEdit* edCisFa = edit(new DbEdit(group), "EdCisFa", "CisFa");
    edCisFa->setReadOnly(true);
    edCisFa->setFocusPolicy(Qt::NoFocus);
    m_edDavka = edit(new DbEdit(group), "EdDavka", "Davka");
    m_edKodZP = edit(new DbEdit(group), "EdKodZP", "KodZP");
    m_lbZkrZP = label(QString());
    m_lbZkrZP->setObjectName(QStringLiteral("LbZkrZP"));
    form->addWidget(label(QStringLiteral("Číslo")), 0, 0);
    form->addWidget(edCisFa, 0, 1);
    form->addWidget(label(QStringLiteral("Dávka")), 0, 2);
    form->addWidget(m_edDavka, 0, 3);
    form->addWidget(label(QStringLiteral("ZP")), 0, 4);
    form->addWidget(m_edKodZP, 0, 5);
    form->addWidget(m_lbZkrZP, 0, 6);

    // edit returns the pointer it was given, so casting back yields the DateEdit just created.
    m_edDatVyst = static_cast<DateEdit*>(edit(new DateEdit(group), "EdDatVyst", "DatumVyst"));
    m_edDatOdesl = static_cast<DateEdit*>(edit(new DateEdit(group), "EdDatOdesl", "DatumOdes"));
    m_edDatSplat = static_cast<DateEdit*>(edit(new DateEdit(group), "EdDatSplat", "DatumSplat"));
    form->addWidget(label(QStringLiteral("Vystavení")), 1, 0);
    form->addWidget(m_edDatVyst, 1, 1);
    form->addWidget(label(QStringLiteral("Odeslání")), 1, 2);
    form->addWidget(m_edDatOdesl, 1, 3);
    form->addWidget(label(QStringLiteral("Splatnosti")), 1, 4);
    form->addWidget(m_edDatSplat, 1, 5);

    m_edBody = edit(new DbEdit(group), "EdBody", "CelkBody");
    m_edHodBodu = edit(new DbEdit(group), "EdHodBodu", "HodBodu");
    DbEdit* edCelkKc = edit(new DbEdit(group), "EdCelkKc", "Celkem");
    auto* chbUhrada = new DbCheckBox(QStringLiteral("Úhrada"), group);
    chbUhrada->setObjectName(QStringLiteral("ChBUhrada"));
    chbUhrada->setField(&faktury, QStringLiteral("Uhrada"));
    form->addWidget(label(QStringLiteral("Bodů")), 2, 0);
    form->addWidget(m_edBody, 2, 1);
    form->addWidget(label(QStringLiteral("Kč/bod")), 2, 2);
    form->addWidget(m_edHodBodu, 2, 3);
    form->addWidget(label(QStringLiteral("Kč")), 2, 4);
    form->addWidget(edCelkKc, 2, 5);
    form->addWidget(chbUhrada, 2, 6);

    m_edPolozka = edit(new DbEdit(group), "EdPolozka", "Polozka");
    m_edPolozka->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    form->addWidget(label(QStringLiteral("Položka")), 3, 0);
    form->addWidget(m_edPolozka, 3, 1, 1, 6);

    m_lbDopText = label(QStringLiteral("Doplňující text"));
    m_mDopText = new DbMemo(group);
    m_mDopText->setObjectName(QStringLiteral("MDopText"));
    m_mDopText->setField(&faktury, QStringLiteral("Zaver"));
    m_mDopText->setMaximumHeight(80);
    // The filter opens the comment texts on F7 or a double click in this memo.
    m_mDopText->installEventFilter(this);
    form->addWidget(m_lbDopText, 4, 0);
    form->addWidget(m_mDopText, 4, 1, 1, 6);

    auto* buttons = new QHBoxLayout;
    form->addLayout(buttons, 5, 0, 1, 7);
    buttons->addStretch(1);
    m_bbTiskFa = new QPushButton(QStringLiteral("Tisk"), group);
    m_bbTiskFa->setObjectName(QStringLiteral("BbTiskFa"));
    m_bbOdeslatFa = new QPushButton(QStringLiteral("Odeslat"), group);
    m_bbOdeslatFa->setObjectName(QStringLiteral("BbOdeslatFa"));
    m_bbOdeslatFa->setToolTip(QStringLiteral("Vytořit soubor FDavka k odeslání přes internet"));
    buttons->addWidget(m_bbTiskFa);
    buttons->addWidget(m_bbOdeslatFa);

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(m_status);

    // The batch picker offers the facility's regular batches without invoice, of the typed insurer.
    new PickerLink(m_edDavka, [this](const QString& present) {
        auto* picker = new TFoDavVyb(m_shell);
        // The picker is given the insurer code as typed, which may be empty, and the batch field's
        // current text; its choice is read later by takePickedBatch.
        picker->open(pos() + QPoint(40, 80), TFoDavVyb::WithoutInvoice, m_edKodZP->text().trimmed(), present);
    });
    new PickerLink(m_edKodZP, [this](const QString& present) {
        CodeLists::open(m_shell, QStringLiteral("TFoZdrPojP"), pos() + QPoint(60, 120), 1, present);
    });
    // Installed after the links' filters, so it runs first: the picked batch is read before the link
    // hands its number to the field and forgets the rest.
    installEventFilter(this);

    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    // F3 jumps to the search box from anywhere in the window.
    keys->setKey(Qt::Key_F3, [this] { m_edHledat->setFocus(); });
    keys->keepEnter(m_mDopText);

    auto* checks = new FormChecks(this);
    // Every date of an invoice is required: an empty one keeps the cursor.
    for (const auto& [date, name] : {std::pair{m_edDatOdesl, "DatumOdes"}, std::pair{m_edDatSplat, "DatumSplat"}})
        checks->onLeave(date, [this, field = QString::fromLatin1(name)] {
            // Outside editing the check always passes, so moving through rows is never blocked.
            return !editing() || dateOf(m_dm.QFaktury.value(field)).isValid();
        });
    // The issue date gives the sending date and the due date.
    checks->onLeave(m_edDatVyst, [this] {
        Dataset& f = m_dm.QFaktury;
        if (!editing())
            return true;
        // An empty or invalid issue date holds the cursor; a valid one overwrites both other dates
        // every time the field is left, even dates typed by hand.
        const QDate issued = dateOf(f.value(QStringLiteral("DatumVyst")));
        if (!issued.isValid())
            return false;
        f.setValue(QStringLiteral("DatumOdes"), issued);
        f.setValue(QStringLiteral("DatumSplat"), issued.addDays(kDaysToPay));
        return true;
    });
    // Leaving points or point value recomputes the amount, which in turn rebuilds the item text.
    for (DbEdit* figure : {m_edBody, m_edHodBodu})
        checks->onLeave(figure, [this] {
            if (editing())
                recompute();
            return true;
        });
    checks->onLeave(m_edDavka, [this] {
        // With no batch number the item text is left as it is.
        if (editing() && !trimmed(m_dm.QFaktury, "Davka").isEmpty())
            rebuildItem();
        return true;
    });

    // The edit follows the dataset, so this also covers another row and a new list.
    connect(m_edKodZP, &QLineEdit::textChanged, this, [this](const QString& code) { showInsurer(code); });
    // Each edit moves the current row by locating the trimmed text in the invoice number field.
    connect(m_edHledat, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_dm.QFaktury.locate(QStringLiteral("CisFa"), text.trimmed()); });
    // Enter in the search box moves on to the next control instead of doing anything else.
    connect(m_edHledat, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(m_bbVybFa, &QPushButton::clicked, this, [this] { list(!m_unpaidOnly); });
    connect(m_bbTiskFa, &QPushButton::clicked, this, &TFoFaktury::print);
    connect(m_bbOdeslatFa, &QPushButton::clicked, this, &TFoFaktury::writeFile);
    // Fires for an inserted row, so startNew fills the defaults before the user types.
    connect(&faktury, &Dataset::newRecord, this, &TFoFaktury::startNew);
    // Switching an existing invoice to editing puts the focus on the paid checkbox.
    connect(&faktury, &Dataset::edited, this, [chbUhrada] { chbUhrada->setFocus(); });
    connect(&faktury, &Dataset::posted, this, &TFoFaktury::saved);
    // Any change of the dataset state re-enables or disables printing and export.
    connect(&faktury, &Dataset::stateChanged, this, &TFoFaktury::updateOutputs);

    InvoiceStore::attachTo(faktury);
    // The previous function is kept for the destructor; meanwhile dataset messages appear as
    // dialogs of this window.
    m_previousMessages = faktury.messageFn();
    faktury.setMessageFn([this](MessageKind kind, const QString& text) { tell(text, kind); });

    // Starts with all invoices, then shows the abbreviation for the row that is current after the
    // query.
    list(false);
    showInsurer(m_edKodZP->text());
    show();
    raise();
    activateWindow();
    m_grid->setFocus();
}

// Puts back the previous message function and empties the before-post and after-write hooks and
// the post error text, so the shared dataset no longer calls into this window.
TFoFaktury::~TFoFaktury()
{
    Dataset& faktury = m_dm.QFaktury;
    faktury.setMessageFn(m_previousMessages);
    faktury.setBeforePost({});
    faktury.setAfterWrite({});
    faktury.setPostErrorMessage(QString());
}

DbEdit* TFoFaktury::edit(DbEdit* e, const char* name, const char* field)
{
    e->setObjectName(QString::fromLatin1(name));
    e->setField(&m_dm.QFaktury, QString::fromLatin1(field));
    return e;
}

bool TFoFaktury::editing() const
{
    return m_dm.QFaktury.isEditing();
}

// Only a new row takes a picked batch; an existing invoice keeps its batch when edited.
bool TFoFaktury::inserting() const
{
    return m_dm.QFaktury.state() == Dataset::State::Insert;
}

void TFoFaktury::list(bool unpaidOnly)
{
    Dataset& faktury = m_dm.QFaktury;
    // A pending edit is saved first; if the save fails, the listing, the flag and the button text
    // all stay as they were.
    if (faktury.isEditing() && !faktury.post())
        return;
    m_unpaidOnly = unpaidOnly;
    const auto query = InvoiceStore::list(m_shell.facilityIcz(), unpaidOnly);
    // A failed query is reported, but the flag and button text still switch to the requested
    // listing.
    if (Status s = faktury.requery(query.sql, query.params); !s)
        tell(s.message(), MessageKind::Error);
    m_bbVybFa->setText(unpaidOnly ? kUnpaidShown : kAllShown);
    updateOutputs();
}

// Fills a newly inserted row: facility, unpaid, and the next number from InvoiceStore for this
// facility; without a number the field stays empty and a warning is shown.
void TFoFaktury::startNew()
{
    Dataset& faktury = m_dm.QFaktury;
    faktury.setValue(QStringLiteral("ICZ"), m_shell.facilityIcz());
    faktury.setValue(QStringLiteral("Uhrada"), false);
    InvoiceStore store(m_db);
    if (const auto number = store.nextNumber(m_shell.facilityIcz()); number)
        faktury.setValue(QStringLiteral("CisFa"), *number);
    else
        tell(number.message(), MessageKind::Warning);
    // Focus goes to the batch field, where the batch picker can be opened.
    m_edDavka->setFocus();
}

bool TFoFaktury::eventFilter(QObject* watched, QEvent* event)
{
    // Every activation looks for a pick made for this form's batch field; takePickedBatch returns
    // at once when there is none.
    if (watched == this && event->type() == QEvent::WindowActivate)
        takePickedBatch();
    if (watched == m_edHledat && event->type() == QEvent::FocusIn)
        m_edHledat->clear();
    if (watched == m_mDopText) {
        const bool pickText =
            (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) ||
            event->type() == QEvent::MouseButtonDblClick;
        if (pickText) {
            // The comment texts put the chosen text on the clipboard, for pasting here.
            CodeLists::open(m_shell, QStringLiteral("TFoTexty"), pos() + QPoint(7, 54), 1);
            // The key or click is consumed, so F7 types nothing into the memo and the double click
            // selects no word.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFoFaktury::takePickedBatch()
{
    PickResult& picked = PickResult::shared();
    Dataset& faktury = m_dm.QFaktury;
    // Nothing is taken unless the shared pick result was asked for this batch field, the row is
    // being inserted and a batch number was picked.
    if (!picked.isAsking(m_edDavka->field()) || !inserting() || picked.text(0).isEmpty())
        return;
    // Texts as the picker showed them: batch, insurer, points, point value, amount.
    const struct
    {
        int text;
        const char* field;
    } taken[] = {{0, "Davka"}, {1, "KodZP"}, {2, "CelkBody"}, {3, "HodBodu"}, {4, "Celkem"}};
    // Each text goes through the field's own conversion; the first one refused stops the take,
    // leaving the fields already set in place and the dates untouched.
    for (const auto& [text, field] : taken)
        if (Field* f = faktury.field(QString::fromLatin1(field)); f && !f->setText(picked.text(text)))
            return;
    const QDate today = QDate::currentDate();
    faktury.setValue(QStringLiteral("Uhrada"), false);
    faktury.setValue(QStringLiteral("DatumVyst"), today);
    faktury.setValue(QStringLiteral("DatumOdes"), today);
    // Issued and sent today, due 14 days later; the amount stays as picked and is not recomputed
    // here.
    faktury.setValue(QStringLiteral("DatumSplat"), today.addDays(kDaysToPay));
    // The item text is rebuilt from the batch, points and point value just taken.
    rebuildItem();
    m_edDatVyst->setFocus();
}

void TFoFaktury::showInsurer(const QString& code)
{
    const QString insurer = code.trimmed();
    QString abbreviation;
    if (!insurer.isEmpty())
        if (auto found = m_db.scalar(QStringLiteral("select Zkratka from ZdrPoj where KodZP=:zp"),
                                     {{QStringLiteral(":zp"), insurer}});
            found)
            abbreviation = found->toString();
    m_lbZkrZP->setText(abbreviation);
    // Private payers get a closing text on their invoice.
    const bool privatePayer = insurer.startsWith(u'9');
    m_mDopText->setVisible(privatePayer);
    m_lbDopText->setVisible(privatePayer);
}

// Sets the amount from point value and points, and then the item text; an empty or unreadable
// point value falls back to a default-constructed Money.
void TFoFaktury::recompute()
{
    Dataset& faktury = m_dm.QFaktury;
    const auto pointValue = Money::fromVariant(faktury.value(QStringLiteral("HodBodu")));
    const qint64 points = faktury.value(QStringLiteral("CelkBody")).toLongLong();
    faktury.setValue(QStringLiteral("Celkem"), pointValue.value_or(Money()).timesPoints(points).toString());
    rebuildItem();
}

// The item text is built by InvoiceStore from the trimmed batch number, the points and the point
// value, with the same fallback for the point value as recompute.
void TFoFaktury::rebuildItem()
{
    Dataset& faktury = m_dm.QFaktury;
    const auto pointValue = Money::fromVariant(faktury.value(QStringLiteral("HodBodu")));
    faktury.setValue(QStringLiteral("Polozka"),
                     InvoiceStore::itemText(trimmed(faktury, "Davka"),
                                            faktury.value(QStringLiteral("CelkBody")).toLongLong(),
                                            pointValue.value_or(Money())));
}

void TFoFaktury::saved()
{
    // The save marked the batch invoiced and may have moved the counter.
    Dataset& faktury = m_dm.QFaktury;
    // The key is taken before the refreshes, which may move the current row, so the saved invoice
    // becomes current again afterwards.
    const QVariantList key = faktury.currentKey();
    // The batch and parameter datasets are reread so that other windows see the invoiced batch and
    // the new counter.
    m_dm.QDavky.refresh();
    m_dm.QVybPar.refresh();
    faktury.refresh();
    faktury.locateKey(key);
    updateOutputs();
}

// Printing and the invoice file work only on a saved row, so both buttons are off while editing.
void TFoFaktury::updateOutputs()
{
    const bool browsing = !editing();
    m_bbTiskFa->setEnabled(browsing);
    m_bbOdeslatFa->setEnabled(browsing);
}

// Picks the report by insurer code, loads the invoice's data by its ID, runs the report and prints
// it; any failing step stops with an error message.
void TFoFaktury::print()
{
    Dataset& faktury = m_dm.QFaktury;
    // An empty list prints nothing and says nothing, unlike writeFile.
    if (faktury.isEmpty())
        return;
    const QString name = InvoiceReport::nameFor(trimmed(faktury, "KodZP"));
    MemoryReportData data;
    if (Status s = InvoiceReport::load(m_db, faktury.value(QStringLiteral("IDFaktury")).toInt(), data); !s) {
        tell(s.message(), MessageKind::Error);
        return;
    }
    const auto report = ReportLibrary::holding(m_shell.programDir().path(), name).run(name, data);
    if (!report) {
        tell(report.message(), MessageKind::Error);
        return;
    }
    if (const auto printed = Prompts::instance().print(this, *report); !printed)
        tell(printed.message(), MessageKind::Error);
}

void TFoFaktury::writeFile()
{
    Dataset& faktury = m_dm.QFaktury;
    if (faktury.isEmpty()) {
        tell(QStringLiteral("Nejsou data pro vytvoření souboru FDavka."), MessageKind::Information);
        return;
    }
    // The file goes to the Odeslat subfolder of the program folder, created when missing.
    const QString folder = m_shell.programDir().subfolder(QStringLiteral("Odeslat"));
    QDir().mkpath(folder);
    InvoiceFile file(m_db);
    // The result carries either the written file's path or the message shown as a warning.
    const auto path = file.write(faktury.value(QStringLiteral("IDFaktury")).toInt(), folder);
    if (!path) {
        tell(path.message(), MessageKind::Warning);
        return;
    }
    tell(QStringLiteral("Byl vytvořen soubor %1\nk odeslání přes internetový portál ZP.").arg(QDir::toNativeSeparators(*path)),
         MessageKind::Information);
}

void TFoFaktury::tell(const QString& text, MessageKind kind)
{
    // Empty texts, such as from a status without message, show no dialog.
    if (!text.isEmpty())
        Prompts::instance().message(this, kind, text);
}

void TFoFaktury::closeEvent(QCloseEvent* event)
{
    Dataset& faktury = m_dm.QFaktury;
    // Unsaved changes are dropped without asking before the dataset is closed.
    if (faktury.isEditing())
        faktury.cancel();
    m_dm.QFaktury.close();
    // Parameters are reread because saves may have moved the invoice counter.
    m_dm.QParam.refresh();
    m_dm.QVybPar.refresh();
    event->accept();
}

} // namespace velmora::billing
