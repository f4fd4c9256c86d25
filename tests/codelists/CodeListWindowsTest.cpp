/*
 * Drives the code-list windows through their widgets on a seeded practice. It covers pickers
 * opened by F7, sorting by column title and incremental search, refused saves and their messages,
 * column checks and status-bar help, nested pickers, the distributed and in-use procedure windows,
 * staff rights and passwords, the insurer detail, parameters, a report and the shell's services.
 * Practice seeds the data and runs the windows either in a TestShell or under the real main
 * window. ScriptedPrompts answers dialogs and records every message. A picked value is delivered
 * when the asking window is activated again, which the tests trigger with activate().
 */
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "app/TFoVelmora.h"
#include "codelists/CodeListMembers.h"
#include "codelists/TFoParam.h"
#include "codelists/TFoPracov.h"
#include "codelists/TFoZdrPojD.h"
#include "data/Dataset.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "reports/engine/DatasetReportData.h"
#include "reports/engine/ReportLibrary.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/TestShell.h"
#include "support/UserActions.h"
#include "widgets/DatasetModel.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/PickerLink.h"
#include "widgets/Prompts.h"
#include "widgets/StatusLine.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::ScriptedPrompts;
using velmora::test::TestShell;

namespace {

using velmora::test::typeIntoCell;
using velmora::test::typeText;

// Executes a statement with optional parameters. The ASSERT returns only from this helper,
// reporting the failing statement text.
void run(Database& db, const QString& sql, const SqlParams& params = {})
{
    const auto done = db.exec(sql, params);
    ASSERT_TRUE(done.ok()) << done.message().toStdString() << "\n" << sql.toStdString();
}

// Returns -1 when the query fails, a value no count can take. It also reads single numbers such as
// Body, since it converts any first value with toInt().
int count(Database& db, const QString& sql)
{
    const auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? r->toInt() : -1;
}

// A practice with two staff members (an administrator and a user), a few doctors, diagnoses,
// specialties, insurers and procedures. The windows run in a scripted shell on it, or in the main window
// started on it where a test goes through the menu or the start-up.
struct Practice
{
    enum Start { InTestShell, InMainWindow };

    // Prompts answer yes and log in as 01, the administrator. All rows are written before the
    // program folder is prepared and before the main window starts or the data module opens, so
    // every window reads the seeded data.
    explicit Practice(Start start = InTestShell)
    {
        prompts.answer = true;
        prompts.loginAs = QStringLiteral("01");
        Database& d = t.db();
        // Two facilities; only the first carries SmlZariz 12345678, which the test shell later
        // uses as its facility.
        run(d, QStringLiteral("insert into Param (Nazev, SmlZariz, Heslo, PocetPrac, Faktura, TypKarty, FaVP) "
                              "values ('Rehabilitace Na Výsluní', '12345678', '', 1, '000001', '0', 'V')"));
        run(d, QStringLiteral("insert into Param (Nazev, SmlZariz, Heslo, PocetPrac, Faktura, TypKarty, FaVP) "
                              "values ('Pobočka', '87654321', '', 1, '000001', '0', 'V')"));
        run(d, QStringLiteral("insert into Pracov (Kod, Prijmeni, Jmeno, UzP, Heslo, ICZ, Odbornost, Barva) "
                              "values ('01', 'SPRÁVCOVÁ', 'Eva', 'A', '', '12345678', '902', 0)"));
        run(d, QStringLiteral("insert into Pracov (Kod, Prijmeni, Jmeno, UzP, Heslo, ICZ, Odbornost, Barva) "
                              "values ('02', 'MALÁ', 'Jana', 'U', '', '12345678', '902', 0)"));
        // Specialty 902 and the private 999 are permitted while 001 is only known, and insurer 111
        // alone has a district code. These rows back the refusals in the bad-input cases.
        for (const char* sql : {"delete from ZdrPoj", "delete from Odbornost", "delete from PSC",
                                "insert into Odbornost (KodOdb, Nazev) values ('001', 'Všeobecné praktické lékařství')",
                                "insert into Odbornost (KodOdb, Nazev) values ('902', 'Fyzioterapie')",
                                "insert into Odbornost (KodOdb, Nazev) values ('999', 'Privátní')",
                                "insert into OdborP (KodOdb) values ('902')",
                                "insert into OdborP (KodOdb) values ('999')",
                                "insert into Lekari (ICZ, Titul, Prijmeni, Odbornost, Platnost) values ('12345678', 'MUDr.', 'NOVÁK', '001', 0)",
                                "insert into Lekari (ICZ, Titul, Prijmeni, Odbornost, Platnost) values ('23456789', 'MUDr.', 'ADAM', '001', 0)",
                                "insert into Lekari (ICZ, Titul, Prijmeni, Odbornost, Platnost) values ('34567890', 'MUDr.', 'BÍLÁ', '001', 0)",
                                "insert into Diagnozy (KodDiag, Nazev) values ('M545', 'Bolest v kříži')",
                                "insert into Diagnozy (KodDiag, Nazev) values ('S420', 'Zlomenina 5% klíční kosti')",
                                "insert into Diagnozy (KodDiag, Nazev) values ('S421', 'Zlomenina 50 lopatky')",
                                "insert into ZdrPoj (KodZP, Zkratka, Nazev, FaVP, KodOkr) values ('111', 'VZP', 'Všeobecná', 'V', '3701')",
                                "insert into ZdrPoj (KodZP, Zkratka, Nazev, FaVP) values ('201', 'VoZP', 'Vojenská', 'V')",
                                "insert into PSC (PSC, Misto) values ('60200', 'Brno')",
                                "insert into PSC (PSC, Misto) values ('11000', 'Praha 1')",
                                "insert into TextKom (Poradi, Komentar) values (1, 'Cvičit doma denně.')",
                                "insert into TextKom (Poradi, Komentar) values (2, 'Kontrola za měsíc.')"})
            run(d, QString::fromUtf8(sql));
        run(d, QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) values "
                              "('21111', 30, 120, '902', :d, 'Kineziologický rozbor')"),
            {{QStringLiteral(":d"), QDate(2026, 1, 1)}});
        run(d, QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) values "
                              "('21113', 15, 60, '902', :d, 'LTV')"),
            {{QStringLiteral(":d"), QDate(2026, 1, 1)}});
        // One procedure in use, 21111/902, with the same minutes and points as its distributed
        // row.
        run(d, QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ, Vykaz) values "
                              "('21111', '902', 30, 120, 1, 1, 'KR ')"));
        t.writeSettings();
        programDir.emplace(*ProgramDir::prepare(t.programDir()));
        // In the main window, startUp opens the connection itself. Otherwise the data module's
        // connection and code lists are opened here and a TestShell is built on them.
        if (start == InMainWindow) {
            settings.emplace(programDir->settingsFile());
            window = std::make_unique<TFoVelmora>(dm, *programDir, *settings);
            window->startUp();
            EXPECT_TRUE(window->started());
            return;
        }
        EXPECT_TRUE(dm.spojeni().open(t.params()).ok());
        EXPECT_TRUE(dm.openCodeLists().ok());
        testShell.emplace(dm, *programDir);
        testShell->facility = QStringLiteral("12345678");
    }
    // Windows are destroyed before the shell and before the connection under their datasets is
    // closed.
    ~Practice()
    {
        window.reset();
        testShell.reset();
        dm.spojeni().close();
    }
    Database& db() { return t.db(); }
    // The main window when one was started, otherwise the test shell.
    Shell& shell() { return window ? static_cast<Shell&>(*window) : *testShell; }
    template <class W = CodeListWindow>
    W* list(const char* key)
    {
        // Looks up a window that already exists, without creating one. Null when there is none,
        // or, through qobject_cast, when it is not of type W.
        return qobject_cast<W*>(CodeLists::existing(QString::fromLatin1(key)));
    }
    // Opens or raises the window for the key at (20, 20) with the given mode and initial value.
    // Null when the key does not open as a window, as for TFoOdborP.
    CodeListWindow* open(const char* key, int mode = 0, const QString& initial = {})
    {
        return qobject_cast<CodeListWindow*>(
            CodeLists::open(shell(), QString::fromLatin1(key), QPoint(20, 20), mode, initial));
    }

    // Members are built in declaration order, so the prompts and the database exist before the
    // data module, the shell and the main window.
    ScriptedPrompts prompts;
    TestDatabase t;
    std::optional<ProgramDir> programDir;
    std::optional<Settings> settings;
    TDmVelmora dm;
    std::optional<TestShell> testShell;
    std::unique_ptr<TFoVelmora> window;
};

