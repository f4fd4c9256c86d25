/*
 * Builds a CodeListDeclaration for each plain code list and turns a key into the window that shows
 * it. makeWindow first looks the key up in a static table of declaration functions and wraps the
 * result in a generic CodeListWindow. Keys with a subclass of their own (insurers, procedures in
 * use, distributed procedures, staff) are constructed directly, and an unknown key yields null.
 * TFoZdrPojP sends inserting, editing, choosing a row and typing into the grid to the insurer
 * detail window instead of to grid editing. menuFactory turns a key into a menu callback.
 */
#include "codelists/CodeListMembers.h"

#include "codelists/TFoParam.h"
#include "codelists/TFoPracov.h"
#include "codelists/TFoZdrPojD.h"
#include "data/Dataset.h"
#include "widgets/DbGrid.h"
#include "widgets/Shell.h"

#include <QKeyEvent>

namespace velmora {

namespace {

using Buttons = DbNavigator::Buttons;
// Every navigator button except Post and Cancel. The insurers list uses it because its rows are
// saved from the detail window, not from the grid.
const Buttons kNoPostCancel = DbNavigator::kAll & ~Buttons(DbNavigator::Post | DbNavigator::Cancel);

// Doctors. Because seedsPick is set, open writes the trimmed initial text into slot 0 of the
// shared pick result before showing, even when that text is empty. Leaving ICZ runs
// leavingDoctorColumn, and F7 or a double-click in an editing Odbornost cell opens the specialty
// list.
CodeListDeclaration lekari()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoLekari");
    s.caption = QStringLiteral("Lékaři");
    s.dataset = QStringLiteral("QLekari");
    s.select = QStringLiteral("select * from Lekari");
    // An empty title keeps the dataset's own label in the header, because TitledHeader paints a
    // title only when it is non-empty.
    s.columns = {{"ICZ", "IČZ *"}, {"Titul", ""},    {"Prijmeni", "Příjmení *"}, {"Jmeno", ""},
                 {"Telefon", ""}, {"Mail", ""},      {"Odbornost", "Odb"},      {"Platnost", "V"}};
    // With two or more choices, clicking these columns' headers re-sorts the list; a single choice
    // leaves no column sortable.
    s.sorts = {{"ICZ", "ICZ", "ICZ"}, {"Prijmeni", "Prijmeni", "Příjmení"}};
    s.pickFields = {"ICZ"};
    s.seedsPick = true;
    s.columnHelp = {{"Odbornost", " Odbornost lékaře"}, {"Platnost", " IČZ lékaře vyřazeno z evidence A/N"}};
    s.nestedPickers = {{"Odbornost", "TFoOdbornost"}};
    s.columnCheck = CodeListRules::leavingDoctorColumn;
    s.size = {820, 330};
    return s;
}

CodeListDeclaration diagnozy()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoDiagnozy");
    s.caption = QStringLiteral("Diagnózy");
    s.dataset = QStringLiteral("QDiagnozy");
    s.select = QStringLiteral("select * from Diagnozy");
    s.columns = {{"KodDiag", "Kód *"}, {"Nazev", "Název *"}};
    // Because filters is set, typing in the search box reloads the dataset with diagnosesByName
    // once two or more trimmed characters are typed, instead of locating a row.
    SortChoice byName{"Nazev", "Nazev", "Název obsahuje"};
    byName.filters = true;
    s.sorts = {{"KodDiag", "KodDiag", "Kód"}, byName};
    s.pickFields = {"KodDiag"};
    // The memo sits beside the grid, so the constructor widens the window by two thirds of the
    // columns' width to make room for it.
    s.memoField = QStringLiteral("Popis");
    s.memoLabel = QStringLiteral("Popis diagnózy");
    s.size = {640, 330};
    return s;
}

CodeListDeclaration odbornost()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoOdbornost");
    s.caption = QStringLiteral("Odbornosti");
    s.dataset = QStringLiteral("QOdbornost");
    s.select = QStringLiteral("select * from Odbornost");
    s.columns = {{"KodOdb", "Kód *"}, {"Nazev", "Název *"}};
    s.sorts = {{"KodOdb", "KodOdb", "Kód"}, {"Nazev", "Nazev", "Název"}};
    s.pickFields = {"KodOdb"};
    return s;
}

