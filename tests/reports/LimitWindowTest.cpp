/*
 * Drives the limit-calculation window from start to finish against a database holding ten
 * patients, each billed 100 points in early 2024 and 110 in early 2025. The fixture seeds that
 * data, writes the settings and opens the host before each test, and closes the window by its
 * class name afterwards. The single test runs in order through: the parameters, the point-value
 * check, the refusal of bad figures, the three-step computation behind one button, the result grid
 * and its filter, and a new insurer picked with F7, which clears the computed state.
 * ScriptedPrompts records every message box, so the test can assert on their texts.
 */
#include "StatisticsFixture.h"

#include "app/ProgramDir.h"
#include "codelists/CodeListWindow.h"
#include "data/TDmVelmora.h"
#include "reports/TFoVypSHB.h"
#include "support/ScriptedPrompts.h"
#include "support/TestShell.h"
#include "support/UserActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace velmora;

namespace {

using velmora::test::cellText;
using velmora::test::child;
using velmora::test::click;
using velmora::test::shownText;
using velmora::test::typeOver;

// Ten ordinary patients of insurer 111 with 100 points each in the first half of 2024 and 110 points
// each in the first half of 2025.
class LimitWindowTest : public reports::test::StatisticsFixture
{
protected:
    void SetUp() override
    {
        // Base setup may mark the test skipped; returning then leaves the database empty and the
        // host unopened, so nothing further may run.
        StatisticsFixture::SetUp();
        if (IsSkipped())
            return;
        for (int i = 0; i < 10; ++i) {
            // arg(i, 4, 10, '0') pads the counter to four digits, so i = 0 gives 8001010000 and i
            // = 9 gives 8001010009, the first and last grid rows checked later.
            const int patient = addPatient(QStringLiteral("800101%1").arg(i, 4, 10, QLatin1Char('0')));
            const int referral = addReferral(patient, QStringLiteral("M545"), QDate(2024, 1, 5));
            // Each referral gets one procedure per period; the two differ only in date and in the
            // last argument, 100 then 110, the points described above.
            addProcedure(referral, QStringLiteral("21111"), QDateTime(QDate(2024, 2, 1), QTime()), 1, 30,
                         100);
            addProcedure(referral, QStringLiteral("21111"), QDateTime(QDate(2025, 2, 1), QTime()), 1, 30,
                         110);
        }
        // Settings are written before the host opens; ASSERT_TRUE ends SetUp at once if opening
        // fails.
        t->writeSettings();
        ASSERT_TRUE(host.open(*t));
        // The shell is used only after the host has opened it; its facility is set to the
        // fixture's kFacility.
        host.shell->facility = kFacility;
    }
    void TearDown() override
    {
        // TFoVypSHB is the class of the window the test creates with new, so closing it here ends
        // that window too.
        host.close({"TFoVypSHB"});
    }