// Sends the activation straight to the window, so a waiting pick is delivered before the call
// returns, with no window manager involved.
void activate(QWidget* window)
{
    QEvent event(QEvent::WindowActivate);
    QApplication::sendEvent(window, &event);
}

// Goes through the navigator's own handler rather than a mouse click on its button.
void press(CodeListWindow* w, DbNavigator::Button button)
{
    w->navigator()->press(button);
}

// Types into the cell of `field` of the current row as the grid's editor would hand it over.
bool setCell(CodeListWindow* w, const char* field, const QString& text)
{
    // Returns setData's result, which is false when the model refuses the cell, as it does for a
    // user's UzP.
    DatasetModel* model = w->grid()->datasetModel();
    const int column = model->columnOf(QString::fromLatin1(field));
    return model->setData(model->index(w->dataset().recNo(), column), text);
}

// Processing events after the move lets the checks on leaving a column and the status-bar help run
// before the test reads them.
void moveToColumn(CodeListWindow* w, const char* field)
{
    DatasetModel* model = w->grid()->datasetModel();
    w->grid()->setCurrentIndex(model->index(w->dataset().recNo(), model->columnOf(QString::fromLatin1(field))));
    QCoreApplication::processEvents();
}

// Clicks 4 pixels inside the left edge of the field's header section.
void clickTitle(CodeListWindow* w, const char* field)
{
    QHeaderView* header = w->grid()->horizontalHeader();
    const int column = w->grid()->datasetModel()->columnOf(QString::fromLatin1(field));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 4, 4));
}

// A shown window has the focus, as the window manager would give it.
void focusGrid(CodeListWindow* w)
{
    // Makes the window active before keys are sent to its grid.
    QApplication::setActiveWindow(w);
    w->grid()->setFocus();
}

// Fails when the button is absent or disabled, then clicks it with the mouse as a user would.
void clickButton(CodeListWindow* w, DbNavigator::Button button)
{
    QAbstractButton* b = w->navigator()->button(button);
    ASSERT_TRUE(b && b->isEnabled()) << int(button);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST(CodeListWindows, PickProtocolFromAFieldToTheDoctorsAndBack)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    run(p.db(), QStringLiteral("insert into Pacienti (RC, Prijmeni) values ('8001010009', 'NOVÁK')"));
    // The referral starts with doctor 23456789.
    run(p.db(), QStringLiteral("insert into Zadanky (PKPacienta, LekarICZ) select max(IDPacienta), '23456789' from Pacienti"));
    Dataset referrals(p.db(), QStringLiteral("select * from Zadanky"));
    ASSERT_TRUE(referrals.setUpdateTable(QStringLiteral("Zadanky")).ok());
    ASSERT_TRUE(referrals.open().ok());
    QWidget host;
    auto* doctor = new DbEdit(&host);
    doctor->setField(&referrals, QStringLiteral("LekarICZ"));
    // F7 in the field opens the doctors at (500, 60) in mode 1, positioned on the field's present
    // value.
    PickerLink link(doctor, [&p](const QString& present) {
        CodeLists::open(p.shell(), QStringLiteral("TFoLekari"), QPoint(500, 60), 1, present);
    });
    host.show();

    struct Case
    {
        const char* name;
        bool editing;
        bool escape;
        const char* expected;
    };
    // Browsing keeps 23456789. The Esc case expects 34567890 because the edit and the value from
    // the previous case are still in place.
    const Case cases[] = {{"browsing: nothing arrives", false, false, "23456789"},
                          {"editing: the picked doctor arrives", true, false, "34567890"},
                          {"Esc: the field keeps its value", true, true, "34567890"}};
    CodeListWindow* first = nullptr;
    for (const Case& c : cases) {
        // The edit opened in the second case stays open through the third.
        if (c.editing && !referrals.isEditing()) {
            ASSERT_TRUE(referrals.edit().ok());
        }
        QTest::keyClick(doctor, Qt::Key_F7);
        EXPECT_TRUE(link.isAsking()) << c.name;
        auto* doctors = p.list("TFoLekari");
        ASSERT_NE(doctors, nullptr);
        if (!first)
            first = doctors;
        // Every F7 reuses the same doctors window.
        EXPECT_EQ(doctors, first) << "the window exists once";
        EXPECT_EQ(doctors->mode(), 1);
        EXPECT_TRUE(doctors->isVisible());
        // Opened on the field's value.
        EXPECT_EQ(doctors->dataset().value(QStringLiteral("ICZ")).toString().trimmed(), doctor->text().trimmed()) << c.name;
        ASSERT_TRUE(doctors->dataset().locateValue(QStringLiteral("ICZ"), QStringLiteral("34567890")));
        focusGrid(doctors);
        if (c.escape) {
            QTest::keyClick(doctors->grid(), Qt::Key_Escape);
            EXPECT_TRUE(PickResult::shared().isEmpty());
        } else {
            QTest::keyClick(doctors->grid(), Qt::Key_Return);
            // Return hides the picker without destroying it and leaves the picked ICZ in the
            // shared PickResult.
            EXPECT_FALSE(doctors->isVisible()) << "hidden after the pick, kept";
            EXPECT_EQ(PickResult::shared().text(0), QStringLiteral("34567890"));
        }
        // Activating the host hands the pick to the field, or drops it while browsing, and clears
        // the shared result in every case.
        activate(&host);
        EXPECT_FALSE(link.isAsking()) << c.name;
        EXPECT_TRUE(PickResult::shared().isEmpty()) << c.name;
        EXPECT_EQ(referrals.value(QStringLiteral("LekarICZ")).toString().trimmed(), QString::fromLatin1(c.expected)) << c.name;
        // Runs pending deleteLater calls, so a picker freed on Esc is really gone before it is
        // looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.escape) {
            EXPECT_EQ(p.list("TFoLekari"), nullptr) << "Esc closes and frees the picker";
        }
    }
}

