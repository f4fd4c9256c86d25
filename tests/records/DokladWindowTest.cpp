/*
 * Drives the document correction window TFoDoklad with real key and mouse events on top of the
 * Practice fixture. SetUp adds two procedures on adultReferral that share their last three
 * arguments, among them the document number 0001001, and opens the host. The test finds that
 * document by its number and moves both procedures to the regular batch. ScriptedPrompts records
 * every question and message the window shows. The callback given to the window records the
 * patient, referral and procedure it is called with.
 */
#include "RecordsFixture.h"

#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "records/TFoDoklad.h"
#include "support/ScriptedPrompts.h"
#include "support/TestShell.h"
#include "support/UserActions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::records;

namespace {

using velmora::test::child;

// The document correction window driven as the administrator uses it.
class DokladWindowTest : public velmora::records::test::Practice
{
protected:
    void SetUp() override
    {
        Practice::SetUp();
        // Stops when the base fixture skipped the test, so no procedures are added and the host is
        // not opened.
        if (IsSkipped())
            return;
        // first and second hold what addProcedure returns; the test expects first as the procedure
        // argument the window's callback receives.
        first = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 2, 10), 1, 1,
                             QStringLiteral("202602"), 7, QStringLiteral("0001001"));
        second = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 11), 1, 1,
                              QStringLiteral("202602"), 7, QStringLiteral("0001001"));
        ASSERT_TRUE(host.open(*t, false));
    }
    void TearDown() override
    {
        // The window is built on host.shell, so it is deleted before the host closes; the QPointer
        // is null if the window is already gone, and deleting null does nothing.
        delete window;
        host.close();
    }

    velmora::test::WindowHost host;
    QPointer<TFoDoklad> window;
    int first = 0, second = 0;
};

TEST_F(DokladWindowTest, TypedNumberFindsTheDocumentAndBothMoveToTheRegularBatch)
{
    velmora::test::ScriptedPrompts prompts;
    QList<int> cardOpenedOn;
    // The callback only records its three arguments, so the test can check where the card is
    // opened.
    window = new TFoDoklad(*host.shell, QStringLiteral("07"),
                           [&](int patient, int referral, int procedure) { cardOpenedOn = {patient, referral, procedure}; });
    window->show();
    QApplication::setActiveWindow(window);

    auto* number = child<QLineEdit>(window, "EdDoklad");
    auto* find = child<QPushButton>(window, "BbVyber");
    auto* regular = child<QPushButton>(window, "BbDoBez");
    // No document is loaded yet, so the move to the regular batch starts disabled.
    EXPECT_FALSE(regular->isEnabled());
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("10x01")); // letters are not taken
    EXPECT_EQ(number->text(), QStringLiteral("1001"));
    EXPECT_TRUE(find->isEnabled());
    QTest::keyClick(number, Qt::Key_Return); // Enter moves on as Tab and fills the zeros
    EXPECT_EQ(number->text(), QStringLiteral("0001001"));
    QTest::mouseClick(find, Qt::LeftButton);
    // Both procedures of 0001001 are listed. Loading them turns the search off and the move on.
    EXPECT_EQ(child<QLabel>(window, "LbPocetVykonu")->text(), QStringLiteral("2 záznamy"));
    EXPECT_EQ(child<QLineEdit>(window, "EdPacient")->text(), QStringLiteral("TESTOVÁ Jana"));
    EXPECT_FALSE(find->isEnabled());
    EXPECT_TRUE(regular->isEnabled());

    // Both questions are answered Yes; the expected lists below fix their order and the single
    // closing message.
    prompts.answer = true;
    QTest::mouseClick(regular, Qt::LeftButton);
    EXPECT_EQ(prompts.questions,
              (QStringList{QStringLiteral("Výkony budou vyřazeny z původní dávky.\nPo opravě budou zařazeny do "
                                          "BĚŽNÉ dávky."),
                           QStringLiteral("Chcete přejít na kartu pacinta a provést opravu dat?")}));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Výkony budou zařazeny do příští běžné dávky.")});
    // The card opens on the adult patient, the referral and the first of the two procedures.
    EXPECT_EQ(cardOpenedOn, (QList<int>{adult, adultReferral.id, first}));
    // Both rows are out of their batch: PorD 0, Davka six zeros and Doklad seven zeros.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where PorD=0 and Davka='000000' and "
                                   "Doklad='0000000'")),
              2);
    // One VykOpr row per moved procedure, each with Kdo set to B followed by the code 07 given to
    // the window.
    EXPECT_EQ(count(QStringLiteral("select count(*) from VykOpr where Kdo='B07'")), 2);
    EXPECT_FALSE(regular->isEnabled());

    // Unknown numbers show nothing and leave the moves off.
    number->setFocus();
    // Selecting all first makes 999 replace the old number rather than extend it.
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("999"));
    QTest::mouseClick(find, Qt::LeftButton);
    // With no match the count reads zero and the corrective move stays disabled as well.
    EXPECT_EQ(child<QLabel>(window, "LbPocetVykonu")->text(), QStringLiteral("0 záznamů"));
    EXPECT_FALSE(child<QPushButton>(window, "BbDoOpr")->isEnabled());
}

} // namespace
