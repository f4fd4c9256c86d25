/*
 * Builds and runs the edit form for one health-insurer record of the insurer dataset held by the
 * shell's data module. open() reuses the window registered under the form's key, or creates one.
 * The constructor lays out DbEdits bound to the dataset's fields, a navigator and a status line,
 * and wires leave and enter rules through FormChecks. While the form lives, it replaces the
 * dataset's message function, so errors that name a control appear in the status bar and move the
 * focus to that control. The destructor puts the previous function back, and closing cancels any
 * open edit and refreshes the dataset.
 */
#include "codelists/TFoZdrPojD.h"

#include "app/ProgramDir.h"
#include "codelists/CodeListRules.h"
#include "codelists/CodeListWindow.h"
#include "codelists/FormChecks.h"
#include "data/Dataset.h"
#include "data/TDmVelmora.h"
#include "widgets/DbEdit.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

// A window already registered under the key is reused and keeps its position. Only a newly created
// one is moved to `position` and remembered. Both paths then show, raise and activate the window.
TFoZdrPojD* TFoZdrPojD::open(Shell& shell, QPoint position)
{
    const QString key = QStringLiteral("TFoZdrPojD");
    auto* window = qobject_cast<TFoZdrPojD*>(CodeLists::existing(key));
    if (!window) {
        window = new TFoZdrPojD(shell);
        window->move(position);
        CodeLists::remember(key, window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Each edit is parented to the form and bound to one field of m_zdrPoj. Its object name is what
// the message handler's findChild looks up when a save names a control. The key fields, code and
// point value, are the ones created bold.
DbEdit* TFoZdrPojD::edit(const char* name, const char* field, bool bold)
{
    auto* e = new DbEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setField(&m_zdrPoj, QString::fromLatin1(field));
    if (bold) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    return e;
}

// The leave rules test this, so a record can be browsed without raising their errors; they act
// only while m_zdrPoj reports editing.
bool TFoZdrPojD::editing() const
{
    return m_zdrPoj.isEditing();
}

// m_zdrPoj is a reference to the data module's dataset, so the form works on the same records and
// state as any other user of that dataset.
TFoZdrPojD::TFoZdrPojD(Shell& shell)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_zdrPoj(shell.dataModule().QZdrPoj)
{
    setObjectName(QStringLiteral("TFoZdrPojD"));
    setWindowTitle(QStringLiteral("Zdravotní pojišťovna"));
    // Closing destroys the form, so the destructor's restore of the message function runs after
    // every close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(635, 230);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    DbEdit* edKod = edit("EdKod", "KodZP", true);
    DbEdit* edZkratka = edit("EdZkratka", "Zkratka");
    edKod->setMaximumWidth(60);
    edZkratka->setMaximumWidth(100);
    grid->addWidget(label(QStringLiteral("Kód")), 0, 0);
    grid->addWidget(edKod, 0, 1);
    grid->addWidget(label(QStringLiteral("Zkratka")), 0, 2);
    grid->addWidget(edZkratka, 0, 3);
    grid->addWidget(label(QStringLiteral("Adresa")), 1, 0);
    // The name, second name and street rows span columns 1 to 3, the full width left of the
    // contact block.
    grid->addWidget(edit("EdNazev", "Nazev"), 1, 1, 1, 3);
    grid->addWidget(edit("EdDodNaz", "DodNaz"), 2, 1, 1, 3);
    grid->addWidget(edit("EdUlice", "Ulice"), 3, 1, 1, 3);
    DbEdit* edPSC = edit("EdPSC", "PSC");
    edPSC->setMaximumWidth(70);
    grid->addWidget(label(QStringLiteral("PSČ")), 4, 0);
    grid->addWidget(edPSC, 4, 1);
    grid->addWidget(edit("EdMisto", "Misto"), 4, 2, 1, 2);
    DbEdit* edOkres = edit("EdOkres", "KodOkr");
    edOkres->setMaximumWidth(60);
    grid->addWidget(label(QStringLiteral("Okres")), 5, 0);
    grid->addWidget(edOkres, 5, 1);
    // Columns 4 and 5 form a second block on the right, holding contact, phone, mail, point value,
    // billing type and the maximum.
    grid->addWidget(label(QStringLiteral("Kontaktní osoba")), 0, 4);
    grid->addWidget(edit("EdOsoba", "KontOsoba"), 0, 5);
    grid->addWidget(label(QStringLiteral("telefon")), 1, 4);
    grid->addWidget(edit("EdTelefon", "Telefon"), 1, 5);
    grid->addWidget(label(QStringLiteral("e-mail")), 2, 4);
    grid->addWidget(edit("EdMail", "Mail"), 2, 5);
    grid->addWidget(label(QStringLiteral("Hodnota bodu")), 3, 4);
    auto* points = new QHBoxLayout;
    points->addWidget(edit("EdHodBod", "HodBodu", true));
    points->addWidget(label(QStringLiteral("Kč")));
    grid->addLayout(points, 3, 5);
    DbEdit* edFaVP = edit("EdFaVP", "FaVP");
    edFaVP->setMaximumWidth(40);
    grid->addWidget(label(QStringLiteral("Typ fakturace")), 4, 4);
    // AlignLeft keeps the narrow billing-type edit at its width instead of stretching across the
    // cell.
    grid->addWidget(edFaVP, 4, 5, Qt::AlignLeft);
    auto* maxima = new QHBoxLayout;
    DbEdit* edMaxKc = edit("EdMaxKc", "KcMaxRc");
    edMaxKc->setToolTip(QStringLiteral("Pro kontrolu před zápisem Žádanky"));
    DbEdit* edMaxRok = edit("EdMaxRok", "KcMaxRok");
    edMaxRok->setToolTip(QStringLiteral("Pokud není vyplněn, tak aktuální rok"));
    edMaxRok->setMaximumWidth(60);
    maxima->addWidget(edMaxKc);
    maxima->addWidget(label(QStringLiteral("Kč na RČ a rok")));
    maxima->addWidget(edMaxRok);
    grid->addWidget(label(QStringLiteral("Maximum")), 5, 4);
    grid->addLayout(maxima, 5, 5);

    auto* navigator = new DbNavigator(this);
    navigator->setObjectName(QStringLiteral("Navigator"));
    navigator->setDataset(&m_zdrPoj);
    // The navigator asks its delete confirmation through the application's Prompts question, with
    // a fixed title and the form as parent.
    navigator->setDeleteQuestion([](QWidget* parent, const QString& text) {
        return Prompts::instance().question(parent, QStringLiteral("Potvrzení"), text);
    });
    layout->addWidget(navigator, 0, Qt::AlignLeft);
    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("FoStatusBar"));
    layout->addWidget(m_status);

    auto* keys = new FormKeys(this);
    // Help is shown for the program directory path. Escape closes the form, which goes through
    // closeEvent.
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::Key_Escape, [this] { close(); });

    // A refused save names its control: its message stands in the status bar and the focus goes there.
    m_previousMessages = m_zdrPoj.messageFn();
    m_zdrPoj.setMessageFn([this](MessageKind kind, const QString& text) {
        // The control name is read from the dataset's dynamic "focus" property. When it is empty,
        // the text goes to an ordinary Prompts message instead.
        const QString control = m_zdrPoj.property("focus").toString();
        if (control.isEmpty()) {
            Prompts::instance().message(this, kind, text);
            return;
        }
        m_status->showError(text);
        // If no child carries that object name, the text is still shown but the focus stays where
        // it was.
        if (auto* target = findChild<QWidget*>(control))
            target->setFocus();
    });
    // A successful post clears any error left in the status bar.
    connect(&m_zdrPoj, &Dataset::posted, m_status, &StatusLine::clearMessage);
    // A failed post puts the focus on the code edit. That edit is a child of the form, which is
    // also the connection's context, so the lambda never outlives it.
    connect(&m_zdrPoj, &Dataset::postFailed, this, [edKod] { edKod->setFocus(); });

    // Each leave rule returns false after writing an error to the status bar, and true after
    // clearing it.
    auto* checks = new FormChecks(this);
    checks->onLeave(edZkratka, [this] {
        // A blank abbreviation, including one of spaces only since the value is trimmed, is
        // refused, but only while editing.
        if (editing() && m_zdrPoj.value(QStringLiteral("Zkratka")).toString().trimmed().isEmpty()) {
            m_status->showError(QStringLiteral(" Zkratka ZP musí být vyplněna."));
            return false;
        }
        m_status->clearMessage();
        return true;
    });
    checks->onLeave(edOkres, [this] {
        // The district code is required only when the trimmed insurer code is exactly "111". For
        // any other code, an empty district passes.
        if (editing() && m_zdrPoj.value(QStringLiteral("KodZP")).toString().trimmed() == QLatin1String("111") &&
            m_zdrPoj.value(QStringLiteral("KodOkr")).toString().trimmed().isEmpty()) {
            m_status->showError(QStringLiteral(" Pro VZP musí být vyplněn kód Okres!"));
            return false;
        }
        m_status->clearMessage();
        return true;
    });
    // Entering the billing-type edit shows the two allowed letters as a hint.
    checks->onEnter(edFaVP, [this] { m_status->showHint(QStringLiteral(" V-Výkonová    P-Paušální")); });
    // This rule never refuses leaving the edit. While editing, a value that differs from the
    // result of oneOf (V and P allowed, V given as the fallback) is overwritten with that result.
    checks->onLeave(edFaVP, [this] {
        const QString kind = m_zdrPoj.value(QStringLiteral("FaVP")).toString();
        const QString allowed = CodeListRules::oneOf(kind, {QStringLiteral("V"), QStringLiteral("P")}, QStringLiteral("V"));
        if (editing() && allowed != kind)
            m_zdrPoj.setValue(QStringLiteral("FaVP"), allowed);
        m_status->clearMessage();
        return true;
    });
    CodeLists::linkPostalCode(shell, edPSC, QStringLiteral("Misto"));

    // A double click on the district code explains it.
    class DistrictHelp : public QObject
    {
    public:
        using QObject::QObject;
        // Only double clicks are consumed, showing the information message with the edit as
        // parent. Every other event passes on.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonDblClick) {
                Prompts::instance().message(static_cast<QWidget*>(watched), MessageKind::Information,
                                            QStringLiteral("Údaj je nutné vyplnit jen u VZP.\n"
                                                           "Seznam kódů naleznete na stránkach VZP\n"
                                                           "nebo Velmora - Územní pracoviště VZP."));
                return true;
            }
            return false;
        }
    };
    // The filter is a child of edOkres, so it is deleted together with the edit.
    edOkres->installEventFilter(new DistrictHelp(edOkres));
}

// The saved handler goes back and "focus" is cleared, so later users of the shared dataset get
// neither this form's handler nor its control name.
TFoZdrPojD::~TFoZdrPojD()
{
    m_zdrPoj.setMessageFn(m_previousMessages);
    m_zdrPoj.setProperty("focus", QVariant());
}

// An open edit is cancelled on close, never posted. refresh is then called on the dataset, and the
// close is always accepted.
void TFoZdrPojD::closeEvent(QCloseEvent* event)
{
    if (m_zdrPoj.isEditing())
        m_zdrPoj.cancel();
    m_zdrPoj.refresh();
    event->accept();
}

} // namespace velmora
