/*
 * Tests the data-aware widgets against a TestDatabase built with the current schema. These are the
 * grid, edits, navigator and status line assembled in StaffWindow, plus the date edit, picker
 * link, form keys, check box, lookup combo and memo. Each test checks both what the widget shows
 * and what reaches the Dataset or the table. The helpers send characters as key events so Czech
 * letters arrive. They click a cell where its editor sits and read single values with failures
 * recorded.
 */
#include "data/Dataset.h"
#include "data/PickResult.h"
#include "data/SchemaBuilder.h"
#include "support/TestDatabase.h"
#include "widgets/DateEdit.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/DbMemo.h"
#include "widgets/DbNavigator.h"
#include "widgets/FormKeys.h"
#include "widgets/PickerLink.h"
#include "widgets/StatusLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

QString str(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A failed query is recorded as a non-fatal failure and returns an invalid QVariant, which reads
// as an empty string or 0.
QVariant scalar(Database& db, const QString& sql)
{
    auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? *r : QVariant();
}

void click(DbNavigator& nav, DbNavigator::Button button)
{
    QAbstractButton* b = nav.button(button);
    // A fatal assertion here returns only from this helper. A disabled button fails the test
    // without being clicked, and the caller goes on.
    ASSERT_TRUE(b->isEnabled()) << "button " << int(button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Typing, Czech letters included (QTest::keyClicks knows only ASCII).
void type(QWidget* widget, const QString& text)
{
    // Each key event carries the character as its text with key code 0, so any Unicode letter
    // reaches the widget's text input.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A click where the cell is on the screen: into its open editor, else onto the grid.
void clickCell(QAbstractItemView* grid, const QModelIndex& cell)
{
    // An open editor covering the cell receives the click in its own coordinates. Otherwise the
    // viewport receives it at the cell's centre.
    const QPoint at = grid->visualRect(cell).center();
    QWidget* target = grid->viewport()->childAt(at);
    QTest::mouseClick(target ? target : grid->viewport(), Qt::LeftButton, {},
                      target ? target->mapFrom(grid->viewport(), at) : at);
    QApplication::processEvents();
}

// Focus stays in the edit with no Enter, so the dataset gets the text only when something hands it
// over, such as Post.
void retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    type(edit, text);
}

// The staff list as a code-list window builds it: grid, two edits, navigator, status line.
struct StaffWindow
{
    // Fields are declared before any widget is bound to them. The Kod mask and padLeftZeros(2)
    // turn a typed 7 into 07, and Entry::Upper capitalises surnames as they are typed.
    explicit StaffWindow(Database& db) : staff(db, QStringLiteral("select * from Pracov order by Kod"))
    {
        staff.setUpdateTable(QStringLiteral("Pracov"));
        staff.declare(QStringLiteral("Kod"))
            .setLabel(str("Kód"))
            .setMask(QStringLiteral("99;1; "))
            .padLeftZeros(2);
        staff.declare(QStringLiteral("Prijmeni")).setLabel(str("Příjmení")).setEntry(Entry::Upper);
        staff.setMessageFn(status->messageFn());
        // Post is refused while Kod is 00. The failure text goes through the message function to
        // the status line.
        staff.setBeforePost([](Dataset& d) {
            return d.value(QStringLiteral("Kod")).toString() == QLatin1String("00")
                       ? Status::failure(str(" Číslo pracovníka nesmí být 00."))
                       : Status();
        });
        // Adding the widgets to the layout parents them to the window, which then owns the raw
        // pointers below.
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{grid, code, surname, nav, status})
            layout->addWidget(w);
        grid->setDataset(&staff, {QStringLiteral("Kod"), QStringLiteral("Prijmeni")});
        code->setField(&staff, QStringLiteral("Kod"));
        surname->setField(&staff, QStringLiteral("Prijmeni"));
        nav->setDataset(&staff);
        // Instead of a dialog, each delete question is recorded and answered with answer, No by
        // default.
        nav->setDeleteQuestion([this](QWidget*, const QString& text) {
            questions << text;
            return answer;
        });
    }

    QWidget window;
    DbGrid* grid = new DbGrid;
    DbEdit* code = new DbEdit;
    DbEdit* surname = new DbEdit;
    DbNavigator* nav = new DbNavigator;
    StatusLine* status = new StatusLine;
    Dataset staff;
    QStringList questions;
    bool answer = false;
};

class WidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override { VELMORA_REQUIRE_ENGINE(); }
    TestDatabase t;
    Database& db() { return t.db(); }
};

} // namespace