// Permitted specialties. A mode-1 request from CodeLists::open returns null for this list, so it
// never serves as a nested picker. It has no search box, and F7 in KodOdb opens the full specialty
// list.
CodeListDeclaration odborP()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoOdborP");
    s.caption = QStringLiteral("Povolené odbornosti pracoviště");
    s.dataset = QStringLiteral("QOdborP");
    s.select = QStringLiteral("select * from OdborP");
    s.columns = {{"KodOdb", "Kód"}, {"Nazev", "Název"}};
    s.sorts = {{"KodOdb", "KodOdb", "Kód"}};
    s.pickFields = {"KodOdb"};
    s.opensAsPicker = false;
    s.searchBox = false;
    s.nestedPickers = {{"KodOdb", "TFoOdbornost"}};
    return s;
}

CodeListDeclaration zdrPojP()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoZdrPojP");
    s.caption = QStringLiteral("Zdravotní pojišťovny");
    s.dataset = QStringLiteral("QZdrPoj");
    s.select = QStringLiteral("select * from ZdrPoj");
    s.columns = {{"KodZP", "Kód *"}, {"Zkratka", "Zkratka *"}, {"Nazev", "Název *"}, {"HodBodu", ""}};
    s.sorts = {{"KodZP", "KodZP", "Kód"}, {"Zkratka", "Zkratka", "Zkratka"}, {"Nazev", "Nazev", "Název"}};
    s.pickFields = {"KodZP"};
    s.buttons = kNoPostCancel;
    return s;
}

CodeListDeclaration psc()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoPSC");
    s.caption = QStringLiteral("PSČ");
    s.dataset = QStringLiteral("QPSC");
    s.select = QStringLiteral("select * from PSC");
    s.columns = {{"PSC", "PSČ *"}, {"Misto", "Místo *"}};
    s.sorts = {{"PSC", "PSC", "PSČ"}, {"Misto", "Misto", "Místo"}};
    // A pick returns two texts, code then place, in this order into PickResult.
    s.pickFields = {"PSC", "Misto"};
    s.buttons = DbNavigator::kMoves;
    return s;
}

CodeListDeclaration seznam()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoSeznam");
    s.caption = QStringLiteral("Seznam pacientů");
    s.dataset = QStringLiteral("QPacienti");
    s.select = QStringLiteral("select * from Pacienti");
    s.columns = {{"IDPacienta", ""}, {"RC", "RČ *"},    {"VCeleJmeno", "Jméno *"}, {"Misto", ""},
                 {"DatNar", ""},     {"KodZP", ""},     {"Telefon", ""},          {"VVek", ""}};
    s.sorts = {{"VCeleJmeno", "Prijmeni,Jmeno", "Jméno", "Prijmeni"}, {"RC", "RC", "RČ"}};
    s.pickFields = {"RC"};
    s.buttons = DbNavigator::kMoves | DbNavigator::Refresh;
    // Without a status line, column help is not shown, but a failed column check still moves the
    // cursor back.
    s.statusBar = false;
    s.size = {720, 360};
    return s;
}

CodeListDeclaration texty()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoTexty");
    s.caption = QStringLiteral("Texty / Komentáře");
    s.dataset = QStringLiteral("QTexty");
    s.select = QStringLiteral("select * from TextKom");
    s.columns = {{"Poradi", ""}, {"Uvod", "Úvodní řádek"}};
    s.sorts = {{"Poradi", "Poradi", "Pořadí"}};
    // With pickToClipboard set, pick copies Komentar to the system clipboard instead of filling
    // PickResult. codeField then falls back to the first sort field, Poradi, to locate the initial
    // text.
    s.pickFields = {"Komentar"};
    s.pickToClipboard = true;
    s.memoField = QStringLiteral("Komentar");
    s.memoLabel = QStringLiteral("Text komentáře");
    // Below the grid the memo does not add width to the window.
    s.memoBelow = true;
    s.size = {620, 420};
    return s;
}

CodeListDeclaration vykZ()
{
    CodeListDeclaration s;
    s.key = QStringLiteral("TFoVykZ");
    s.caption = QStringLiteral("Zakázané výkony ZP");
    s.dataset = QStringLiteral("QVykZ");
    // The join brings each forbidden procedure's Popis from VykDist for the memo. Vykon is
    // qualified in the order-by clauses because both tables have that column. There are no
    // pickFields, so choosing a row in mode 1 just closes the window.
    s.select = QStringLiteral("select KodZP,VykZakaz.Vykon,Popis from VykZakaz,VykDist where VykZakaz.Vykon=VykDist.Vykon");
    s.columns = {{"KodZP", "Kód ZP *"}, {"ZkrZP", "Zkratka ZP"}, {"Vykon", "Výkon *"}};
    s.sorts = {{"KodZP", "KodZP,VykZakaz.Vykon", "Kód ZP"}, {"Vykon", "VykZakaz.Vykon,KodZP", "Výkon"}};
    s.memoField = QStringLiteral("Popis");
    s.memoLabel = QStringLiteral("Popis výkonu");
    s.columnCheck = CodeListRules::leavingForbiddenColumn;
    s.nestedPickers = {{"KodZP", "TFoZdrPojP"}, {"Vykon", "TFoVykU"}};
    s.size = {640, 360};
    return s;
}

} // namespace

