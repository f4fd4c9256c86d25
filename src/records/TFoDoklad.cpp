/*
 * Window that looks up one document by its number, shows its patient, referral and doctor in
 * read-only fields, and lists its procedures in a grid. findDocument fetches the document and
 * hands it to showDocument, which fills the fields, requeries the procedure list and enables the
 * two move buttons. moveDocument then moves the shown document's procedures into the corrective or
 * the regular batch. After a move that went through, it offers to open the patient card through
 * the opener passed in. The window is deleted when it closes.
 */
#include "records/TFoDoklad.h"

#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbGrid.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/Shell.h"
#include "widgets/StatusLine.h"
#include "widgets/TFoNapoveda.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora::records {

namespace {

// Columns the procedure grid shows, in this order; most of their headers are retitled in the
// constructor.
const QStringList kColumns = {QStringLiteral("Davka"),  QStringLiteral("TypD"),  QStringLiteral("PorD"),
                              QStringLiteral("Doklad"), QStringLiteral("KodZP"), QStringLiteral("Datum"),
                              QStringLiteral("Poradi"), QStringLiteral("Vykon"), QStringLiteral("Pocet"),
                              QStringLiteral("Body")};

} // namespace

TFoDoklad::TFoDoklad(Shell& shell, const QString& staffCode, CardOpener openCard)
    : QWidget(&shell.mainWidget(), Qt::Window), m_shell(shell), m_staffCode(staffCode),
      m_openCard(std::move(openCard)),
      m_vykony(new Dataset(shell.dataModule().spojeni(), DocumentCorrection::listStatement(), this))
{
    setObjectName(QStringLiteral("TFoDoklad"));
    setWindowTitle(QStringLiteral("Doklad"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 440);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("Doklad"), this));
    m_edDoklad = new QLineEdit(this);
    m_edDoklad->setObjectName(QStringLiteral("EdDoklad"));
    // A document number has at most seven characters, and the validator lets only digits be typed.
    m_edDoklad->setMaxLength(7);
    m_edDoklad->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    top->addWidget(m_edDoklad);
    m_bbVyber = new QPushButton(QStringLiteral("Vyhledat"), this);
    m_bbVyber->setObjectName(QStringLiteral("BbVyber"));
    // Searching stays off until the number is edited, and findDocument turns it off again.
    m_bbVyber->setEnabled(false);
    top->addWidget(m_bbVyber);
    top->addStretch(1);

    auto* fields = new QGridLayout;
    layout->addLayout(fields);
    // Builds one caption and read-only edit pair in the grid at the given row and column. The
    // edits take no focus, so focus never lands in them.
    auto shown = [this, fields](const char* name, const QString& caption, int row, int column) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        fields->addWidget(new QLabel(caption, this), row, column);
        fields->addWidget(e, row, column + 1);
        return e;
    };
    m_edPacient = shown("EdPacient", QStringLiteral("Pacient"), 0, 0);
    m_edRC = shown("EdRC", QStringLiteral("RČ"), 0, 2);
    m_edZadanka = shown("EdZadanka", QStringLiteral("Žádanka"), 1, 0);
    m_edDiagnozy = shown("EdDiagnozy", QStringLiteral("Diagnóza"), 1, 2);
    m_edLekar = shown("EdLekar", QStringLiteral("Lékař"), 2, 0);
    m_edICZ = shown("EdICZ", QStringLiteral("ICZ"), 2, 2);
    m_edOdbornost = shown("EdOdbornost", QStringLiteral("Odbornost"), 3, 0);
    m_edTypPoj = shown("EdTypPoj", QStringLiteral("Typ pojištění"), 3, 2);

    layout->addWidget(new QLabel(QStringLiteral("Výkony"), this));
    // The dataset is opened with fixed parameters before any document is known, so the grid can be
    // bound to its columns at once. showDocument later requeries it with the document's own
    // parameters.
    m_vykony->setParam(QStringLiteral(":doklad"), QStringLiteral("-"));
    m_vykony->setParam(QStringLiteral(":zadanka"), 0);
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("GrVykony"));
    m_vykony->open();
    m_grid->setDataset(m_vykony, kColumns);
    DatasetModel* model = m_grid->datasetModel();
    const QList<QPair<QString, QString>> titles = {
        {QStringLiteral("Davka"), QStringLiteral("Dávka")}, {QStringLiteral("TypD"), QStringLiteral("Typ D")},
        {QStringLiteral("PorD"), QStringLiteral("Por D")},  {QStringLiteral("KodZP"), QStringLiteral("Kód ZP")},
        {QStringLiteral("Poradi"), QStringLiteral("P.č.")}, {QStringLiteral("Vykon"), QStringLiteral("Výkon")},
        {QStringLiteral("Pocet"), QStringLiteral("Počet")}, {QStringLiteral("Body"), QStringLiteral("Body")}};
    for (const auto& [field, title] : titles)
        model->setTitle(field, title);
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    m_lbPocet = new QLabel(DocumentCorrection::countText(0), this);
    m_lbPocet->setObjectName(QStringLiteral("LbPocetVykonu"));
    bottom->addWidget(m_lbPocet);
    bottom->addStretch(1);
    m_bbDoOpr = new QPushButton(QStringLiteral("O"), this);
    m_bbDoOpr->setObjectName(QStringLiteral("BbDoOpr"));
    m_bbDoOpr->setToolTip(QStringLiteral("Přeřazení zobrazených výkonů\ndo Opravné dávky"));
    m_bbDoBez = new QPushButton(QStringLiteral("B"), this);
    m_bbDoBez->setObjectName(QStringLiteral("BbDoBez"));
    m_bbDoBez->setToolTip(QStringLiteral("Přeřazení zobrazených výkonů\ndo Běžné dávky"));
    // Both move buttons start disabled; showDocument enables them only while a document is shown.
    for (QPushButton* b : {m_bbDoOpr, m_bbDoBez}) {
        b->setEnabled(false);
        bottom->addWidget(b);
    }

    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->showHint(StatusLine::kRestText +
                       QStringLiteral("                                                          Typ D=Typ dávky  "
                                      "(1-Původní   9-Opravná)"));
    layout->addWidget(m_status);

    // textEdited fires only on typing, not on setText, so the normalised number the handlers write
    // back does not enable the search again.
    connect(m_edDoklad, &QLineEdit::textEdited, this, [this] { m_bbVyber->setEnabled(true); });
    // The field also finishes editing when it loses its focus while the window is being destroyed: the
    // handler asks nothing of the window.
    connect(m_edDoklad, &QLineEdit::editingFinished, m_edDoklad, [edit = m_edDoklad] {
        // Input that documentNumber turns into nothing is left as typed.
        if (const QString number = DocumentCorrection::documentNumber(edit->text()); !number.isEmpty())
            edit->setText(number);
    });
    connect(m_bbVyber, &QPushButton::clicked, this, &TFoDoklad::findDocument);
    connect(m_bbDoOpr, &QPushButton::clicked, this, [this] { moveDocument(BatchMoves::Kind::Corrective); });
    connect(m_bbDoBez, &QPushButton::clicked, this, [this] { moveDocument(BatchMoves::Kind::Regular); });
    // The batch type field follows the row the procedure list is on.
    connect(m_vykony, &Dataset::scrolled, this, &TFoDoklad::showBatchType);

    auto* keys = new FormKeys(this);
    // F1 opens the help for the program folder. Escape closes the window, which also deletes it.
    keys->setHelp([this] { TFoNapoveda::showHelp(m_shell.programDir().path()); });
    keys->setKey(Qt::Key_Escape, [this] { close(); });
    m_edDoklad->setFocus();
}