TEST(CodeListWindows, SortingByTitleAndIncrementalSearch)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p(Practice::InMainWindow);
    // Opens the doctors through the main window's menu action rather than through CodeLists
    // directly.
    p.window->findChild<QAction*>(QStringLiteral("N11Lekari"))->trigger();
    auto* doctors = p.list("TFoLekari");
    ASSERT_NE(doctors, nullptr);
    EXPECT_EQ(doctors->mode(), 0);
    // A window opened from the menu takes the main window's code-list position.
    EXPECT_EQ(doctors->pos(), p.window->codeListPosition());
    EXPECT_EQ(doctors->searchLabel(), QStringLiteral("ICZ"));
    EXPECT_EQ(doctors->dataset().sql(), QStringLiteral("select * from Lekari order by ICZ"));

    // A click on a title reorders the query by that column and renames the search label.
    clickTitle(doctors, "Prijmeni");
    EXPECT_EQ(doctors->searchLabel(), QStringLiteral("Příjmení"));
    EXPECT_EQ(doctors->dataset().sql(), QStringLiteral("select * from Lekari order by Prijmeni"));
    auto* search = doctors->findChild<QLineEdit*>(QStringLiteral("EdHledat"));
    // The search moves the current row instead of filtering, and it ignores letter case and
    // accents: "bí" finds BÍLÁ.
    search->setText(QStringLiteral("bí"));
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("BÍLÁ"));
    search->setText(QStringLiteral("Nov"));
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("NOVÁK"));
    // Clearing the search leaves the current row where it was.
    search->setText(QString());
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("NOVÁK"));

    // After an edit the titles still sort.
    press(doctors, DbNavigator::Edit);
    EXPECT_TRUE(doctors->grid()->isCellEditing());
    press(doctors, DbNavigator::Post);
    EXPECT_FALSE(doctors->grid()->isCellEditingAllowed());
    clickTitle(doctors, "ICZ");
    EXPECT_EQ(doctors->searchLabel(), QStringLiteral("ICZ"));
    EXPECT_EQ(doctors->dataset().sql(), QStringLiteral("select * from Lekari order by ICZ"));
}

TEST(CodeListWindows, DiagnosesNameSearchFiltersWithTheTextTakenLiterally)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* diagnoses = p.open("TFoDiagnozy");
    // Sorting by the name switches the search to a "contains" filter.
    clickTitle(diagnoses, "Nazev");
    EXPECT_EQ(diagnoses->searchLabel(), QStringLiteral("Název obsahuje"));
    auto* search = diagnoses->findChild<QLineEdit*>(QStringLiteral("EdHledat"));
    // A single character applies no filter, so all three diagnoses stay.
    search->setText(QStringLiteral("5"));
    EXPECT_EQ(diagnoses->dataset().recordCount(), 3) << "one character changes nothing";
    // "%" is matched as itself, so only S420 is left and the "50" name is not.
    search->setText(QStringLiteral("5%"));
    ASSERT_EQ(diagnoses->dataset().recordCount(), 1);
    EXPECT_EQ(diagnoses->dataset().value(QStringLiteral("KodDiag")).toString().trimmed(), QStringLiteral("S420"));
    // "_" is matched as itself, and no name contains it.
    search->setText(QStringLiteral("a_k"));
    EXPECT_EQ(diagnoses->dataset().recordCount(), 0);
    // Letter case is ignored, so both fractures match.
    search->setText(QStringLiteral("ZLOM"));
    EXPECT_EQ(diagnoses->dataset().recordCount(), 2);
}

