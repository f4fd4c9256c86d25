/*
 * Drives the TFoStat window end to end through its widgets, against one patient with a single
 * 21111 line of 320 items of 30 minutes. SetUp seeds the practice, adds the patient, referral and
 * procedure, opens the shell host on kFacility and moves the working directory into a temporary
 * folder so the exported chart lands there. The single test walks one order of user steps, each
 * depending on the state the previous one left in the window: type the period, compute the norm
 * and ratio, try a refused hours value, compute the statistical report, export a chart, then
 * change the period and check that the figures are cleared.
 */
#include "StatisticsFixture.h"

#include "reports/TFoStat.h"
#include "support/ScriptedPrompts.h"
#include "support/TestShell.h"
#include "support/UserActions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

using velmora::test::cellText;
using velmora::test::child;
using velmora::test::click;
using velmora::test::shownText;
using velmora::test::typeOver;

// One patient of the facility with 320 x 30 minutes of 21111 in January 2025 on a closed referral.
class StatWindowTest : public reports::test::StatisticsFixture
{
protected:
    void SetUp() override
    {
        StatisticsFixture::SetUp();
        // Derived fixtures must return here when the base SetUp skipped the test, because t is
        // emplaced only after the engine check and may be empty.
        if (IsSkipped())
            return;
        const int patient = addPatient(QStringLiteral("8001011234"));
        const int referral = addReferral(patient, QStringLiteral("M545"), QDate(2025, 1, 3), true, true);
        // 320 items of 30 minutes make the 9 600 worked minutes that EdSumMim and the item grid
        // show later.
        addProcedure(referral, QStringLiteral("21111"), QDateTime(QDate(2025, 1, 6), QTime()), 320, 30, 100);
        // Settings are written before host.open is handed the same TestDatabase.
        t->writeSettings();
        ASSERT_TRUE(host.open(*t));
        // The window works for the shell's facility, which must be the fixture's facility with the
        // staff count 2.00 in its Param row, as EdFyzPrac shows.
        host.shell->facility = kFacility;
        ASSERT_TRUE(images.isValid());
        // The old directory is kept so TearDown can restore it; the chart file is then found
        // through images.filePath.
        previous = QDir::currentPath();
        QDir::setCurrent(images.path()); // where the chart's PNG goes
    }
    void TearDown() override
    {
        // Closes the window the test left open, named by its class, before the directory is put
        // back.
        host.close({"TFoStat"});
        // previous stays empty when SetUp returned early, so the directory is restored only when
        // SetUp changed it.
        if (!previous.isEmpty())
            QDir::setCurrent(previous);
    }

    // Collects the messages and the offered chart file name; the test reads them back instead of
    // answering real dialogs.
    velmora::test::ScriptedPrompts prompts;
    velmora::test::WindowHost host;
    QTemporaryDir images;
    QString previous;
};