// Insert and Edit are rebound so they open the detail window first and only then put the shared
// dataset into insert or edit state.
TFoZdrPojP::TFoZdrPojP(Shell& shell) : CodeListWindow(shell, zdrPojP())
{
    m_navigator->setAction(DbNavigator::Insert, [this] { openDetail(DbNavigator::Insert); });
    m_navigator->setAction(DbNavigator::Edit, [this] { openDetail(DbNavigator::Edit); });
}

// Works only in mode 0; in picker or nested mode it opens nothing and returns null. The detail
// window is offset by (7, 33) from this window. Any action other than Insert or Edit, such as
// First from rowChosen or eventFilter, shows the current row without changing the dataset state.
TFoZdrPojD* TFoZdrPojP::openDetail(DbNavigator::Button action)
{
    if (m_mode != 0)
        return nullptr;
    TFoZdrPojD* detail = TFoZdrPojD::open(m_shell, pos() + QPoint(7, 33));
    if (action == DbNavigator::Insert)
        m_dataset->insert();
    else if (action == DbNavigator::Edit)
        m_dataset->edit();
    return detail;
}

// Enter or a double-click picks when in mode 1, and otherwise shows the row in the detail window.
void TFoZdrPojP::rowChosen()
{
    if (m_mode == 1)
        pick();
    else
        openDetail(DbNavigator::First);
}

// Cell editing is switched off after the base handling, even after Insert, Edit or Post, because
// the row is edited in the detail window.
void TFoZdrPojP::navigatorClicked(DbNavigator::Button button)
{
    CodeListWindow::navigatorClicked(button);
    m_grid->setCellEditing(false);
}

// In mode 0, a printable key typed into the grid opens the detail window and is consumed, so no
// cell editor starts. Keys with empty or non-printable text, such as arrows and Enter, go on to
// the base filter.
bool TFoZdrPojP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress && m_mode == 0) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            openDetail(DbNavigator::First);
            return true;
        }
    }
    return CodeListWindow::eventFilter(watched, event);
}

namespace CodeLists {

// The table is built once, on the first call. Windows returned here are registered by
// CodeLists::open and delete themselves on close.
CodeListWindow* makeWindow(Shell& shell, const QString& key)
{
    using Declare = CodeListDeclaration (*)();
    static const QHash<QString, Declare> plain{
        {QStringLiteral("TFoLekari"), lekari}, {QStringLiteral("TFoDiagnozy"), diagnozy},
        {QStringLiteral("TFoOdbornost"), odbornost}, {QStringLiteral("TFoOdborP"), odborP},
        {QStringLiteral("TFoPSC"), psc},         {QStringLiteral("TFoSeznam"), seznam},
        {QStringLiteral("TFoTexty"), texty},     {QStringLiteral("TFoVykZ"), vykZ}};
    // QHash::value gives a null function pointer for a key it does not hold, so such keys fall
    // through to the subclass checks.
    if (const Declare declare = plain.value(key))
        return new CodeListWindow(shell, declare());
    if (key == QLatin1String("TFoZdrPojP"))
        return new TFoZdrPojP(shell);
    if (key == QLatin1String("TFoVykU"))
        return new TFoVykU(shell);
    if (key == QLatin1String("TFoVykD"))
        return new TFoVykD(shell);
    if (key == QLatin1String("TFoPracov"))
        return new TFoPracov(shell);
    return nullptr;
}

// The parameters key builds its own widget. Every other key opens as a code list in mode 0 at the
// shell's code-list position, with no initial text.
std::function<QWidget*(Shell&)> menuFactory(const QString& key)
{
    if (key == QLatin1String("TFoParam"))
        return [](Shell& shell) -> QWidget* { return new TFoParam(shell); };
    // The key is captured by value because the returned function outlives this call.
    return [key](Shell& shell) { return open(shell, key, shell.codeListPosition(), 0); };
}

} // namespace CodeLists
} // namespace velmora
