/*
 * Drives the overview window as a user would, through mouse clicks, key presses and typing, inside
 * a WindowHost over the small practice, and finds every widget by its object name. The fixture
 * opens the host after the base setup and closes the overview and staff-list windows afterwards.
 * The tests follow a user through several paths. Criteria are typed and then confirmed or
 * cancelled. The pages are visited, one is exported and the visits plan is refused. The summary is
 * sorted by clicking column titles, and a staff code is picked from the F7 list. The summary is
 * counted only when its page is shown, and without full access the financial parts stay hidden.
 */
#include "OverviewFixture.h"

#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "reports/overview/TFoPrehledy.h"
#include "support/ScriptedPrompts.h"
#include "support/TestShell.h"
#include "support/UserActions.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/StatusLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace velmora;

namespace {

using velmora::test::cellText;
using velmora::test::child;
using velmora::test::shownText;
using velmora::test::typeOver;

// The overview window driven as a staff member uses it, in a scripted shell over the small practice.
class OverviewWindow : public velmora::test::OverviewPractice
{
protected:
    void SetUp() override
    {
        OverviewPractice::SetUp();
        // When the base setup skipped the test, for lack of a database engine, the host must not
        // be opened.
        if (IsSkipped())
            return;
        ASSERT_TRUE(host.open(*t));
    }
    void TearDown() override
    {
        // Closes the windows by object name, including the staff list that the F7 test opens, so
        // none of them is left over for the next test.
        host.close({"TFoPrehledy", "TFoPracov"});
    }

    TFoPrehledy* openWindow(bool fullAccess)
    {
        auto* window = new TFoPrehledy(*host.shell, fullAccess);
        // The window is made active so that focus checks such as hasFocus give the answer a user
        // would see.
        QApplication::setActiveWindow(window);
        return window;
    }
    // The post button of the criteria navigator applies the typed criteria; it is the only way
    // these tests recount.
    static void confirm(QWidget* window) { QTest::mouseClick(child<QToolButton>(window, "NavVyberPost"), Qt::LeftButton); }
    static void showPage(QWidget* window, int index)
    {
        QTabBar* tabs = child<QTabWidget>(window, "PgCPrehledy")->tabBar();
        // Clicks the tab where a user would, so the window reacts to a real tab change rather than
        // to a set index.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    static void clickTitle(QWidget* window, const char* grid, int column)
    {
        QHeaderView* header = child<DbGrid>(window, grid)->horizontalHeader();
        // Clicks 5 pixels into the column's section at half the header height;
        // sectionViewportPosition allows for horizontal scrolling.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    velmora::test::WindowHost host;
    velmora::test::ScriptedPrompts prompts;
};

TEST_F(OverviewWindow, FromCriteriaThroughThePagesToAnExport)
{
    // The woman of 70 gets many points, so the summary's orders differ.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set JBody=1000 where Vykony.Datum=:d"),
                          {{QStringLiteral(":d"), QDate(2026, 1, 25)}})
                    .ok());
    // With the initial criteria everything is counted at once, so the waiting label starts hidden.
    TFoPrehledy* w = openWindow(true);
    EXPECT_EQ(shownText(w, "LbPzP"), QStringLiteral("2"));
    EXPECT_TRUE(child<QLabel>(w, "LbCekat")->isHidden());
    EXPECT_EQ(shownText(w, "EdPocet"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbSumar"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbNazICZ"), QStringLiteral("Celé rehabilitační středisko"));