    velmora::test::ScriptedPrompts prompts;
    velmora::test::WindowHost host;
};

TEST_F(LimitWindowTest, FromTheParametersToTheCheckAndTheCap)
{
    // No parent is given; the window stays alive until TearDown closes it by class name.
    auto* window = new reports::TFoVypSHB(*host.shell);
    window->show();
    // Making the window active lets the simulated clicks and key presses reach it.
    QApplication::setActiveWindow(window);
    // A database never used here offers its defaults.
    EXPECT_EQ(shownText(window, "EdKodZP"), QStringLiteral("111"));
    // With no stored parameters, both dates fall back to the window's built-in defaults.
    EXPECT_EQ(shownText(window, "EdDatOdRo"), QStringLiteral("01.07.2010"));
    EXPECT_EQ(shownText(window, "EdDatDoHo"), QStringLiteral("31.12.2012"));
    EXPECT_FALSE(shownText(window, "LbZkrZP").isEmpty());

    // Reference period: first half of 2024. Evaluated period: first half of 2025.
    typeOver(window, "EdDatOdRo", QStringLiteral("01.01.2024"));
    typeOver(window, "EdDatDoRo", QStringLiteral("30.06.2024"));
    typeOver(window, "EdDatOdHo", QStringLiteral("01.01.2025"));
    typeOver(window, "EdDatDoHo", QStringLiteral("30.06.2025"));
    // The compute button does nothing until the parameters are confirmed; it only shows a
    // reminder.
    click(window, "BbVypUVx");
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Potvrďte vstupní parametry.\r\n   (ZP, Datum Od-Do)"));

    // The point-value check: 1 000 points for 10 patients, 10 patients again, 1 100 points billed.
    click(window, "NavVypSHBPost");
    // Expected figure = reference points × evaluated patients ÷ reference patients = 1000 × 10 /
    // 10 = 1000. Billed 1100 overshoots it by 100 points, which is 110 %.
    EXPECT_EQ(shownText(window, "EdPoRo"), QStringLiteral("10"));
    EXPECT_EQ(shownText(window, "EdPbRo"), QStringLiteral("1000"));
    EXPECT_EQ(shownText(window, "EdPbHo"), QStringLiteral("1100"));
    EXPECT_EQ(shownText(window, "EdVOpzp"), QStringLiteral("1000"));
    EXPECT_TRUE(shownText(window, "LbVyslSHB").contains(QStringLiteral("o 100 bodů.")));
    EXPECT_TRUE(shownText(window, "LbVyslSHB").endsWith(QStringLiteral("Plnění je na 110 %")));
    // Running the check also stores the parameters in UlozPar1 and the figures in UlozPar2.
    EXPECT_EQ(
        db().scalar(QStringLiteral("select SHB_ZP from UlozPar1")).valueOr(QVariant()).toString().trimmed(),
        QStringLiteral("111"));
    EXPECT_EQ(db().scalar(QStringLiteral("select SHB_PBRo from UlozPar2")).valueOr(0).toInt(), 1000);

    // Figures typed with a decimal comma are refused and nothing changes.
    typeOver(window, "EdVPoRo", QStringLiteral("10,5"));
    // NavUlozPar2Post saves the edited figures. The decimal comma is refused there, so the stored
    // PORo keeps its 10.
    click(window, "NavUlozPar2Post");
    EXPECT_TRUE(prompts.lastMessage().contains(QStringLiteral("celými čísly")));
    EXPECT_EQ(db().scalar(QStringLiteral("select SHB_PORo from UlozPar2")).valueOr(0).toInt(), 10);
    // No reference patients: no result.
    typeOver(window, "EdVPoRo", QStringLiteral("0"));
    click(window, "NavUlozPar2Post");
    // This mirrors verdict refusing zero reference patients: the field reads Error and the verdict
    // text is cleared.
    EXPECT_EQ(shownText(window, "EdVOpzp"), QStringLiteral("Error"));
    EXPECT_TRUE(shownText(window, "LbVyslSHB").isEmpty());

    // Once the check is done, the compute button next asks for a formula type.
    click(window, "BbVypUVx");
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Vyberte Typ vzorce!"));
    auto* box = child<QComboBox>(window, "CBTypVypoctu");
    // Typing into the editable combo selects the 2022 formula; the description label follows, and
    // the ChBoxKN4 option appears.
    typeOver(box->lineEdit(), QStringLiteral("2022 UV"));
    EXPECT_EQ(shownText(window, "LbTypVzorce"), QStringLiteral("Výpočet dle Úhradové vyhlášky MZ pro rok 2022"));
    EXPECT_TRUE(child<QWidget>(window, "ChBoxKN4")->isVisible());

    // First step: the grid lists the reference-period procedures, one row per patient, and the
    // button counts the steps ("1/3").
    click(window, "BbVypUVx");
    EXPECT_TRUE(child<QTableView>(window, "GridVypUVx")->isVisible()) << "the window widens to show the rows";
    EXPECT_EQ(shownText(window, "LbPocet"), QStringLiteral("10  (Záznamů)"));
    ASSERT_EQ(child<QTableView>(window, "GridVypUVx")->model()->rowCount(), 10);
    EXPECT_EQ(cellText(window, "GridVypUVx", 0, 0), QStringLiteral("8001010000"));
    EXPECT_EQ(cellText(window, "GridVypUVx", 9, 0), QStringLiteral("8001010009"));
    EXPECT_EQ(cellText(window, "GridVypUVx", 0, 5), QStringLiteral("21111"));
    EXPECT_EQ(cellText(window, "GridVypUVx", 0, 6), QStringLiteral("01.02.2024"));
    EXPECT_EQ(cellText(window, "GridVypUVx", 0, 8), QStringLiteral("100"));
    // 100 points at 0.85 = 85,00.
    EXPECT_EQ(cellText(window, "GridVypUVx", 0, 9), QStringLiteral("85,00"));
    EXPECT_EQ(child<QPushButton>(window, "BbVypUVx")->text(), QStringLiteral("Pokračovat 1/3"));
    // Second step. The label shows 85,00 Kč, the same figure as each reference row.
    click(window, "BbVypUVx");
    EXPECT_TRUE(shownText(window, "LbPUROo").endsWith(QStringLiteral("85,00 Kč")));
    // Two more clicks finish the steps. The remainder is 977,50 − 935,00 = 42,50, and the button
    // returns to its first caption.
    click(window, "BbVypUVx");
    click(window, "BbVypUVx");
    // 1.15 x 10 x 85.00 = 977.50; 0.85 x 1 100 = 935.00 = 95.65 %.
    EXPECT_TRUE(shownText(window, "LbMaxUhr").endsWith(QStringLiteral("977,50 Kč")))
        << shownText(window, "LbMaxUhr").toStdString();
    EXPECT_TRUE(shownText(window, "LbAktUhr").endsWith(QStringLiteral("935,00 Kč  tj. 95,65 %")));
    EXPECT_TRUE(shownText(window, "LbZbyva").endsWith(QStringLiteral("42,50 Kč")));
    EXPECT_EQ(shownText(window, "LbKN"), QStringLiteral("KN       =  0,02 + 0,00 + 0,00 + 0,00"));
    EXPECT_EQ(child<QPushButton>(window, "BbVypUVx")->text(), QStringLiteral("Výpočet"));
    {
        // The summary of the evaluated period, one row per patient; the keys move through it.
        auto* grid = child<QTableView>(window, "GridVypUVx");
        // The grid now holds the evaluated period: ten rows plus an MNPac column at index 10.
        ASSERT_EQ(grid->model()->rowCount(), 10);
        EXPECT_EQ(grid->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("MNPac"));
        EXPECT_EQ(cellText(window, "GridVypUVx", 0, 6), QStringLiteral("110"));
        EXPECT_EQ(cellText(window, "GridVypUVx", 0, 7), QStringLiteral("93,50")) << "110 points at 0.85";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        // Ctrl+End from the first row must reach the last row, 9.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(grid->currentIndex().row(), 9);
    }
    // Graph and print become available only after the computation is complete.
    EXPECT_TRUE(child<QPushButton>(window, "GrafUhradyPng")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(window, "BbTiskUVx")->isEnabled());

    // The filter button names the filter its click shows.
    EXPECT_EQ(child<QPushButton>(window, "BbMNPac")->text(), QStringLiteral("Jen VybDiag"));
    click(window, "BbMNPac"); // the selected diagnoses only: none here
    EXPECT_EQ(shownText(window, "LbPocet"), QStringLiteral("0  (RČ Vybrané diagnózy)"));
    EXPECT_EQ(child<QPushButton>(window, "BbMNPac")->text(), QStringLiteral("Jen VD2=0"));
    click(window, "BbMNPac");
    EXPECT_EQ(shownText(window, "LbPocet"), QStringLiteral("10  (RČ VD2=0)"));

    // F7 picks another insurer from the list, which starts the computation over.
    window->setPickerOpener([this](QPoint position, const QString& initial) {
        CodeLists::open(*host.shell, QStringLiteral("TFoZdrPojP"), position, 1, initial);
    });
    auto* code = child<QLineEdit>(window, "EdKodZP");
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F7);
    QWidget* picker = nullptr;
    // The picker is a separate top-level window; it is found by object name, and only a visible
    // one counts.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TFoZdrPojP") && w->isVisible())
            picker = w;
    ASSERT_NE(picker, nullptr);
    // The list is ordered by code: a click on its second row (201) and Enter hand it over.
    QApplication::setActiveWindow(picker);
    // The picker is expected to put focus on its table; a null cast fails the test instead of
    // crashing.
    auto* list = qobject_cast<QTableView*>(picker->focusWidget());
    ASSERT_NE(list, nullptr);
    // Row index 1 is the second code in code order, 201. Return hands it back and hides the
    // picker.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    QApplication::setActiveWindow(window);
    // Pending events are processed before the window's state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownText(window, "EdKodZP"), QStringLiteral("201"));
    // A new insurer resets the computation: the caption returns to Výpočet, the limit label loses
    // its value, the patient count drops to 0, and printing is disabled again.
    EXPECT_EQ(child<QPushButton>(window, "BbVypUVx")->text(), QStringLiteral("Výpočet"));
    EXPECT_EQ(shownText(window, "LbMaxUhr"), QStringLiteral("MaxUhr ="));
    EXPECT_EQ(shownText(window, "EdPoRo"), QStringLiteral("0"));
    EXPECT_FALSE(child<QPushButton>(window, "BbTiskUVx")->isEnabled());
}

} // namespace