TEST(CodeListWindows, BadInputIsRefusedWithItsMessageAndNothingIsWritten)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto& prompts = p.prompts;
    struct Case
    {
        const char* window;
        // The cells are set in the order given, and the message must appear exactly among the
        // recorded messages.
        std::vector<std::pair<const char*, const char*>> cells;
        const char* message;
    };
    // Refusals, in order: a letter in the ICZ; specialty 777, which is not listed; ICZ 12345678,
    // already used; an empty ICZ; period X; coefficient 0; specialty 901, which is not permitted;
    // 21111/902, already in use; and code 2111.
    const Case cases[] = {
        {"TFoLekari", {{"ICZ", "4567890A"}}, "Do údaje „ICZ“ lze psát jen číslice."},
        {"TFoLekari", {{"ICZ", "45678901"}, {"Prijmeni", "NOVÝ"}, {"Odbornost", "777"}},
         " Neexistující odbornost lékaře.\n               Nelze uložit."},
        {"TFoLekari", {{"ICZ", "12345678"}, {"Prijmeni", "DVOJNÍK"}, {"Odbornost", "001"}},
         "Duplicitní nebo prázdné ICZ Lékaře! (Nelze měnit ICZ pokud je již použité.)"},
        {"TFoLekari", {{"ICZ", ""}, {"Prijmeni", "BEZ KÓDU"}, {"Odbornost", "001"}}, "Údaj „ICZ“ musí být vyplněn."},
        {"TFoVykU", {{"Vykon", "21113"}, {"Odbornost", "902"}, {"Obd1", "X"}}, " Chybný kód období. Nelze uložit"},
        {"TFoVykU", {{"Vykon", "21113"}, {"Odbornost", "902"}, {"KfJ", "0"}}, " Hodnoty koeficientu musí být nenulové"},
        {"TFoVykU", {{"Vykon", "21113"}, {"Odbornost", "901"}}, " Nepřípustná odbornost. Nelze uložit."},
        {"TFoVykU", {{"Vykon", "21111"}, {"Odbornost", "902"}}, "Duplcitní nebo prázdný Výkon!"},
        {"TFoVykU", {{"Vykon", "2111"}, {"Odbornost", "902"}},
         " Kombinace Výkon,Odbornost není možná.\n                      Nelze uložit."}, // "02111"
        {"TFoPracov", {{"Kod", "00"}, {"UzP", "A"}, {"ICZ", "12345678"}}, "Číslo pracovníka nesmí být 00."},
        {"TFoPracov", {{"Kod", "3"}, {"Odbornost", "9x2"}}, "Do údaje „Odb.“ lze psát jen číslice."},
        {"TFoPracov", {{"Kod", "3"}, {"UzP", "X"}, {"ICZ", "12345678"}}, " Chybně vyplněný úživatelský přístup. Nelze uložit."},
        {"TFoVykZ", {{"KodZP", "333"}, {"Vykon", "21111"}}, " Kód ZP není v číselníku.\n             Nelze uložit."},
    };
    for (const Case& c : cases) {
        CodeListWindow* w = p.open(c.window);
        ASSERT_NE(w, nullptr) << c.window;
        const QString table = w->dataset().updateTable();
        // The count is taken before the insert, so the refusal can be shown to leave the table
        // unchanged.
        const int before = count(p.db(), QStringLiteral("select count(*) from ") + table);
        prompts.messages.clear();
        press(w, DbNavigator::Insert);
        // Insert opens the grid's cell editor at once.
        ASSERT_TRUE(w->grid()->isCellEditing()) << c.window;
        for (const auto& [field, text] : c.cells)
            setCell(w, field, QString::fromUtf8(text));
        press(w, DbNavigator::Post);
        if (c.message) {
            EXPECT_TRUE(prompts.messages.contains(QString::fromUtf8(c.message)))
                << c.window << ": " << prompts.messages.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from ") + table), before) << c.window << " " << c.message;
        // A refused save leaves the row open, so it is cancelled before the window closes.
        if (w->dataset().isEditing())
            press(w, DbNavigator::Cancel);
        w->close();
    }
}

TEST(CodeListWindows, ARefusedSaveKeepsTheRowOpenForTheCorrection)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* doctors = p.open("TFoLekari");
    QApplication::setActiveWindow(doctors);
    // Waits until the window is active so the real clicks and keys reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(doctors));
    clickButton(doctors, DbNavigator::Insert);
    typeIntoCell(doctors->grid(), "ICZ", QStringLiteral("45678901"));
    // typeIntoCell ends with Enter, which moves the cursor to the next column.
    EXPECT_EQ(doctors->grid()->currentIndex().column(), 1) << "Enter moves one column";
    typeIntoCell(doctors->grid(), "Prijmeni", QStringLiteral("Nový"));
    typeIntoCell(doctors->grid(), "Odbornost", QStringLiteral("777"));
    clickButton(doctors, DbNavigator::Post);
    EXPECT_TRUE(p.prompts.messages.contains(QStringLiteral(" Neexistující odbornost lékaře.\n               Nelze uložit.")))
        << p.prompts.messages.join(QLatin1Char('|')).toStdString();
    // After the refusal the row stays in Insert with its typed values, ready for the correction.
    ASSERT_EQ(doctors->dataset().state(), Dataset::State::Insert);

    // Correcting only the specialty is enough for the second post to save.
    typeIntoCell(doctors->grid(), "Odbornost", QStringLiteral("001"));
    clickButton(doctors, DbNavigator::Post);
    EXPECT_EQ(doctors->dataset().state(), Dataset::State::Browse);
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from Lekari where ICZ='45678901' and Odbornost='001'")), 1);
}

TEST(CodeListWindows, AClickOnAnotherRowSavesOnlyThroughTheChecks)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    // Clicks the centre of the first cell of the given row.
    auto clickRow = [](CodeListWindow* w, int row) {
        const QRect cell = w->grid()->visualRect(w->grid()->model()->index(row, 0));
        QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    };

    // A new doctor with an unknown specialty, left by a click on another doctor.
    CodeListWindow* doctors = p.open("TFoLekari");
    const int before = count(p.db(), QStringLiteral("select count(*) from Lekari"));
    QTest::mouseClick(doctors->navigator()->button(DbNavigator::Insert), Qt::LeftButton);
    ASSERT_TRUE(setCell(doctors, "ICZ", QStringLiteral("45678901")));
    ASSERT_TRUE(setCell(doctors, "Prijmeni", QStringLiteral("NOVÝ")));
    ASSERT_TRUE(setCell(doctors, "Odbornost", QStringLiteral("777")));
    p.prompts.messages.clear();
    // Leaving the new row by a click posts it through the same checks as the Post button.
    clickRow(doctors, 0);
    EXPECT_TRUE(p.prompts.messages.contains(QStringLiteral(" Neexistující odbornost lékaře.\n               Nelze uložit.")))
        << p.prompts.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(doctors->dataset().state(), Dataset::State::Insert);
    EXPECT_EQ(doctors->grid()->currentIndex().row(), doctors->dataset().recNo()) << "the grid stays on the new row";
    // Nothing is written while the check fails.
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from Lekari")), before);
    // Corrected, the same click saves it.
    ASSERT_TRUE(setCell(doctors, "Odbornost", QStringLiteral("001")));
    // After the correction the same click saves, and the dataset returns to browsing.
    clickRow(doctors, 0);
    EXPECT_EQ(doctors->dataset().state(), Dataset::State::Browse);
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from Lekari where ICZ='45678901'")), 1);
    doctors->close();

    // An insurer edited in its detail without an abbreviation, left by a click in the insurers' list:
    // the message stands in the detail's status bar and the focus goes to the abbreviation.
    auto* insurers = static_cast<TFoZdrPojP*>(p.open("TFoZdrPojP"));
    ASSERT_TRUE(insurers->dataset().locateValue(QStringLiteral("KodZP"), QStringLiteral("201")));
    press(insurers, DbNavigator::Edit);
    auto* detail = qobject_cast<TFoZdrPojD*>(CodeLists::existing(QStringLiteral("TFoZdrPojD")));
    ASSERT_NE(detail, nullptr);
    auto* zkratka = detail->findChild<QLineEdit*>(QStringLiteral("EdZkratka"));
    ASSERT_NE(zkratka, nullptr);
    activate(detail);
    QTest::mouseClick(zkratka, Qt::LeftButton);
    zkratka->selectAll();
    // The abbreviation is cleared with real keys, so the edit writes the change to the dataset as
    // typing would.
    QTest::keyClick(zkratka, Qt::Key_Backspace);
    // The click in the list tries to save and fails, so the shared dataset stays in editing.
    clickRow(insurers, 0);
    EXPECT_TRUE(p.dm.QZdrPoj.isEditing());
    EXPECT_EQ(detail->statusLine()->message(), QStringLiteral(" Zkratka ZP musí být vyplněna."));
    EXPECT_EQ(detail->statusLine()->color(), StatusLine::kErrorColor);
    EXPECT_EQ(detail->focusWidget(), zkratka);
    // The stored abbreviation is unchanged.
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from ZdrPoj where KodZP='201' and Zkratka='VoZP'")), 1);
    p.dm.QZdrPoj.cancel();
    detail->close();
}