TFoDoklad::~TFoDoklad() = default;

void TFoDoklad::findDocument()
{
    const QString number = DocumentCorrection::documentNumber(m_edDoklad->text());
    if (!number.isEmpty())
        m_edDoklad->setText(number);
    // The search runs even with an empty number. On failure its message is shown and the window
    // falls back to an empty document, which clears every field.
    auto found = DocumentCorrection::find(m_shell.dataModule().spojeni(), number);
    if (!found)
        Prompts::instance().message(this, MessageKind::Error, found.message());
    showDocument(found ? *found : DocumentCorrection::Document{});
    m_bbVyber->setEnabled(false);
    m_edDoklad->setFocus();
}

void TFoDoklad::showDocument(const DocumentCorrection::Document& document)
{
    m_document = document;
    // An empty document blanks every field, so a failed search leaves nothing of the previous
    // document on screen.
    const bool any = !document.isEmpty();
    m_edPacient->setText(any ? document.patientName : QString());
    m_edRC->setText(any ? document.patient.rc : QString());
    m_edZadanka->setText(any ? document.referral.datumZad.toString(QStringLiteral("d.M.yyyy")) : QString());
    QStringList diagnoses{document.referral.diagZakl, document.referral.diag1, document.referral.diag2,
                          document.referral.diag3};
    // Missing diagnoses are dropped before joining, so a referral with only a main and a third
    // diagnosis shows just those two codes with one blank between them.
    diagnoses.removeAll(QString());
    m_edDiagnozy->setText(any ? diagnoses.join(QLatin1Char(' ')) : QString());
    m_edLekar->setText(any ? document.doctorName : QString());
    m_edICZ->setText(any ? document.referral.lekarICZ : QString());
    m_edOdbornost->setText(any ? document.doctorSpecialty : QString());
    const SqlParams params = DocumentCorrection::listParams(document);
    // A failed requery is reported, but the count and the buttons are still set from whatever the
    // dataset then holds.
    if (Status s = m_vykony->requery(DocumentCorrection::listStatement(), params); !s)
        Prompts::instance().message(this, MessageKind::Error, s.message());
    m_lbPocet->setText(DocumentCorrection::countText(m_vykony->recordCount()));
    // The move buttons follow whether a document is shown.
    m_bbDoOpr->setEnabled(any);
    m_bbDoBez->setEnabled(any);
    showBatchType();
}

