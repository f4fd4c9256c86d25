/*
 * Builds the facility-parameters window: bound edit fields in captioned group boxes over the data
 * module's shared QParam dataset, plus a navigator, a password button and a status line. The
 * constructor re-reads the dataset, lays out the groups, and connects navigator and dataset
 * signals to refreshCaption. It also attaches checks that run when focus enters or leaves the IČO,
 * DIČ, account and one-letter choice fields. While the first facility row is unfilled, inserting
 * is refused and that row is put into edit instead. Closing cancels any pending edit and asks the
 * shell to redo its start-up reading.
 */
#include "codelists/TFoParam.h"

#include "app/Login.h"
#include "app/ProgramDir.h"
#include "codelists/CodeListRules.h"
#include "codelists/CodeListWindow.h"
#include "codelists/FormChecks.h"
#include "data/Dataset.h"
#include "data/Kontroly.h"
#include "data/TDmVelmora.h"
#include "widgets/DbEdit.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/DbMemo.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Returns a captioned group box and hands its grid back through the reference parameter, so the
// constructor can reuse one QGridLayout* variable for each box in turn. The grid is installed as
// the box's layout, so the box owns it.
QGroupBox* group(QWidget* parent, const char* name, const QString& caption, QGridLayout*& grid)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    return box;
}

} // namespace

// Makes a DbEdit owned by the form and bound to the field. It binds to the given dataset, or to
// m_param when none is passed, which is the default; only the database version field passes
// another dataset.
DbEdit* TFoParam::edit(const char* name, const char* field, Dataset* dataset)
{
    auto* e = new DbEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setField(dataset ? dataset : &m_param, QString::fromLatin1(field));
    return e;
}