TEST(CodeListWindows, ColumnChecksAndHelpInTheStatusBar)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* doctors = p.open("TFoLekari");
    press(doctors, DbNavigator::Insert);
    // Four digits are set in the ICZ, and the column must be left for its check to run.
    setCell(doctors, "ICZ", QStringLiteral("1234"));
    moveToColumn(doctors, "ICZ");
    moveToColumn(doctors, "Titul");
    // A short ICZ only draws a warning; the value is kept.
    EXPECT_EQ(p.prompts.lastMessage(), QStringLiteral("ICZ lékaře by mělo být na 8 číslic.\n! Zkontrolujte !"));
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("ICZ")).toString().trimmed(), QStringLiteral("1234"));
    moveToColumn(doctors, "Odbornost");
    // Entering the Odbornost column shows that column's help, while Jmeno shows the general help.
    EXPECT_EQ(doctors->statusLine()->message(), QStringLiteral(" Odbornost lékaře"));
    moveToColumn(doctors, "Jmeno");
    EXPECT_EQ(doctors->statusLine()->message(), QStringLiteral(" Nápověda"));
    press(doctors, DbNavigator::Cancel);

    auto* inUse = p.open("TFoVykU");
    press(inUse, DbNavigator::Insert);
    setCell(inUse, "Vykon", QStringLiteral("21111"));
    moveToColumn(inUse, "Odbornost");
    // Specialty 999 is private, so leaving it raises no error.
    setCell(inUse, "Odbornost", QStringLiteral("999"));
    moveToColumn(inUse, "Minuty");
    EXPECT_FALSE(inUse->statusLine()->hasError()) << "private procedures need no distributed pair";
    moveToColumn(inUse, "KfJ");
    // Zero in KfJ is refused on leaving the column, and the status line turns to the error colour.
    setCell(inUse, "KfJ", QStringLiteral("0"));
    moveToColumn(inUse, "Vykaz");
    EXPECT_EQ(inUse->statusLine()->message(), QStringLiteral(" Hodnota musí být nenulová"));
    EXPECT_EQ(inUse->statusLine()->color(), StatusLine::kErrorColor);
    // The cursor goes back to the refused column once the grid has finished its own move.
    const int kfJ = inUse->grid()->datasetModel()->columnOf(QStringLiteral("KfJ"));
    // qWaitFor runs events until the grid's cursor is back in KfJ.
    EXPECT_TRUE(QTest::qWaitFor([inUse, kfJ] { return inUse->grid()->currentIndex().column() == kfJ; }));
    press(inUse, DbNavigator::Cancel);
}

TEST(CodeListWindows, NestedSpecialtyPickerWritesIntoTheDoctorsCell)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* doctors = p.open("TFoLekari");
    ASSERT_TRUE(doctors->dataset().locateValue(QStringLiteral("ICZ"), QStringLiteral("23456789")));
    press(doctors, DbNavigator::Edit);
    moveToColumn(doctors, "Odbornost");
    // F7 in the specialty cell opens the specialties as a picker in mode 1, and the doctors wait
    // in mode 2.
    QTest::keyClick(doctors->grid(), Qt::Key_F7);
    EXPECT_EQ(doctors->mode(), 2);
    auto* specialties = p.list("TFoOdbornost");
    ASSERT_NE(specialties, nullptr);
    EXPECT_EQ(specialties->mode(), 1);
    EXPECT_EQ(specialties->pos(), QPoint(500, 60));
    ASSERT_TRUE(specialties->dataset().locateValue(QStringLiteral("KodOdb"), QStringLiteral("902")));
    focusGrid(specialties);
    QTest::keyClick(specialties->grid(), Qt::Key_Return);
    // Activating the doctors delivers 902 into the cell, and their mode returns to 0.
    activate(doctors);
    EXPECT_EQ(doctors->mode(), 0);
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("Odbornost")).toString(), QStringLiteral("902"));
    press(doctors, DbNavigator::Post);
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("ICZ")).toString().trimmed(), QStringLiteral("23456789"))
        << "back on the saved doctor";
    // Exactly one doctor, the edited one, now has specialty 902.
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from Lekari where Odbornost='902'")), 1);

    // A doctor looked for by IČZ and not found is created with it.
    doctors = p.open("TFoLekari", 1, QStringLiteral("45678901"));
    press(doctors, DbNavigator::Insert);
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("ICZ")).toString(), QStringLiteral("45678901"));
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("Titul")).toString(), QStringLiteral("MUDr."));
    press(doctors, DbNavigator::Cancel);

    // The permitted specialties open only as a list of their own.
    EXPECT_EQ(p.open("TFoOdborP", 1), nullptr);
}