TEST_F(WidgetsTest, GridEditsAndNavigatorEditTheDatabase)
{
    // Two staff rows exist before the dataset opens, so the grid starts with two rows.
    for (const auto& [code, surname] : {std::pair{"01", "NOVÁK"}, std::pair{"02", "SVOBODA"}})
        ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Pracov"),
                                             {{QStringLiteral("Kod"), QString::fromLatin1(code)},
                                              {QStringLiteral("Prijmeni"), str(surname)},
                                              {QStringLiteral("UzP"), QStringLiteral("U")}})
                        .ok());
    StaffWindow w(db());
    ASSERT_TRUE(w.staff.open().ok());
    w.window.show();
    QApplication::processEvents();

    // In browse mode rows are selected whole, grid cells cannot be edited, the edits are read-only
    // and Post is disabled.
    ASSERT_EQ(w.grid->model()->rowCount(), 2);
    EXPECT_EQ(w.grid->model()->headerData(1, Qt::Horizontal).toString(), str("Příjmení"));
    EXPECT_EQ(w.grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(w.surname->isReadOnly());
    EXPECT_FALSE(w.nav->button(DbNavigator::Post)->isEnabled());

    // Choosing the second row in the grid moves the dataset and the edits.
    const QRect second = w.grid->visualRect(w.grid->model()->index(1, 1));
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.staff.recNo(), 1);
    EXPECT_EQ(w.surname->text(), QStringLiteral("SVOBODA"));

    // Edit, type (turned to capitals as typed), save.
    click(*w.nav, DbNavigator::Edit);
    EXPECT_EQ(w.staff.state(), Dataset::State::Edit);
    EXPECT_FALSE(w.surname->isReadOnly());
    EXPECT_FALSE(w.nav->button(DbNavigator::Next)->isEnabled());
    retype(w.surname, str("dvořák"));
    EXPECT_EQ(w.surname->text(), str("DVOŘÁK"));
    click(*w.nav, DbNavigator::Post); // the edit still has the focus: its text is handed over first
    EXPECT_EQ(w.staff.state(), Dataset::State::Browse);
    EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pracov where Kod='02'")).toString(),
              str("DVOŘÁK"));
    EXPECT_EQ(w.grid->model()->index(1, 1).data().toString(), str("DVOŘÁK"));

    // A new row through the mask; a refused check turns the status line red and keeps the row.
    click(*w.nav, DbNavigator::Insert);
    EXPECT_EQ(w.grid->model()->rowCount(), 3);
    retype(w.code, QStringLiteral("00"));
    retype(w.surname, str("černý"));
    // The refused post keeps the dataset in Insert with the typed values, so only the code needs
    // retyping.
    click(*w.nav, DbNavigator::Post);
    EXPECT_EQ(w.staff.state(), Dataset::State::Insert);
    EXPECT_TRUE(w.status->hasError());
    EXPECT_EQ(w.status->message(), str(" Číslo pracovníka nesmí být 00."));
    w.status->clearMessage();
    retype(w.code, QStringLiteral("7"));
    click(*w.nav, DbNavigator::Post);
    EXPECT_EQ(w.staff.state(), Dataset::State::Browse);
    EXPECT_EQ(w.code->text(), QStringLiteral("07"));
    EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pracov where Kod='07'")).toString(),
              str("ČERNÝ"));

    // Delete asks first; No keeps the row.
    click(*w.nav, DbNavigator::Delete);
    EXPECT_EQ(w.questions, QStringList{QStringLiteral("Zrušit záznam ?")});
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pracov")).toInt(), 3);
    w.answer = true;
    click(*w.nav, DbNavigator::Delete);
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pracov where Kod='07'")).toInt(), 0);
    EXPECT_EQ(w.grid->model()->rowCount(), 2);
}