TEST_F(StatWindowTest, FromThePeriodToKorkoReportAndChart)
{
    auto* window = new reports::TFoStat(*host.shell);
    window->show();
    QApplication::setActiveWindow(window);
    // Before anything is computed the print button is disabled.
    EXPECT_TRUE(child<QLabel>(window, "DBNazICZ")->isVisible());
    EXPECT_FALSE(child<QPushButton>(window, "BbStatTisk")->isEnabled());

    typeOver(window, "EdDatOd", QStringLiteral("01.01.2025"));
    typeOver(window, "EdDatDo", QStringLiteral("31.03.2025"));
    // Typing the period fills the working days (63 for the first quarter of 2025), the quarter
    // label and the staff count from Param.
    EXPECT_EQ(shownText(window, "EdPrDny"), QStringLiteral("63"));
    EXPECT_EQ(shownText(window, "DTxQ"), QStringLiteral("I.Q/2025"));
    EXPECT_EQ(shownText(window, "EdFyzPrac"), QStringLiteral("2,00"));

    // The example of the norm: 2 staff, 20 days, 8 hours = 19 200 minutes; 9 600 worked give 0.500.
    typeOver(window, "EdPrDny", QStringLiteral("20"));
    // DBEdit1 takes the hours per day; with 20 days typed into EdPrDny and 2.00 staff the norm is
    // 2 x 20 x 8 x 60 = 19 200 minutes.
    typeOver(window, "DBEdit1", QStringLiteral("8"));
    click(window, "BbKorkVyp");
    EXPECT_EQ(shownText(window, "EdNormMin"), QStringLiteral("19200"));
    EXPECT_EQ(shownText(window, "EdSumMim"), QStringLiteral("9600"));
    EXPECT_EQ(shownText(window, "EdSumHod"), QStringLiteral("160,00"));
    // 9 600 / 19 200 = 0.500, shown with a decimal comma and three places.
    EXPECT_EQ(shownText(window, "EdKorko"), QStringLiteral("0,500"));
    // The one procedure line appears in the item grid; column 5 holds its 320 x 30 minutes.
    EXPECT_EQ(child<QTableView>(window, "GridPolozky")->model()->rowCount(), 1);
    EXPECT_EQ(cellText(window, "GridPolozky", 0, 0), QStringLiteral("8001011234"));
    EXPECT_EQ(cellText(window, "GridPolozky", 0, 1), QStringLiteral("21111"));
    EXPECT_EQ(cellText(window, "GridPolozky", 0, 2), QStringLiteral("06.01.2025"));
    EXPECT_EQ(cellText(window, "GridPolozky", 0, 5), QStringLiteral("9600"));
    // After computing, the compute button stays disabled until an input changes.
    EXPECT_FALSE(child<QPushButton>(window, "BbKorkVyp")->isEnabled());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();

    // An hours value of 25 enables the button again, but computing must be refused with a message
    // giving the range 1 to 24.
    typeOver(window, "DBEdit1", QStringLiteral("25"));
    ASSERT_TRUE(child<QPushButton>(window, "BbKorkVyp")->isEnabled());
    click(window, "BbKorkVyp");
    EXPECT_TRUE(prompts.lastMessage().contains(QStringLiteral("od 1 do 24")))
        << prompts.lastMessage().toStdString();
    // The refusal must keep the ratio computed with 8 hours.
    EXPECT_EQ(shownText(window, "EdKorko"), QStringLiteral("0,500")) << "a refused input leaves the figures";

    // RBDiagU is selected before BbStatVyp computes the report; with one patient and one referral
    // each count is 1 and SVVyk shows the 320 items.
    click(window, "RBDiagU");
    click(window, "BbStatVyp");
    EXPECT_EQ(shownText(window, "SPPac"), QStringLiteral("1"));
    EXPECT_EQ(shownText(window, "LbMPocet"), QStringLiteral("1"));
    EXPECT_EQ(shownText(window, "LbCPocet"), QStringLiteral("1"));
    EXPECT_EQ(shownText(window, "SVVyk"), QStringLiteral("320"));
    EXPECT_GT(child<QTableView>(window, "GridStatVyk")->model()->rowCount(), 0);
    EXPECT_GT(child<QTableView>(window, "GridStatDiag")->model()->rowCount(), 0);
    // Printing becomes available only once the report has been computed.
    EXPECT_TRUE(child<QPushButton>(window, "BbStatTisk")->isEnabled());

    // The export offers a file name through the prompts; a non-empty file of that name must exist
    // in the temporary directory.
    click(window, "GrafSkupinyPng");
    ASSERT_FALSE(prompts.offeredFile.isEmpty());
    EXPECT_GT(QFileInfo(images.filePath(prompts.offeredFile)).size(), 0);

    // Another period makes the figures stale: nothing to print until computed again.
    typeOver(window, "EdDatDo", QStringLiteral("28.02.2025"));
    // Changing EdDatDo disables printing, zeroes the minute sum and empties the item grid.
    EXPECT_FALSE(child<QPushButton>(window, "BbStatTisk")->isEnabled());
    EXPECT_EQ(shownText(window, "EdSumMim"), QStringLiteral("0"));
    EXPECT_EQ(child<QTableView>(window, "GridPolozky")->model()->rowCount(), 0);
}

} // namespace