TEST(CodeListWindows, DistributedPickNeedsTheRowInEditing)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* inUse = p.open("TFoVykU");
    // F7 on a new in-use row opens the distributed procedures.
    press(inUse, DbNavigator::Insert);
    QTest::keyClick(inUse->grid(), Qt::Key_F7);
    auto* distributed = p.list("TFoVykD");
    ASSERT_NE(distributed, nullptr);
    ASSERT_TRUE(distributed->dataset().locateValue(QStringLiteral("Vykon"), QStringLiteral("21113")));
    focusGrid(distributed);
    // Picking 21113 fills the new row with its code and its 60 points once the in-use window is
    // active again.
    QTest::keyClick(distributed->grid(), Qt::Key_Return);
    activate(inUse);
    EXPECT_EQ(inUse->dataset().value(QStringLiteral("Vykon")).toString(), QStringLiteral("21113"));
    EXPECT_EQ(inUse->dataset().value(QStringLiteral("Body")).toInt(), 60);
    press(inUse, DbNavigator::Post);
    // Posting adds a second row in use.
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from VykUziv")), 2);

    // The edit was given up while the list was out: the pick is refused and nothing changes.
    ASSERT_TRUE(inUse->dataset().locateValue(QStringLiteral("Vykon"), QStringLiteral("21111")));
    press(inUse, DbNavigator::Edit);
    QTest::keyClick(inUse->grid(), Qt::Key_F7);
    // The edit is cancelled while the distributed list is still open, so the pick finds the row
    // browsing.
    press(inUse, DbNavigator::Cancel);
    ASSERT_TRUE(distributed->dataset().locateValue(QStringLiteral("Vykon"), QStringLiteral("21111")));
    focusGrid(distributed);
    QTest::keyClick(distributed->grid(), Qt::Key_Return);
    // Messages are cleared after the pick and before the activation, so the last message comes
    // from the delivery.
    p.prompts.messages.clear();
    activate(inUse);
    EXPECT_EQ(p.prompts.lastMessage(), QStringLiteral("Nutno přejít do režimu oprav.\nNelze přepsat !"));
    EXPECT_EQ(inUse->mode(), 0);
    EXPECT_TRUE(PickResult::shared().isEmpty());
    // The stored points of 21111 stay 120.
    EXPECT_EQ(count(p.db(), QStringLiteral("select Body from VykUziv where Vykon='21111'")), 120);
}

TEST(CodeListWindows, ClosingTheProceduresInUseWarnsOfMissingOnesAndLeavesAllListed)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* inUse = p.open("TFoVykU");
    // With every procedure in use present in the distributed list, closing shows nothing.
    inUse->close();
    EXPECT_TRUE(p.prompts.messages.isEmpty()) << "nothing missing, no message";
    // 55555/902 has no distributed row and 66666/999 is private.
    run(p.db(), QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ) values ('55555', '902', 5, 5, 1, 1)"));
    run(p.db(), QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ) values ('66666', '999', 5, 5, 1, 1)"));
    // The last argument 911 opens the privately used view, which shows only 66666.
    inUse = qobject_cast<CodeListWindow*>(CodeLists::open(p.shell(), QStringLiteral("TFoVykU"), QPoint(), 0, {}, 911));
    EXPECT_EQ(inUse->windowTitle(), QStringLiteral("Výkony užívané privátně"));
    EXPECT_EQ(inUse->dataset().recordCount(), 1);
    inUse->close();
    // Closing with 55555 missing now warns.
    EXPECT_EQ(p.prompts.lastMessage(), QStringLiteral("  ! UPOZORNĚNÍ !\n(viz.aktuální okno)"));
    // Three rows are listed: 21111, 55555 and 66666.
    EXPECT_EQ(p.dm.QVykU.recordCount(), 3) << "the shared list holds every procedure in use again";
}

TEST(CodeListWindows, PointCheckAndUpdate)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    // Points 99 make 21111 differ from its distributed 120.
    run(p.db(), QStringLiteral("update VykUziv set Body=99 where Vykon='21111'"));
    auto* inUse = static_cast<TFoVykU*>(p.open("TFoVykU"));
    auto* update = inUse->findChild<QPushButton*>(QStringLiteral("BbAktual"));
    EXPECT_FALSE(update->isVisibleTo(inUse));
    // The check shows only the one differing row and reveals the update button.
    QTest::mouseClick(inUse->findChild<QPushButton*>(QStringLiteral("BbKontrola")), Qt::LeftButton);
    EXPECT_TRUE(update->isVisibleTo(inUse));
    EXPECT_EQ(inUse->dataset().recordCount(), 1);
    // The update writes 120, after which no row differs.
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(inUse->dataset().recordCount(), 0);
    EXPECT_EQ(count(p.db(), QStringLiteral("select Body from VykUziv where Vykon='21111'")), 120);
    // A second click on the check returns to the full list and its plain title.
    QTest::mouseClick(inUse->findChild<QPushButton*>(QStringLiteral("BbKontrola")), Qt::LeftButton);
    EXPECT_EQ(inUse->windowTitle(), QStringLiteral("Výkony užívané"));
    EXPECT_EQ(inUse->dataset().recordCount(), 1);
}

TEST(CodeListWindows, DistributedViewsCountTheirRows)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* distributed = static_cast<TFoVykD*>(p.open("TFoVykD"));
    // The title counts the rows shown: 2 distributed.
    EXPECT_EQ(distributed->windowTitle(), QStringLiteral("Výkony distribuované ZP (2)"));
    QTest::mouseClick(distributed->findChild<QPushButton*>(QStringLiteral("BtUziv")), Qt::LeftButton);
    // BtUziv narrows the list to the distributed procedures in use; 21111 is the only one, so the
    // count is 1.
    EXPECT_EQ(distributed->windowTitle(), QStringLiteral("Užívané výkony distribuované ZP (1)"));
    auto* reduce = distributed->findChild<QPushButton*>(QStringLiteral("BtRedukce"));
    EXPECT_EQ(reduce->text(), QStringLiteral("Zobrazit vše"));
    // BtRedukce first shows everything (2), then the permitted ones, which are again 2 since both
    // rows are for 902.
    QTest::mouseClick(reduce, Qt::LeftButton);
    EXPECT_EQ(distributed->windowTitle(), QStringLiteral("Výkony distribuované ZP (2)"));
    QTest::mouseClick(reduce, Qt::LeftButton);
    EXPECT_EQ(distributed->windowTitle(), QStringLiteral("Povolené výkony distribuované ZP (2)"));
}

TEST(CodeListWindows, TextsArePickedThroughTheClipboard)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    // In mode 1, Return copies the chosen comment to the clipboard and hides the window.
    auto* texts = p.open("TFoTexty", 1);
    ASSERT_TRUE(texts->dataset().locateValue(QStringLiteral("Poradi"), 2));
    focusGrid(texts);
    QTest::keyClick(texts->grid(), Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Kontrola za měsíc."));
    EXPECT_FALSE(texts->isVisible());
}