TEST_F(WidgetsTest, GridCellsAreEditedOnlyWhenTheWindowAllowsIt)
{
    ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Pracov"),
                                         {{QStringLiteral("Kod"), QStringLiteral("01")},
                                          {QStringLiteral("Prijmeni"), QStringLiteral("NOVÁK")}})
                    .ok());
    StaffWindow w(db());
    ASSERT_TRUE(w.staff.open().ok());
    w.window.show();
    QApplication::processEvents();
    const QModelIndex surname = w.grid->model()->index(0, 1);

    ASSERT_TRUE(w.staff.edit().ok());
    // Editing the dataset alone does not open grid cells; the window must also allow cell editing.
    EXPECT_FALSE(w.grid->model()->flags(surname) & Qt::ItemIsEditable);
    w.grid->setCellEditing(true);
    EXPECT_TRUE(w.grid->model()->flags(surname) & Qt::ItemIsEditable);
    // A value set through the model passes the field's upper-case entry rule.
    EXPECT_TRUE(w.grid->model()->setData(surname, QStringLiteral("horák")));
    EXPECT_EQ(w.staff.value(QStringLiteral("Prijmeni")).toString(), str("HORÁK"));

    // Enter walks along the row and wraps to the first column.
    w.grid->setFocus();
    w.grid->setCurrentIndex(surname);
    // Return goes to the open cell editor if it has focus. From the last column it wraps to the
    // first column of the same row.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.grid, Qt::Key_Return); // the cell's editor
    QApplication::processEvents();
    EXPECT_EQ(w.grid->currentIndex().column(), 0);
    EXPECT_EQ(w.grid->currentIndex().row(), 0);

    ASSERT_TRUE(w.staff.post().ok());
    // After post the cells are closed again and whole-row selection remains.
    EXPECT_FALSE(w.grid->model()->flags(surname) & Qt::ItemIsEditable);
    EXPECT_EQ(w.grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pracov")).toString(), str("HORÁK"));
}