// m_param is a reference to the data module's QParam, so every other user of that dataset sees
// this form's position and edits. The Qt::Window flag makes the form a top-level window that is
// still owned by the main widget.
TFoParam::TFoParam(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_param(shell.dataModule().QParam)
{
    setObjectName(QStringLiteral("TFoParam"));
    // The form is deleted after it closes, so closeEvent is the last point where a pending edit
    // can be cancelled.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 420);
    move(shell.codeListPosition());
    TDmVelmora& dm = shell.dataModule();
    // Read again: the first login of a new database has made its first row since the list was opened.
    if (m_param.isActive())
        m_param.refresh();
    else
        m_param.open();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // Stretch factors 3 and 2 give the left column three fifths of the spare width.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    QGridLayout* g = nullptr;
    // group() reassigns g, so each block of addWidget calls below fills the grid of the box just
    // added.
    left->addWidget(group(this, "GBAdresa", QStringLiteral("Adresa"), g));
    g->addWidget(label(QStringLiteral("Název")), 0, 0);
    g->addWidget(edit("EdNazev", "Nazev"), 0, 1, 1, 3);
    // The second name line has no label of its own and sits under the first, in columns 1 to 3.
    g->addWidget(edit("EdDodNaz", "DodNaz"), 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Ulice")), 2, 0);
    g->addWidget(edit("EdUlice", "Ulice"), 2, 1, 1, 3);
    DbEdit* edPSC = edit("EdPSC", "PSC");
    // Caps typing at 6 characters; the edit is also linked to the Misto field further down.
    edPSC->setMaxLength(6);
    edPSC->setMaximumWidth(70);
    g->addWidget(label(QStringLiteral("PSČ")), 3, 0);
    g->addWidget(edPSC, 3, 1);
    g->addWidget(edit("EdMisto", "Misto"), 3, 2, 1, 2);
    DbEdit* edICO = edit("EdICO", "ICO");
    // Caps typing at 8 characters; the content itself is checked by CheckIco when focus leaves the
    // edit.
    edICO->setMaxLength(8);
    DbEdit* edDIC = edit("EdDIC", "DIC");
    g->addWidget(label(QStringLiteral("IČO")), 4, 0);
    g->addWidget(edICO, 4, 1);
    g->addWidget(label(QStringLiteral("DIČ")), 4, 2);
    g->addWidget(edDIC, 4, 3);

    left->addWidget(group(this, "GBUcet", QStringLiteral("Bankovní účet"), g));
    g->addWidget(label(QStringLiteral("Název")), 0, 0);
    g->addWidget(edit("EdBanka", "Banka"), 0, 1);
    DbEdit* edUcet = edit("EdUcet", "Ucet");
    // The tooltip shows the account layout that accountFault checks when focus leaves the edit.
    edUcet->setToolTip(QStringLiteral("pppppp-cccccccccc/bbbb"));
    g->addWidget(label(QStringLiteral("Číslo")), 1, 0);
    g->addWidget(edUcet, 1, 1);

    left->addWidget(group(this, "GBKontakt", QStringLiteral("Kontakt"), g));
    g->addWidget(label(QStringLiteral("Osoba")), 0, 0);
    g->addWidget(edit("EdOsoba", "Osoba"), 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Telefon")), 1, 0);
    g->addWidget(edit("EdTelefon", "Telefon"), 1, 1);
    g->addWidget(label(QStringLiteral("e-mail")), 1, 2);
    g->addWidget(edit("EdMail", "Mail"), 1, 3);

    right->addWidget(group(this, "GBKody", QStringLiteral("Smluvní kódy"), g));
    DbEdit* edSmlZar = edit("EdSmlZar", "SmlZariz");
    edSmlZar->setToolTip(QStringLiteral("IČZ"));
    g->addWidget(label(QStringLiteral("Zařízení")), 0, 0);
    g->addWidget(edSmlZar, 0, 1);
    auto* edSmlOdb = new DbLookupCombo(this);
    edSmlOdb->setObjectName(QStringLiteral("EdSmlOdb"));
    edSmlOdb->setField(&m_param, QStringLiteral("SmlOdb"));
    // Stores the KodOdb of the chosen QOdborP row into SmlOdb, and lists the KodOdb and Nazev
    // columns in the popup.
    edSmlOdb->setList(&dm.QOdborP, QStringLiteral("KodOdb"), {QStringLiteral("KodOdb"), QStringLiteral("Nazev")});
    edSmlOdb->view()->setMinimumWidth(150);
    g->addWidget(label(QStringLiteral("Odbornosti")), 1, 0);
    g->addWidget(edSmlOdb, 1, 1);
    DbEdit* edSmlPrac = edit("EdSmlPrac", "SmlPrac");
    edSmlPrac->setToolTip(QStringLiteral("IČP"));
    g->addWidget(label(QStringLiteral("Pracovníka")), 2, 0);
    g->addWidget(edSmlPrac, 2, 1);
    auto* lbFaVP = label(QStringLiteral("Typ fakturace"));
    lbFaVP->setObjectName(QStringLiteral("LbFaVP"));
    DbEdit* edFaVP = edit("EdFaVP", "FaVP");
    edFaVP->setToolTip(QStringLiteral("Výkonová / Paušální"));
    // Hidden, yet still placed in the grid, and its one-letter check is attached below, so it only
    // needs show() to be used.
    lbFaVP->hide();
    edFaVP->hide();
    g->addWidget(lbFaVP, 3, 0);
    g->addWidget(edFaVP, 3, 1);

    right->addWidget(group(this, "GBZapOR", QStringLiteral("Údaje z obchodního rejstříku / Živnostenského listu"), g));
    auto* memZapOR = new DbMemo(this);
    memZapOR->setObjectName(QStringLiteral("MemZapOR"));
    memZapOR->setField(&m_param, QStringLiteral("ZapOR"));
    memZapOR->setMaximumHeight(70);
    g->addWidget(memZapOR, 0, 0);

    right->addWidget(group(this, "GBOstatni", QString(), g));
    g->addWidget(label(QStringLiteral("Počet pracovníků")), 0, 0);
    g->addWidget(edit("EdPocetPrac", "PocetPrac"), 0, 1);
    DbEdit* edFaktura = edit("EdFaktura", "Faktura");
    QFont bold = edFaktura->font();
    bold.setBold(true);
    edFaktura->setFont(bold);
    edFaktura->setToolTip(QStringLiteral("Max 6-ti místný údaj!"));
    g->addWidget(label(QStringLiteral("Číslo následující faktury")), 1, 0);
    g->addWidget(edFaktura, 1, 1);
    DbEdit* edTypKarty = edit("EdTypKarty", "TypKarty");
    g->addWidget(label(QStringLiteral("Vzhled karty pacienta ")), 2, 0);
    g->addWidget(edTypKarty, 2, 1);

    right->addWidget(group(this, "GBProgram", QStringLiteral("Program  Verze:24.c"), g));
    // edVerze reads from QVerDat, so that dataset is opened here only if nobody has opened it yet.
    if (!dm.QVerDat.isActive())
        dm.QVerDat.open();
    DbEdit* edVerze = edit("EdVerze", "VerDat", &dm.QVerDat);
    edVerze->setReadOnly(true);
    // Read-only and unfocusable, so the tab order skips it; the grey background marks it as
    // display-only.
    edVerze->setFocusPolicy(Qt::NoFocus);
    edVerze->setStyleSheet(QStringLiteral("background: #d4d0c8"));
    g->addWidget(label(QStringLiteral("Verze databáze")), 0, 0);
    g->addWidget(edVerze, 0, 1);

    auto* bottom = new QHBoxLayout;
    auto* navigator = new DbNavigator(this);
    navigator->setObjectName(QStringLiteral("Navigator"));
    navigator->setDataset(&m_param);
    // Replaces the navigator's own insert. While the first facility is unfilled, that row is
    // opened for editing, an error is shown and no row is added; otherwise a plain insert follows.
    navigator->setAction(DbNavigator::Insert, [this] {
        if (firstFacilityMissing()) {
            editFirstFacility();
            m_status->showError(QStringLiteral(" Nejdříve vyplňte a uložte údaje prvního pracoviště."));
            return;
        }
        m_param.insert();
    });
    navigator->setDeleteQuestion([](QWidget* parent, const QString& text) {
        return Prompts::instance().question(parent, QStringLiteral("Potvrzení"), text);
    });
    // Kept as members because refreshCaption toggles their visibility; both must exist before
    // refreshCaption is first called below.
    m_lbHeslo = label(QStringLiteral("Přístupové heslo"));
    m_lbHeslo->setObjectName(QStringLiteral("LbHeslo"));
    m_btHeslo = new QPushButton(QStringLiteral("Nové heslo..."), this);
    m_btHeslo->setObjectName(QStringLiteral("BtHeslo"));
    m_btHeslo->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(navigator);
    bottom->addStretch(1);
    bottom->addWidget(m_lbHeslo);
    bottom->addWidget(m_btHeslo);
    layout->addLayout(bottom);
    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(m_status);
    connect(m_btHeslo, &QPushButton::clicked, this, &TFoParam::changePassword);
    // The caption and password widgets follow the current row through navigator clicks, scrolling
    // and state changes.
    connect(navigator, &DbNavigator::clicked, this, &TFoParam::refreshCaption);
    connect(&m_param, &Dataset::scrolled, this, &TFoParam::refreshCaption);
    connect(&m_param, &Dataset::stateChanged, this, &TFoParam::refreshCaption);
    // A failed post moves focus to the IČZ edit, which the first-facility hint calls required.
    // Using edSmlZar as the context object ends the connection when that edit is destroyed.
    connect(&m_param, &Dataset::postFailed, edSmlZar, [edSmlZar] { edSmlZar->setFocus(); });

    auto* keys = new FormKeys(this);
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::Key_Escape, [this] { close(); });

    // One message function is shared by all the checks, so their messages appear over this form.
    const MessageFn messages = Prompts::instance().messageFn(this);
    auto* checks = new FormChecks(this);
    checks->onLeave(edICO, [this, messages] {
        bool faulty = false;
        // CheckIco sets faulty; the lambda returns its negation as the field's verdict to
        // FormChecks.
        CheckIco(m_param.value(QStringLiteral("ICO")).toString(), true, faulty, messages);
        return !faulty;
    });
    checks->onLeave(edDIC, [this, messages] {
        bool faulty = false;
        CheckDic(m_param.value(QStringLiteral("DIC")).toString(), true, faulty, messages);
        return !faulty;
    });
    checks->onLeave(edUcet, [this, messages] {
        // An account fault is only shown in the status line, and the lambda returns true either
        // way, so this check never rejects leaving the field.
        const QString fault = CodeListRules::accountFault(m_param.value(QStringLiteral("Ucet")).toString(), messages);
        if (fault.isEmpty())
            m_status->clearMessage();
        else
            m_status->showError(fault);
        return true;
    });
    // One-letter choices: anything else becomes the first choice.
    auto choice = [this, checks](DbEdit* control, const char* field, const QString& hint, const QStringList& allowed) {
        checks->onEnter(control, [this, hint] { m_status->showHint(hint); });
        checks->onLeave(control, [this, field, allowed] {
            const QString name = QString::fromLatin1(field);
            const QString value = m_param.value(name).toString();
            // Example: TypKarty "5" with allowed 0, 1, 2 is kept as "0", the first choice; "1"
            // stays "1".
            const QString kept = CodeListRules::oneOf(value, allowed, allowed.first());
            // Writes only while the row is being edited and only when the value changed, so
            // browsing never starts an edit or marks the row as modified.
            if (m_param.isEditing() && kept != value)
                m_param.setValue(name, kept);
            m_status->clearMessage();
            return true;
        });
    };
    choice(edTypKarty, "TypKarty", QStringLiteral(" 0-Původní    1-Klasik    2-Zoom"),
           {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    choice(edFaVP, "FaVP", QStringLiteral(" V-Výkonová    P-Paušální"), {QStringLiteral("V"), QStringLiteral("P")});
    CodeLists::linkPostalCode(shell, edPSC, QStringLiteral("Misto"));
    refreshCaption();
    // On a new database the form opens straight on the empty first facility, with a hint instead
    // of an error.
    if (firstFacilityMissing()) {
        editFirstFacility();
        m_status->showHint(QStringLiteral(" Vyplňte údaje pracoviště (IČZ je nutné) a uložte je"));
        // The hint is only true until the first facility is saved.
        connect(&m_param, &Dataset::posted, m_status, [this] {
            if (!firstFacilityMissing())
                m_status->clearMessage();
        });
    }
}

bool TFoParam::firstFacilityMissing()
{
    // The row is reported missing only when the lookup gives an answer and that answer is false. A
    // lookup without an answer does not block inserting.
    const auto filled = CodeListRules::firstFacilityFilled(m_param.database());
    return filled && !*filled;
}

void TFoParam::editFirstFacility()
{
    // Edits only when not already editing, the move to the first row succeeded and the dataset has
    // a row. Then it refreshes the caption and focuses the name edit, which it finds by object
    // name.
    if (!m_param.isEditing() && m_param.first() && !m_param.isEmpty())
        m_param.edit();
    refreshCaption();
    if (auto* name = findChild<QWidget*>(QStringLiteral("EdNazev")))
        name->setFocus();
}

void TFoParam::refreshCaption()
{
    const bool inserting = m_param.state() == Dataset::State::Insert;
    setWindowTitle(CodeListRules::parametersCaption(m_param.recNo(), m_param.recordCount(), inserting));
    // recNo 0 is the first row, which holds the program's password. Password label and button
    // appear only there, and not while a new row is being inserted.
    const bool first = !inserting && m_param.recNo() == 0;
    m_lbHeslo->setVisible(first);
    m_btHeslo->setVisible(first);
}

void TFoParam::changePassword()
{
    // Acts only while the first row is in Edit state; in any other case the click does nothing.
    if (m_param.state() != Dataset::State::Edit || m_param.recNo() != 0)
        return;
    const QString caption = QStringLiteral("Nové přístupové heslo pracoviště");
    const auto typed = CodeLists::hooks().askNewPassword(this, caption);
    // An empty answer means the dialog was cancelled, so nothing is written.
    if (!typed)
        return;
    // The password is stored against the current row's IDParam. The result appears in an error or
    // information box.
    const int id = m_param.value(QStringLiteral("IDParam")).toInt();
    if (Status s = Login::setFacilityPassword(m_param.database(), id, *typed); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
    else
        Prompts::instance().message(this, MessageKind::Information, QStringLiteral("Heslo bylo změněno."));
}

void TFoParam::closeEvent(QCloseEvent* event)
{
    // Unsaved changes are discarded, not posted. The event is always accepted, so closing is never
    // refused.
    if (m_param.isEditing())
        m_param.cancel();
    // Backup reminder, duplex and the current facility are read again.
    m_shell.markStartUpPending();
    event->accept();
}

} // namespace velmora