TEST(CodeListWindows, AUserSeesOnlyHimselfAndAnAdministratorEveryone)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p(Practice::InMainWindow);
    // The hooks are saved here and restored at the end of the test.
    const CodeLists::Hooks defaults = CodeLists::hooks();
    QStringList typed;
    // Records each caption the password dialog would show and returns a fixed password.
    CodeLists::hooks().askNewPassword = [&typed](QWidget*, const QString& caption) -> std::optional<QString> {
        typed << caption;
        return QStringLiteral("nove-heslo");
    };

    // A user: only his row, rights read-only, his own password only.
    p.prompts.loginAs = QStringLiteral("02");
    p.window->findChild<QAction*>(QStringLiteral("N14Pracovnici"))->trigger();
    auto* staff = p.list<TFoPracov>("TFoPracov");
    ASSERT_NE(staff, nullptr);
    // A user gets no Insert button.
    EXPECT_FALSE(staff->navigator()->button(DbNavigator::Insert)->isVisibleTo(staff));
    press(staff, DbNavigator::Edit);
    EXPECT_EQ(p.prompts.logins.last().second, int(Login::StaffRecords));
    // The user's window gets tag 202, the value that limits staffList to one row.
    EXPECT_EQ(staff->tag(), 202);
    EXPECT_EQ(staff->dataset().recordCount(), 1);
    EXPECT_EQ(staff->dataset().value(QStringLiteral("Kod")).toString(), QStringLiteral("02"));
    // The rights column is read-only for a user.
    EXPECT_FALSE(setCell(staff, "UzP", QStringLiteral("A")));
    // A user may set his own password, so the dialog is asked once.
    staff->changePassword();
    ASSERT_EQ(typed.size(), 1);
    // The new password is accepted at the work login under the member's shown name.
    EXPECT_TRUE(Login::check(p.db(), Login::StaffWork, QStringLiteral("02 MALÁ Jana"), QStringLiteral("nove-heslo"))->accepted);
    EXPECT_NE(count(p.db(), QStringLiteral("select count(*) from Pracov where Heslo='nove-heslo'")), 1)
        << "stored as a hash, never as typed";
    press(staff, DbNavigator::Cancel);
    staff->close();
    // Frees the closed window so the next menu action builds a new one for the administrator.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An administrator: everyone, all buttons and the caption suffix; no other member's password.
    p.prompts.loginAs = QStringLiteral("01");
    p.window->findChild<QAction*>(QStringLiteral("N14Pracovnici"))->trigger();
    staff = p.list<TFoPracov>("TFoPracov");
    ASSERT_TRUE(staff->dataset().locateValue(QStringLiteral("Kod"), QStringLiteral("02")));
    press(staff, DbNavigator::Edit);
    // The administrator's window gets tag 101, which lists everyone, and the title suffix.
    EXPECT_EQ(staff->tag(), 101);
    EXPECT_EQ(staff->windowTitle(), QStringLiteral("Fyzioterapeutičtí pracovníci - Administrace"));
    EXPECT_EQ(staff->dataset().recordCount(), 2);
    EXPECT_TRUE(staff->navigator()->button(DbNavigator::Insert)->isVisibleTo(staff));
    staff->changePassword();
    EXPECT_EQ(typed.size(), 1) << "another member's password is not his to set";
    // The card colour, red in the lowest byte as the card reads it.
    CodeLists::hooks().askColour = [](QWidget*, const QColor&) { return QColor(255, 0, 0); };
    staff->changeColour();
    // QColor(255, 0, 0) is stored as 0x0000FF.
    EXPECT_EQ(staff->dataset().value(QStringLiteral("Barva")).toInt(), 0x0000FF);

    // Taking the rights from the last administrator: the window refuses to close.
    press(staff, DbNavigator::Cancel);
    ASSERT_TRUE(staff->dataset().locateValue(QStringLiteral("Kod"), QStringLiteral("01")));
    press(staff, DbNavigator::Edit);
    ASSERT_TRUE(setCell(staff, "UzP", QStringLiteral("U")));
    // The post itself is allowed and leaves no administrator in the table; the check waits until
    // the window closes.
    press(staff, DbNavigator::Post);
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from Pracov where UzP='A'")), 0);
    // close() returns false and shows the administrator message.
    EXPECT_FALSE(staff->close());
    EXPECT_EQ(p.prompts.lastMessage(), QStringLiteral("Alespoň jeden pracovník musí mít práva administrátora"));
    ASSERT_TRUE(staff->dataset().locateValue(QStringLiteral("Kod"), QStringLiteral("02")));
    press(staff, DbNavigator::Edit);
    // Making 02 an administrator allows 01 to be deleted.
    ASSERT_TRUE(setCell(staff, "UzP", QStringLiteral("A")));
    press(staff, DbNavigator::Post);
    // The user 02 is now the only administrator once 01 is gone: the logins disappear after closing.
    ASSERT_TRUE(staff->dataset().locateValue(QStringLiteral("Kod"), QStringLiteral("01")));
    press(staff, DbNavigator::Delete);
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from Pracov")), 1);
    // soleAdminCode stays 0 until the staff window has closed and the main window has been
    // activated again.
    EXPECT_EQ(p.window->state().soleAdminCode, 0);
    EXPECT_TRUE(staff->close());
    activate(p.window.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(p.window->state().soleAdminCode, 2) << "the start-up steps ran again after the staff window closed";
    CodeLists::hooks() = defaults;
}

TEST(CodeListWindows, InsurerDetailKeepsTheFocusWhereTheCheckFailed)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    auto* insurers = static_cast<TFoZdrPojP*>(p.open("TFoZdrPojP"));
    ASSERT_TRUE(insurers->dataset().locateValue(QStringLiteral("KodZP"), QStringLiteral("111")));
    press(insurers, DbNavigator::Edit);
    auto* detail = qobject_cast<TFoZdrPojD*>(CodeLists::existing(QStringLiteral("TFoZdrPojD")));
    ASSERT_NE(detail, nullptr);
    // The detail opens at an offset of (7, 33) from the list.
    EXPECT_EQ(detail->pos(), insurers->pos() + QPoint(7, 33));
    ASSERT_TRUE(p.dm.QZdrPoj.isEditing());
    // Insurer 111 (VZP) loses its district code, so the post is refused with the message in the
    // detail's status line.
    ASSERT_TRUE(p.dm.QZdrPoj.setValue(QStringLiteral("KodOkr"), QString()).ok());
    EXPECT_FALSE(p.dm.QZdrPoj.post().ok());
    EXPECT_EQ(detail->statusLine()->message(), QStringLiteral(" Pro VZP musí být vyplněn kód Okres!"));
    EXPECT_EQ(detail->statusLine()->color(), StatusLine::kErrorColor);
    // The stored district code is unchanged.
    EXPECT_EQ(count(p.db(), QStringLiteral("select count(*) from ZdrPoj where KodOkr='3701'")), 1);

    // The postal code comes from its picker, with the town.
    auto* psc = detail->findChild<DbEdit*>(QStringLiteral("EdPSC"));
    // F7 in the postal code opens the postal codes at (500, 60).
    QTest::keyClick(psc, Qt::Key_F7);
    auto* codes = p.list("TFoPSC");
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->pos(), QPoint(500, 60));
    ASSERT_TRUE(codes->dataset().locateValue(QStringLiteral("Misto"), QStringLiteral("Brno")));
    focusGrid(codes);
    QTest::keyClick(codes->grid(), Qt::Key_Return);
    activate(detail);
    // The pick fills both the postal code and the town.
    EXPECT_EQ(p.dm.QZdrPoj.value(QStringLiteral("PSC")).toString(), QStringLiteral("60200"));
    EXPECT_EQ(p.dm.QZdrPoj.value(QStringLiteral("Misto")).toString(), QStringLiteral("Brno"));
    p.dm.QZdrPoj.cancel();
    detail->close();
}