TEST_F(WidgetsTest, EnterInAnOpenCellMovesOneColumnAndItsEditorCutsAtTheFieldsWidth)
{
    StaffWindow w(db());
    ASSERT_TRUE(w.staff.open().ok());
    w.grid->setCellEditing(true);
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    click(*w.nav, DbNavigator::Insert);
    const int row = w.staff.recNo();
    // The inserted row is clicked in its first column, the code, so typing starts in the cell
    // editor there.
    clickCell(w.grid, w.grid->model()->index(row, 0));

    // A fatal assertion inside the lambda ends only the lambda, leaving the test to fail on the
    // next check.
    auto typeAndEnter = [](const QString& text) {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no open cell editor";
        type(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    typeAndEnter(QStringLiteral("7"));
    // One Return may move exactly one column.
    EXPECT_EQ(w.grid->currentIndex().column(), 1) << "one column on, not two";
    const int width = w.staff.field(QStringLiteral("Prijmeni"))->maxLength();
    ASSERT_GT(width, 0);
    const QString tooLong = QStringLiteral("Svatopluková-Mikulášovská z Dlouhé Lhoty nad");
    ASSERT_GT(tooLong.size(), width);
    // The editor stops accepting characters at the field's maximum length, so the saved surname is
    // the first width characters, upper-cased.
    typeAndEnter(tooLong);
    EXPECT_EQ(w.grid->currentIndex().column(), 0) << "from the last column back to the first";

    click(*w.nav, DbNavigator::Post);
    EXPECT_EQ(w.staff.state(), Dataset::State::Browse) << w.status->message().toStdString();
    EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pracov where Kod='07'")).toString(),
              tooLong.left(width).toUpper());
}

TEST_F(WidgetsTest, RefusedValueSendsTheFocusBackWithTheTextSelected)
{
    ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Param"), {{QStringLiteral("Nazev"), QStringLiteral("A")}}).ok());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    Dataset param(db(), QStringLiteral("select * from Param"));
    param.setUpdateTable(QStringLiteral("Param"));
    // Messages are discarded, so a refused value shows nothing and only the focus behaviour is
    // checked.
    param.setMessageFn([](MessageKind, const QString&) {});
    auto* date = new DateEdit;
    auto* next = new QLineEdit;
    layout->addWidget(date);
    layout->addWidget(next);
    ASSERT_TRUE(param.open().ok());
    date->setField(&param, QStringLiteral("Archiv"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(param.edit().ok());

    QTest::mouseClick(date, Qt::LeftButton);
    // A month of 13 makes the date invalid, so leaving the edit with Tab is refused.
    type(date, QStringLiteral("12.13.2026"));
    QTest::keyClick(date, Qt::Key_Tab);
    // The wait allows the focus to come back through the event loop rather than at once.
    EXPECT_TRUE(QTest::qWaitFor([date] { return date->hasFocus(); }));
    // The rejected text comes back selected, so the next typing replaces all of it.
    EXPECT_EQ(date->selectedText(), QStringLiteral("12.13.2026"));
    type(date, QStringLiteral("11.12.2026"));
    EXPECT_EQ(date->text(), QStringLiteral("11.12.2026"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    // The edit reads day first, so the saved date has day 11 and month 12.
    EXPECT_EQ(param.value(QStringLiteral("Archiv")).toDateTime().date(), QDate(2026, 12, 11));
}

TEST_F(WidgetsTest, PickedCodeReachesTheEditWhenItsWindowIsActivated)
{
    StaffWindow w(db());
    ASSERT_TRUE(w.staff.open().ok());
    QStringList opened;
    PickerLink link(w.code, [&opened](const QString& present) { opened << present; });
    ASSERT_TRUE(w.staff.insert().ok());
    // F7 calls the opener with the edit's present text and leaves the link waiting for a pick.
    QTest::keyClick(w.code, Qt::Key_F7);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(link.isAsking());

    // The pick is delivered only when the edit's window is activated. The code is then padded by
    // the field's rule to 05 and the shared result is emptied.
    PickResult::shared().set({QStringLiteral("5")});
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w.window, &activate);
    EXPECT_EQ(w.staff.value(QStringLiteral("Kod")).toString(), QStringLiteral("05"));
    EXPECT_EQ(w.code->text(), QStringLiteral("05"));
    EXPECT_FALSE(link.isAsking());
    EXPECT_TRUE(PickResult::shared().isEmpty());
}

TEST(Widgets, StatusLineTurnsRedForAnErrorAndBackWhenCleared)
{
    StatusLine status;
    // At rest the key panel shows F1 and the message is the help hint.
    EXPECT_EQ(status.keyPanel()->text(), QStringLiteral(" F1"));
    EXPECT_EQ(status.message(), str(" Nápověda"));
    const QColor rest = status.color();
    EXPECT_EQ(rest, QApplication::palette().color(QPalette::Button));

    status.messageFn()(MessageKind::Warning, str(" Zkratka ZP musí být vyplněna."));
    // A warning turns the line to this red. A later hint replaces the text but keeps the error
    // state until clearMessage.
    EXPECT_EQ(status.color(), QColor(255, 132, 132));
    EXPECT_EQ(status.message(), str(" Zkratka ZP musí být vyplněna."));
    status.showHint(str(" Odbornost lékaře")); // help text keeps the colour
    EXPECT_TRUE(status.hasError());
    status.clearMessage();
    // Clearing restores both the palette's button colour and the default hint.
    EXPECT_EQ(status.color(), rest);
    EXPECT_EQ(status.message(), str(" Nápověda"));
}

TEST(Widgets, DateEditTakesOnlyDateCharacters)
{
    DateEdit edit;
    // Commas become dots, letters and semicolons are dropped, and blanks and colons are kept. So
    // 5,1x.a2024 14:3;0 becomes 5.1.2024 14:30, read day first.
    type(&edit, QStringLiteral("5,1x.a2024 14:3;0"));
    EXPECT_EQ(edit.text(), QStringLiteral("5.1.2024 14:30"));
    EXPECT_EQ(edit.date(), QDate(2024, 1, 5));
    edit.setText(QStringLiteral("0"));
    // A lone 0 does not make a valid date.
    EXPECT_FALSE(edit.date().isValid());
}

TEST(Widgets, EnterMovesOnAsTabExceptInTextsAndF1AsksForHelp)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    auto* memo = new QPlainTextEdit;
    for (QWidget* w : std::initializer_list<QWidget*>{first, second, memo})
        layout->addWidget(w);
    FormKeys keys(&window);
    int help = 0;
    keys.setHelp([&help] { ++help; });
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());

    // In a line edit Return moves the focus on as Tab would, and F1 calls the help function.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_F1);
    EXPECT_EQ(help, 1);
    memo->setFocus();
    type(memo, QStringLiteral("a"));
    // In a plain text edit Return is left to the widget, so it adds a newline and the focus stays.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\n"));
}

TEST_F(WidgetsTest, CheckBoxShowsAndSetsTheFieldsTwoValues)
{
    ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Pracov"),
                                         {{QStringLiteral("Kod"), QStringLiteral("01")},
                                          {QStringLiteral("UzP"), QStringLiteral("A")}})
                    .ok());
    Dataset staff(db(), QStringLiteral("select * from Pracov"));
    staff.setUpdateTable(QStringLiteral("Pracov"));
    // The display format gives the checked value first and the unchecked value second: A for
    // checked, U for unchecked.
    staff.declare(QStringLiteral("UzP")).setDisplayFormat(QStringLiteral("A;U"));
    DbCheckBox admin(str("Správce"));
    admin.setField(&staff, QStringLiteral("UzP"));
    ASSERT_TRUE(staff.open().ok());
    admin.show();
    QApplication::processEvents();
    EXPECT_TRUE(admin.isChecked());

    // While browsing, a click changes neither the box nor the field.
    QTest::mouseClick(&admin, Qt::LeftButton); // browsing: nothing changes
    EXPECT_TRUE(admin.isChecked());
    EXPECT_EQ(staff.value(QStringLiteral("UzP")).toString(), QStringLiteral("A"));

    ASSERT_TRUE(staff.edit().ok());
    QTest::mouseClick(&admin, Qt::LeftButton);
    EXPECT_FALSE(admin.isChecked());
    EXPECT_EQ(staff.value(QStringLiteral("UzP")).toString(), QStringLiteral("U"));
}