void TFoDoklad::showBatchType()
{
    // Taken from the procedure row the list is on and trimmed; an empty list clears the field.
    m_edTypPoj->setText(m_vykony->isEmpty() ? QString() : m_vykony->value(QStringLiteral("TypPoj")).toString().trimmed());
}

void TFoDoklad::moveDocument(BatchMoves::Kind kind)
{
    Prompts& prompts = Prompts::instance();
    Database& db = m_shell.dataModule().spojeni();
    // The move gets the shown document, the staff code and the current time. It also gets
    // callbacks that ask questions and show messages through the shared prompts.
    auto moved = DocumentCorrection::move(
        db, kind, m_document, m_staffCode, QDateTime::currentDateTime(),
        [this, &prompts](const Question& q) { return prompts.question(this, q.caption, q.text, true, false); },
        prompts.messageFn(this));
    // Three outcomes leave the window as it is: an error, a refusal that the move explains, and a
    // move that reports it asked nothing (asked is false).
    if (!moved) {
        prompts.message(this, MessageKind::Error, moved.message());
        return;
    }
    if (!moved->refusal.isEmpty()) {
        prompts.message(this, MessageKind::Warning, moved->refusal);
        return;
    }
    if (!moved->asked)
        return;
    // After a move both buttons stay off until another document is found.
    m_bbDoOpr->setEnabled(false);
    m_bbDoBez->setEnabled(false);
    const DocumentCorrection::Document done = m_document;
    // The procedures have left the document.
    m_vykony->refresh();
    m_lbPocet->setText(DocumentCorrection::countText(m_vykony->recordCount()));
    // The card is offered on the document's patient, its referral and its first procedure. Nothing
    // opens if the answer is no or no opener was passed.
    if (prompts.question(this, QStringLiteral("Oprava na kartě pacienta"),
                         QStringLiteral("Chcete přejít na kartu pacinta a provést opravu dat?"), true, false) &&
        m_openCard)
        m_openCard(done.patient.id, done.referral.id, done.procedureIds.first());
}

} // namespace velmora::records