    // Criteria typed as the user does: the waiting label asks for a recount, the prints wait.
    typeOver(w, "EdKodZP", QStringLiteral("111"));
    // Any typed criterion shows the waiting label and disables the visits plan until the criteria
    // are confirmed.
    EXPECT_FALSE(child<QLabel>(w, "LbCekat")->isHidden());
    EXPECT_EQ(shownText(w, "LbCekat"), QStringLiteral("Přepočítat !"));
    EXPECT_FALSE(child<QPushButton>(w, "BbPlanReh")->isEnabled());
    typeOver(w, "EdICZOL", QStringLiteral("87654321"));
    EXPECT_EQ(shownText(w, "LbJmenoOL"), QStringLiteral("MUDr. ČERNÁ Olga"));
    typeOver(w, "EdICZOL", QString());
    EXPECT_EQ(shownText(w, "LbJmenoOL"), QString());
    typeOver(w, "EdDatOd", QStringLiteral("1,1,2026")); // a comma is a full stop in dates
    EXPECT_EQ(shownText(w, "EdDatOd"), QStringLiteral("1.1.2026"));
    typeOver(w, "EdVekOd", QStringLiteral("30"));
    // A date that does not exist is named by its caption; the focus waits in its field.
    typeOver(w, "EdDatDo", QStringLiteral("32.1.2026"));
    // The invalid end date stops the confirmation: the status line names the field by its caption,
    // the focus goes to the field, and the waiting label stays because nothing was recounted.
    confirm(w);
    EXPECT_EQ(child<StatusLine>(w, "StatusBar")->message(), QStringLiteral(" Datum do: „32.1.2026“ není platné datum."));
    EXPECT_TRUE(child<QLineEdit>(w, "EdDatDo")->hasFocus());
    EXPECT_FALSE(child<QLabel>(w, "LbCekat")->isHidden());
    typeOver(w, "EdDatDo", QStringLiteral("31012026")); // typed without dots, as in every date field
    confirm(w);