TEST(CodeListWindows, ParametersWindowCaptionPasswordAndFieldChecks)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p(Practice::InMainWindow);
    p.window->findChild<QAction*>(QStringLiteral("N1AParametry"))->trigger();
    auto* params = p.window->findChild<TFoParam*>(QStringLiteral("TFoParam"));
    ASSERT_NE(params, nullptr);
    Dataset& param = p.dm.QParam;
    // The caption counts the rows of QParam: 1/2, then 2/2.
    param.first();
    EXPECT_EQ(params->windowTitle(), QStringLiteral("Parametry pracoviště     1/2"));
    auto* password = params->findChild<QPushButton*>(QStringLiteral("BtHeslo"));
    EXPECT_TRUE(password->isVisibleTo(params));
    param.next();
    EXPECT_EQ(params->windowTitle(), QStringLiteral("Parametry pracoviště     2/2"));
    // The password button belongs to the first row only.
    EXPECT_FALSE(password->isVisibleTo(params)) << "only the first row holds the program's password";
    ASSERT_TRUE(param.insert().ok());
    EXPECT_EQ(params->windowTitle(), QStringLiteral("Parametry nového pracoviště"));
    param.cancel();

    // Leaving the fields: DIČ and account are checked, the card layout is corrected.
    param.first();
    ASSERT_TRUE(param.edit().ok());
    params->show();
    QApplication::setActiveWindow(params);
    // Focuses the edit, replaces its text with real keys, then sends a Tab focus-out directly and
    // processes events, so the field's leave check runs and shows its messages.
    auto leave = [&](const char* control, const QString& text) {
        auto* edit = params->findChild<DbEdit*>(QString::fromLatin1(control));
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        QCoreApplication::processEvents();
    };
    p.prompts.messages.clear();
    // An invalid DIČ is reported by message.
    leave("EdDIC", QStringLiteral("CZ12345"));
    EXPECT_TRUE(p.prompts.messages.contains(QStringLiteral("Chybné DIČ"))) << p.prompts.messages.join('|').toStdString();
    // A bad account shows a message and also puts its text in the status line in the error colour.
    leave("EdUcet", QStringLiteral("1234/0800"));
    EXPECT_EQ(p.prompts.lastMessage(), QStringLiteral("Chybně zadaný tvar účtu"));
    EXPECT_EQ(params->statusLine()->message(), QStringLiteral(" Chybný bankovní účet"));
    EXPECT_EQ(params->statusLine()->color(), StatusLine::kErrorColor);
    // An unknown card layout 3 is replaced by 0.
    leave("EdTypKarty", QStringLiteral("3"));
    EXPECT_EQ(param.value(QStringLiteral("TypKarty")).toString(), QStringLiteral("0"));
    param.cancel();

    // The facility password is replaced, never shown.
    const CodeLists::Hooks defaults = CodeLists::hooks();
    // The password hook answers with a fixed new password.
    CodeLists::hooks().askNewPassword = [](QWidget*, const QString&) -> std::optional<QString> {
        return QStringLiteral("tajne");
    };
    ASSERT_TRUE(param.edit().ok());
    params->changePassword();
    param.cancel();
    // The facility password is checked at program start, even though the edit was cancelled.
    EXPECT_TRUE(Login::check(p.db(), Login::ProgramStart, Login::kFacilityItem, QStringLiteral("tajne"))->accepted);
    CodeLists::hooks() = defaults;
    params->close();
}

TEST(CodeListWindows, ProceduresInUseReportListsTheShownRows)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    p.open("TFoVykU");
    // Runs the shipped VykUziv report over the data module's datasets after the in-use window has
    // opened.
    const auto report = ReportLibrary(ReportLibrary::shippedFolder()).run(QStringLiteral("VykUziv"), DatasetReportData(p.dm));
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    // The row shown in the window appears as a table cell of the report.
    EXPECT_TRUE(report->html.contains(QStringLiteral("<td>21111</td>")));
}

// The windows ask the shell for their parent and position, for the staff login, to forget a hidden list
// (the menu makes it again) and, after the staff list, to run the start-up steps again.
TEST(CodeListWindows, WindowsUseTheShellsServices)
{
    VELMORA_REQUIRE_ENGINE();
    Practice p;
    TestShell& shell = *p.testShell;
    // The test shell hands out this position to every list it creates.
    shell.listPosition = QPoint(40, 70);
    // The menu factory builds the window with the shell's main widget as parent and at the shell's
    // list position.
    QWidget* doctors = CodeLists::menuFactory(QStringLiteral("TFoLekari"))(shell);
    ASSERT_NE(doctors, nullptr);
    EXPECT_EQ(doctors->parentWidget(), &shell.mainWidget());
    EXPECT_EQ(doctors->pos(), QPoint(40, 70));
    // Nothing is registered until the window closes. Closing then registers the key with a null
    // window, so the shell forgets the list.
    EXPECT_TRUE(shell.registered.isEmpty());
    doctors->close();
    ASSERT_EQ(shell.registered.size(), 1);
    EXPECT_EQ(shell.registered.first().first, QStringLiteral("TFoLekari"));
    EXPECT_EQ(shell.registered.first().second, nullptr);

    auto* staff = qobject_cast<TFoPracov*>(CodeLists::menuFactory(QStringLiteral("TFoPracov"))(shell));
    ASSERT_NE(staff, nullptr);
    // Editing the staff asks for the staff-records login. As 01, the administrator, the window
    // gets tag 101.
    press(staff, DbNavigator::Edit);
    ASSERT_FALSE(p.prompts.logins.isEmpty());
    EXPECT_EQ(p.prompts.logins.last().second, int(Login::StaffRecords));
    EXPECT_EQ(staff->tag(), 101);
    press(staff, DbNavigator::Cancel);
    // Only closing the staff window asks the shell to run the start-up steps again, once.
    EXPECT_EQ(shell.startUpRequests, 0);
    EXPECT_TRUE(staff->close());
    EXPECT_EQ(shell.startUpRequests, 1);
}