TEST_F(WidgetsTest, ComboAndMemoChangeTheirFieldsOnlyWhileEditing)
{
    ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Pacienti"),
                                         {{QStringLiteral("RC"), QStringLiteral("8001011234")},
                                          {QStringLiteral("KodZP"), QStringLiteral("111")}})
                    .ok());
    Dataset insurers(db(), QStringLiteral("select * from ZdrPoj order by KodZP"));
    Dataset patients(db(), QStringLiteral("select * from Pacienti"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    DbLookupCombo insurer;
    insurer.setField(&patients, QStringLiteral("KodZP"));
    insurer.setList(&insurers, QStringLiteral("KodZP"), {QStringLiteral("KodZP"), QStringLiteral("Zkratka")});
    DbMemo note;
    note.setField(&patients, QStringLiteral("Poznamka"));
    ASSERT_TRUE(insurers.open().ok());
    ASSERT_TRUE(patients.open().ok());
    // The combo lists the seven insurers of the schema's template rows and shows the code and
    // abbreviation of the record's insurer.
    ASSERT_EQ(insurer.count(), 7);
    EXPECT_EQ(insurer.currentText(), str("111 - VZP ČR"));
    EXPECT_TRUE(note.isReadOnly());

    // While browsing, Down does not change the shown choice.
    QTest::keyClick(&insurer, Qt::Key_Down); // browsing: the choice does not stick
    EXPECT_EQ(insurer.currentText(), str("111 - VZP ČR"));

    ASSERT_TRUE(patients.edit().ok());
    // While editing, Down moves to the next insurer in code order and writes its code into the
    // patient's field.
    QTest::keyClick(&insurer, Qt::Key_Down);
    EXPECT_EQ(patients.value(QStringLiteral("KodZP")).toString(), QStringLiteral("201"));
    EXPECT_FALSE(note.isReadOnly());
    note.setFocus();
    type(&note, str("Přijde v úterý"));
    // The memo still has the focus at post, yet both the typed note and the new insurer code reach
    // the table.
    ASSERT_TRUE(patients.post().ok()); // the memo still holds the text: it is handed over first
    EXPECT_EQ(scalar(db(), QStringLiteral("select Poznamka from Pacienti")).toString(), str("Přijde v úterý"));
    EXPECT_EQ(scalar(db(), QStringLiteral("select KodZP from Pacienti")).toString(), QStringLiteral("201"));
}