    EXPECT_TRUE(child<QLabel>(w, "LbCekat")->isHidden());
    EXPECT_TRUE(child<QPushButton>(w, "BbPlanReh")->isEnabled());
    EXPECT_EQ(shownText(w, "EdVekDo"), QStringLiteral("999")); // the correction is shown
    // A confirmed date is shown again with a two-digit day and month.
    EXPECT_EQ(shownText(w, "EdDatOd"), QStringLiteral("01.01.2026"));
    EXPECT_EQ(shownText(w, "LbPzP"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbPzZ"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbPzV"), QStringLiteral("2"));
    EXPECT_EQ(shownText(w, "EdSVV"), QStringLiteral("3"));
    EXPECT_EQ(shownText(w, "EdSVB"), QStringLiteral("250"));
    EXPECT_EQ(shownText(w, "LbPzD"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbSDK"), QStringLiteral("525.00"));
    EXPECT_EQ(shownText(w, "LbPzF"), QStringLiteral("0"));
    EXPECT_EQ(shownText(w, "LbSFK"), QStringLiteral("0.00"));

    // The procedures page: its criteria, the navigator on its rows.
    showPage(w, 2);
    // Each page shows its own extra criteria: the procedures page shows the batch field and hides
    // the invoice field.
    EXPECT_FALSE(child<QLineEdit>(w, "EdDavka")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(w, "EdFa")->isHidden());
    auto* nav = child<DbNavigator>(w, "NavPrehledy");
    EXPECT_EQ(nav->dataset(), child<DbGrid>(w, "GrVykony")->dataset());
    // The page holds two rows, and Last leaves the navigator on record number 1, so record numbers
    // count from zero.
    QTest::mouseClick(nav->button(DbNavigator::Last), Qt::LeftButton);
    EXPECT_EQ(nav->dataset()->recNo(), 1);

    // The page to a spreadsheet; the offered name is taken.
    QTest::mouseClick(child<QPushButton>(w, "BbExport"), Qt::LeftButton);
    // The export saves under the program folder with the page's name and reports how many rows it
    // saved.
    EXPECT_TRUE(QFile::exists(QDir(t->programDir()).filePath(QStringLiteral("Výkony.xlsx"))));
    EXPECT_TRUE(prompts.lastMessage().startsWith(QStringLiteral("Uloženo 2 řádků"))) << prompts.lastMessage().toStdString();

    // The visits plan needs a day of next visits.
    showPage(w, 1);
    // The confirmed criteria still have no day of next visits, so the plan button only shows the
    // refusal.
    QTest::mouseClick(child<QPushButton>(w, "BbPlanReh"), Qt::LeftButton);
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Není proveden výběr pro konkrétní datum Pokračování rehabilitace"));

    // Back to the whole practice, the summary with any number of referrals.
    for (const char* edit : {"EdKodZP", "EdDatOd", "EdDatDo", "EdVekOd", "EdVekDo"})
        typeOver(w, edit, QString());
    showPage(w, 5);
    EXPECT_TRUE(child<QLineEdit>(w, "EdRCPac")->isHidden());
    // Changing the referral count makes the summary count unknown, shown as "?", until the
    // criteria are confirmed.
    typeOver(w, "EdPocet", QStringLiteral("0"));
    EXPECT_EQ(shownText(w, "LbSumar2"), QStringLiteral("žádankami"));
    EXPECT_EQ(shownText(w, "LbSumar"), QStringLiteral("?"));
    clickTitle(w, "GrSumar", 3); // ignored while the criteria are being edited
    confirm(w);
    EXPECT_EQ(shownText(w, "LbSumar"), QStringLiteral("2"));
    EXPECT_EQ(shownText(w, "LbNaSumZad"), QStringLiteral("(na 3 žádankách)"));
    // After confirmation the summary is ordered by referral count. Clicking the points column
    // reorders it, and the patient given 1000 points per procedure at the start comes first.
    EXPECT_EQ(cellText(w, "GrSumar", 0, 0), QStringLiteral("8001011234")); // by referral count
    clickTitle(w, "GrSumar", 3);
    EXPECT_EQ(cellText(w, "GrSumar", 0, 0), QStringLiteral("8552023456")); // by points
    typeOver(w, "EdBody", QStringLiteral("0"));
    clickTitle(w, "GrSumar", 2); // ignored while the criteria are being edited
    EXPECT_EQ(cellText(w, "GrSumar", 0, 0), QStringLiteral("8552023456"));
    // Cancelling drops the typed points criterion and hides the waiting label, so title clicks
    // work again.
    QTest::mouseClick(child<QToolButton>(w, "NavVyberCancel"), Qt::LeftButton);
    EXPECT_TRUE(child<QLabel>(w, "LbCekat")->isHidden());
    clickTitle(w, "GrSumar", 1);
    EXPECT_EQ(cellText(w, "GrSumar", 0, 0), QStringLiteral("8001011234")); // by name

    // Records without dependants, and back to the selection.
    QTest::mouseClick(child<QCheckBox>(w, "ChBPZbez"), Qt::LeftButton);
    EXPECT_TRUE(child<QGroupBox>(w, "GrBVybPar")->isHidden());
    EXPECT_EQ(child<QTabWidget>(w, "PgCPrehledy")->currentIndex(), 0);
    EXPECT_EQ(shownText(w, "LbPzP"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbPzZP"), QStringLiteral("1 RČ"));
    QTest::mouseClick(child<QCheckBox>(w, "ChBPZbez"), Qt::LeftButton);
    EXPECT_FALSE(child<QGroupBox>(w, "GrBVybPar")->isHidden());
    EXPECT_EQ(shownText(w, "LbPzP"), QStringLiteral("2"));
}

TEST_F(OverviewWindow, ACodePickedInTheStaffListBecomesTheCriterion)
{
    TFoPrehledy* w = openWindow(true);
    auto* staff = child<QLineEdit>(w, "EdKodRhP");
    staff->setFocus();
    // F7 in the staff code field opens the staff list as a separate top-level window, found by its
    // object name among the visible ones.
    QTest::keyClick(staff, Qt::Key_F7);
    QWidget* list = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("TFoPracov") && top->isVisible())
            list = top;
    ASSERT_NE(list, nullptr);
    QApplication::setActiveWindow(list);
    auto* staffGrid = child<DbGrid>(list, "FoGrid");
    staffGrid->setFocus();
    // Down moves to the second staff row and Return picks it. The code is written back, the name
    // is shown, and the waiting label appears because a criterion changed.
    QTest::keyClick(staffGrid, Qt::Key_Down);
    QTest::keyClick(staffGrid, Qt::Key_Return);
    QApplication::setActiveWindow(w);
    EXPECT_EQ(staff->text(), QStringLiteral("02"));
    EXPECT_EQ(shownText(w, "LbJmenoRhP"), QStringLiteral("DVOŘÁK Petr"));
    EXPECT_FALSE(child<QLabel>(w, "LbCekat")->isHidden());
    confirm(w);
    EXPECT_EQ(shownText(w, "LbPzV"), QStringLiteral("1"));

    // Closing a picker without a choice leaves the criterion as it was.
    QTest::keyClick(staff, Qt::Key_F7);
    QApplication::setActiveWindow(list);
    QTest::keyClick(staffGrid, Qt::Key_Escape);
    QApplication::setActiveWindow(w);
    EXPECT_EQ(staff->text(), QStringLiteral("02"));
    EXPECT_TRUE(child<QLabel>(w, "LbCekat")->isHidden());
}

TEST_F(OverviewWindow, TheSummaryIsCountedWhenItsPageIsShown)
{
    TFoPrehledy* w = openWindow(true);
    EXPECT_EQ(shownText(w, "LbSumar"), QStringLiteral("1")); // the first showing counts it
    typeOver(w, "EdKodZP", QStringLiteral("205"));
    typeOver(w, "EdPocet", QStringLiteral("0"));
    // The summary page is not shown here, so the confirmation leaves the summary uncounted: its
    // count is "?" and its grid is empty.
    confirm(w);
    EXPECT_EQ(shownText(w, "LbPzV"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbSumar"), QStringLiteral("?"));
    EXPECT_EQ(shownText(w, "LbNaSumZad"), QStringLiteral("(na ? žádankách)"));
    EXPECT_EQ(child<DbGrid>(w, "GrSumar")->model()->rowCount(), 0);

    // Showing the summary page counts it, points the navigator at its grid and leaves nothing
    // waiting.
    showPage(w, 5);
    EXPECT_EQ(shownText(w, "LbSumar"), QStringLiteral("1"));
    EXPECT_EQ(shownText(w, "LbNaSumZad"), QStringLiteral("(na 1 žádankách)"));
    EXPECT_EQ(cellText(w, "GrSumar", 0, 0), QStringLiteral("8552023456"));
    EXPECT_EQ(child<DbNavigator>(w, "NavPrehledy")->dataset(), child<DbGrid>(w, "GrSumar")->dataset());
    EXPECT_TRUE(child<QLabel>(w, "LbCekat")->isHidden());
}

TEST_F(OverviewWindow, WithoutFullAccessTheFinancialPartsStayHidden)
{
    // Without full access the batch and invoice grids give way to access labels, the point fields
    // are hidden, the summary print is disabled and the summary grid keeps 3 columns.
    TFoPrehledy* w = openWindow(false);
    EXPECT_TRUE(child<DbGrid>(w, "GrDavky")->isHidden());
    EXPECT_TRUE(child<DbGrid>(w, "GrFaktury")->isHidden());
    EXPECT_FALSE(child<QLabel>(w, "LbDPristup")->isHidden());
    EXPECT_FALSE(child<QLabel>(w, "LbFPristup")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(w, "EdSVB")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(w, "EdBody")->isHidden());
    EXPECT_FALSE(child<QPushButton>(w, "BbSumZad")->isEnabled());
    EXPECT_EQ(child<DbGrid>(w, "GrSumar")->model()->columnCount(), 3);
    // The batch count stays zero because the batches are not counted at all.
    EXPECT_EQ(shownText(w, "LbPzD"), QStringLiteral("0"));
}

} // namespace
