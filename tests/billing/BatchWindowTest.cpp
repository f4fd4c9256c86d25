/*
 * Drives the batch window, the batch picker and the invoice window with simulated keys and mouse
 * clicks over the small practice database. It then checks widgets, database rows and files in the
 * Davky and Odeslat folders. Each test seeds procedures or batches with the fixture helpers, opens
 * a window through the scripted shell host and acts on child widgets found by object name.
 * Questions and messages go to ScriptedPrompts: its answer field decides each yes/no question, and
 * the tests read back the questions, messages, offered file and printed documents it records.
 * Pickers are found as visible top-level widgets and hand their choice back through
 * PickResult::shared().
 */
#include "BillingFixture.h"

#include "app/ProgramDir.h"
#include "billing/TFoDavVyb.h"
#include "billing/TFoDavky.h"
#include "billing/TFoFaktury.h"
#include "data/Money.h"
#include "data/PickResult.h"
#include "data/SqlValue.h"
#include "data/TDmVelmora.h"
#include "support/ScriptedPrompts.h"
#include "support/TestShell.h"
#include "support/UserActions.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QStringDecoder>
#include <QTest>

namespace velmora::billing::test {

namespace {

using velmora::test::child;
using velmora::test::click;

// Returns the first visible top-level widget with this object name, or nullptr. Only visible
// widgets count, so once a picker is gone after Return the lookup gives nullptr, which the F7 test
// asserts.
QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// Gives an empty string for a cell without an item, so a missing row fails the comparison instead
// of dereferencing null.
QString cellText(QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// The batch window and the batch picker driven as the administrator uses them, in a scripted shell over
// the small practice.
class BatchWindow : public Practice
{
protected:
    // Stops early when the base fixture skipped the test. Otherwise it adds an empty selection row
    // to Vyber, whose CText and DatDavky the tests later read from host.dm.QVyber. It then writes
    // the settings, opens the host and only after that sets the shell's facility. A failed
    // ASSERT_TRUE here stops the test before its body runs.
    void SetUp() override
    {
        Practice::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().exec(QStringLiteral("insert into Vyber (ICZ) values ('')")).ok());
        t->writeSettings();
        ASSERT_TRUE(host.open(*t));
        host.shell->facility = kFacility;
    }
    // Closes the windows known by these names; gtest runs TearDown even after a failed assertion
    // in the body.
    void TearDown() override
    {
        host.close({"TFoDav", "TFoFaktury"});
    }

    // The window is made active because a child's hasFocus only holds in the active window, and
    // several tests check focus after setFocus or after a picker returns.
    TFoDavky* openWindow()
    {
        auto* window = new TFoDavky(*host.shell);
        QApplication::setActiveWindow(window);
        return window;
    }
    // Types the cut-off date as the user does and leaves the field with Enter.
    void typeCutoff(TFoDavky* window, const QString& typed)
    {
        // The typed text goes through the field's own input handling, so a date typed with commas
        // such as 31,3,2026 comes out as 31.03.2026. Return is what commits it.
        auto* date = child<DbEdit>(window, "EdDatDavky");
        date->setFocus();
        QTest::keyClicks(date, typed);
        QTest::keyClick(date, Qt::Key_Return);
    }
    // Batch and cover files are written under the program's Davky subfolder; export and sending
    // use Odeslat.
    QString davky() const { return host.programDir->subfolder(QStringLiteral("Davky")); }
    QString odeslat() const { return host.programDir->subfolder(QStringLiteral("Odeslat")); }
    // A failed open ends only this helper through ASSERT_TRUE; the test goes on and its later file
    // checks then fail.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unreadable file reads as empty bytes, so an equality check against expected
    // content fails rather than throwing.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Shows the created batches of `date`.
    void showBatchesOf(TFoDavky* window, const QString& date)
    {
        // Tab 1 is the page of created batches, the same page the window brings forward by itself
        // after creating batches in the first test.
        typeCutoff(window, date);
        QTabBar* tabs = child<QTabWidget>(window, "PgDavky")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    }
    // Reads a file from the Davky folder by bare name. Empty bytes stand for a missing file, which
    // the isEmpty checks rely on.
    QByteArray fileBytes(const QString& name) const
    {
        QFile f(davky() + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Inserts one DavkyZP row for the facility with fixed figures: 200 points at 1.05, so a picker
    // hands back 210,00 for it. kind goes to Druh; the tests use 1 for regular, 9 for corrective
    // and X for cancelled, matching what batch creation and cancelling write. invoiced goes to
    // Faktura.
    void addBatch(const QString& number, const QString& insurer, const char* kind, const QDate& date, int invoiced)
    {
        ASSERT_TRUE(db().exec(QStringLiteral("insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, "
                                             "Minuty, Body, HodBodu, Faktura) values (:icz, :davka, :zp, '1', :druh, "
                                             ":datum, 1, 30, 200, 1.05, :fa)"),
                              {{QStringLiteral(":icz"), kFacility},
                               {QStringLiteral(":davka"), number},
                               {QStringLiteral(":zp"), insurer},
                               {QStringLiteral(":druh"), QString::fromLatin1(kind)},
                               {QStringLiteral(":datum"), date},
                               {QStringLiteral(":fa"), invoiced}})
                        .ok());
    }

    // Holds the scripted answers and records the questions, messages, offered file and printed
    // documents. answer stays as set for all later questions of the same test.
    velmora::test::ScriptedPrompts prompts;
    // Gives the data module dm, whose QVyber, QDavky and QFaktury the tests read, and programDir,
    // which yields the Davky and Odeslat folders.
    velmora::test::WindowHost host;
};

TEST_F(BatchWindow, FromTheCutoffDateThroughTheComputationToCreatedBatchesAndTheirFiles)
{
    // Points for insurer 111: 2 × 100 = 200 on 10 March plus 50 on 1 December make the 250 regular
    // points checked below. The 70 points of April stay out and remain the one procedure without a
    // batch after creation.
    addProcedure(vzp, QDate(2026, 3, 10), 2, 100);              // regular 111: 2 × 100 points
    addProcedure(vzp, QDate(2025, 12, 1), 1, 50);               // regular 111, older than the recent months
    addProcedure(vzp, QDate(2026, 4, 1), 1, 70);                // after the cut-off date
    addProcedure(cpzp, QDate(2026, 3, 12), 1, 40);              // regular 205
    addProcedure(vzp, QDate(2026, 3, 11), 1, 30, QStringLiteral("01"), 1); // corrective 111
    TFoDavky* window = openWindow();
    auto* pages = child<QTabWidget>(window, "PgDavky");
    auto* prepocet = child<QPushButton>(window, "BbPrepocet");
    // The computation stays disabled until a cut-off date is entered.
    EXPECT_FALSE(prepocet->isEnabled());

    // Commas typed as separators turn into the shown dd.MM.yyyy form, and an accepted date enables
    // the computation.
    typeCutoff(window, QStringLiteral("31,3,2026"));
    EXPECT_EQ(child<DbEdit>(window, "EdDatDavky")->text(), QStringLiteral("31.03.2026"));
    EXPECT_TRUE(prepocet->isEnabled());
    // The procedure of December is shown on the info page, which comes to the front.
    EXPECT_EQ(pages->currentIndex(), 2);
    // The single row is the December procedure, with its date in column 6.
    auto* info = child<QTableWidget>(window, "GrInfo");
    ASSERT_EQ(info->rowCount(), 1);
    EXPECT_EQ(cellText(info, 0, 6), QStringLiteral("01.12.2025"));
    EXPECT_EQ(child<QLabel>(window, "LbDatDavky")->text(), QStringLiteral("Výkony bez dávky"));

    QTabBar* tabs = pages->tabBar();
    // Page 0 holds the per-insurer grid. Ctrl+A is sent with the grid focused so it reaches the
    // grid's own key handling.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    auto* grid = child<QTableWidget>(window, "GrCtrlZP");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    // Creating right after a change, without the computation, is refused.
    click(window, "BBDavky");
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Nebyl aktualizován přepočet.\nNelze pokračovat!"));
    // The refusal comes before any question is asked.
    EXPECT_TRUE(prompts.questions.isEmpty());

    click(window, "BbPrepocet");
    // A finished computation disables its button until something changes again.
    EXPECT_FALSE(prepocet->isEnabled());
    // 111: (200 + 50) × 1.05 regular and 30 × 1.05 corrective; 205: 40 × 0.98.
    EXPECT_EQ(child<QLabel>(window, "LbSumKc")->text(), QStringLiteral("333.20"));
    // Row 0 is insurer 111. Column 7 holds the 250 regular points and column 8 their amount, 250 ×
    // 1.05 = 262.50; the corrective 30 points are not in these columns.
    ASSERT_EQ(cellText(grid, 0, 0), QStringLiteral("111"));
    EXPECT_EQ(cellText(grid, 0, 5), QStringLiteral("3"));
    EXPECT_EQ(cellText(grid, 0, 7), QStringLiteral("250"));
    EXPECT_EQ(cellText(grid, 0, 8), QStringLiteral("262.50"));
    EXPECT_EQ(cellText(grid, 0, 10), QStringLiteral("1"));

    // From here on every question in this test is answered yes, including the recreate and cancel
    // questions further down.
    prompts.answer = true;
    click(window, "BBDavky");
    ASSERT_EQ(prompts.questions.size(), 1);
    // A single confirmation is asked, with No preselected.
    EXPECT_EQ(prompts.questions.first(), QStringLiteral("Má být provedana aktualizace souborů dávek ? "));
    EXPECT_FALSE(prompts.yesPreselected.first());
    // Three batches result, numbered 260301 to 260303: regular and corrective for 111, and regular
    // for 205.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 3);
    EXPECT_EQ(text(QStringLiteral("select Druh from DavkyZP where Davka='260301' and KodZP='111'")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("select Druh from DavkyZP where Davka='260302' and KodZP='111'")), QStringLiteral("9"));
    EXPECT_EQ(text(QStringLiteral("select Druh from DavkyZP where Davka='260303' and KodZP='205'")), QStringLiteral("1"));
    // Only the April procedure, after the cut-off date, keeps the batch number 000000.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Davka='000000'")), 1);
    // File names join batch number, kind and the insurer code as extension; the _P name is the
    // file LbPruDav shows for a batch.
    EXPECT_FALSE(fileBytes(QStringLiteral("260301_1.111")).isEmpty());
    EXPECT_FALSE(fileBytes(QStringLiteral("260302_9.111")).isEmpty());
    EXPECT_FALSE(fileBytes(QStringLiteral("260303_P.205")).isEmpty());
    // Billed rows drop out of the totals, so the sum and the count of row 0 fall to zero and its
    // column 4 tick is cleared.
    EXPECT_EQ(child<QLabel>(window, "LbSumKc")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(cellText(grid, 0, 5), QStringLiteral("0"));
    EXPECT_EQ(grid->item(0, 4)->checkState(), Qt::Unchecked);

    // The created batches of the date, the first one's files shown.
    EXPECT_EQ(pages->currentIndex(), 1);
    // The date label's caption follows the page shown: Výkony bez dávky with the info page, Datum
    // dávky with the batches page.
    EXPECT_EQ(child<QLabel>(window, "LbDatDavky")->text(), QStringLiteral("Datum dávky"));
    auto* batches = child<DbGrid>(window, "GrDavky");
    EXPECT_EQ(batches->model()->rowCount(), 3);
    EXPECT_EQ(batches->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Typ"));
    EXPECT_EQ(batches->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Počet"));
    // LbSoubDav shows the batch file path and LbPruDav the cover file path of the current batch,
    // 260301.
    EXPECT_TRUE(child<QLabel>(window, "LbSoubDav")->text().endsWith(QStringLiteral("Davky/260301_1.111")));
    EXPECT_TRUE(child<QLabel>(window, "LbPruDav")->text().endsWith(QStringLiteral("Davky/260301_P.111")));
    const QString batchText = child<QPlainTextEdit>(window, "MemDavka")->toPlainText();
    // The memo shows the file's content, whose first record starts with D.
    EXPECT_TRUE(batchText.startsWith(u'D')) << batchText.toStdString();
    // The selection row holds the file's text as written, line ends included.
    EXPECT_EQ(host.dm.QVyber.value(QStringLiteral("CText")).toString(),
              QStringDecoder("windows-1250").decode(fileBytes(QStringLiteral("260301_1.111"))).operator QString());
    EXPECT_FALSE(child<QPlainTextEdit>(window, "MemPruvodka")->toPlainText().isEmpty());
    // Cancelling is enabled for the current, not yet cancelled batch.
    EXPECT_TRUE(child<QPushButton>(window, "BbZrusD")->isEnabled());

    // A batch file gone from the folder is made again from the present data.
    ASSERT_TRUE(QFile::remove(davky() + QStringLiteral("/260302_9.111")));
    // A click on column 2 of row 1 moves the QDavky cursor to 260302; with its file gone the memo
    // stays empty.
    QTest::mouseClick(batches->viewport(), Qt::LeftButton, {},
                      batches->visualRect(batches->model()->index(1, 2)).center());
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260302"));
    EXPECT_TRUE(child<QPlainTextEdit>(window, "MemDavka")->toPlainText().isEmpty());
    // Listing asks whether to recreate the file. prompts.answer is still true, so the file is
    // written again from the present data and shown.
    click(window, "BBVypisD");
    // The count of 2 includes the creation question recorded earlier.
    ASSERT_EQ(prompts.questions.size(), 2);
    EXPECT_TRUE(prompts.questions.last().endsWith(QStringLiteral("/260302_9.111 nebyl nalezen\n"
                                                                 "Chcete je vytvořit znovu z aktuálních dat ?")));
    EXPECT_FALSE(fileBytes(QStringLiteral("260302_9.111")).isEmpty());
    EXPECT_FALSE(child<QPlainTextEdit>(window, "MemDavka")->toPlainText().isEmpty());
    QTest::mouseClick(batches->viewport(), Qt::LeftButton, {},
                      batches->visualRect(batches->model()->index(0, 2)).center());

    // Cancelling the first batch releases its procedures and marks its cover; the window must compute again.
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260301"));
    // Cleared so the cancel confirmation is the only recorded question.
    prompts.questions.clear();
    click(window, "BbZrusD");
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(),
              QStringLiteral(" Zrušit dávku 260301 ?\n\n!     PROVÉST JEN VYJIMEČNĚ     !\n\n"
                             " Dávka NESMÍ být již ODEVZDÁNA na ZP !"));
    // Cancelling sets Druh to X on the existing row instead of deleting it.
    EXPECT_EQ(text(QStringLiteral("select Druh from DavkyZP where Davka='260301'")), QStringLiteral("X"));
    // 3 = the April procedure plus the two procedures of 260301 (10 March and 1 December), which
    // are now without a batch.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Davka='000000'")), 3);
    // The cover file on disk starts with the cancellation banner and a CR LF, decoded as
    // windows-1250 like the batch file above.
    EXPECT_TRUE(QStringDecoder("windows-1250")
                    .decode(fileBytes(QStringLiteral("260301_P.111")))
                    .operator QString()
                    .startsWith(QStringLiteral("             !! ZRUŠENA !!\r\n")));
    EXPECT_TRUE(child<QPlainTextEdit>(window, "MemPruvodka")->toPlainText().startsWith(
        QStringLiteral("             !! ZRUŠENA !!")));
    // A cancelled batch cannot be cancelled again, and the computation must be run anew.
    EXPECT_FALSE(child<QPushButton>(window, "BbZrusD")->isEnabled());
    EXPECT_TRUE(prepocet->isEnabled());
}

TEST_F(BatchWindow, AnInsurerUntickedByHandIsNeitherComputedNorBilled)
{
    addProcedure(vzp, QDate(2026, 3, 10), 2, 100);
    // other keeps the new procedure's IDVykonu so the test can later check that it stayed without
    // a batch.
    const int other = addProcedure(cpzp, QDate(2026, 3, 12), 1, 40);
    TFoDavky* window = openWindow();
    typeCutoff(window, QStringLiteral("31.3.2026"));
    // No info page comes forward here, unlike in the first test with its December procedure.
    EXPECT_EQ(child<QTabWidget>(window, "PgDavky")->currentIndex(), 0);
    auto* grid = child<QTableWidget>(window, "GrCtrlZP");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    // The 205 row is searched for by its code in column 0; ASSERT_LT stops the test if no row has
    // it.
    int row = 0;
    while (row < grid->rowCount() && cellText(grid, row, 0) != QLatin1String("205"))
        ++row;
    ASSERT_LT(row, grid->rowCount());
    // Space on the current cell in column 4 flips that row's tick there; the tick in column 9 is
    // separate and stays set.
    grid->setCurrentCell(row, 4);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->item(row, 4)->checkState(), Qt::Unchecked);
    EXPECT_EQ(grid->item(row, 9)->checkState(), Qt::Checked);

    click(window, "BbPrepocet");
    // Only 111 is computed: 2 × 100 = 200 points × 1.05 = 210.00, and the 205 row's count is 0.
    EXPECT_EQ(child<QLabel>(window, "LbSumKc")->text(), QStringLiteral("210.00"));
    EXPECT_EQ(cellText(grid, row, 5), QStringLiteral("0"));
    prompts.answer = true;
    click(window, "BBDavky");
    // One batch is made, for 111; the 205 procedure keeps Davka 000000.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 1);
    EXPECT_EQ(text(QStringLiteral("select Davka from Vykony where IDVykonu=:id"), {{QStringLiteral(":id"), other}}),
              QStringLiteral("000000"));

    // Ctrl+N clears every tick; the computation is stale again.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_EQ(grid->item(r, 9)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(child<QPushButton>(window, "BbPrepocet")->isEnabled());
}

TEST_F(BatchWindow, BlankContractCodesAreColouredAndRefused)
{
    // Emptying SmlPrac in the facility's Param row leaves SmlZariz filled, so exactly one field
    // should be coloured.
    ASSERT_TRUE(db().exec(QStringLiteral("update Param set SmlPrac='' where SmlZariz=:icz"),
                          {{QStringLiteral(":icz"), kFacility}})
                    .ok());
    TFoDavky* window = openWindow();
    // Batch creation checks the contract codes first: it refuses with a message and asks nothing.
    click(window, "BBDavky");
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Nejsou vyplněny základní parametry pracoviště.\nNelze "
                                                    "pokračovat!\n(Číselníky - Parametry - Smluvní kódy (IČZ/IČP))"));
    // The blank field gets the #ff8484 style; the filled one keeps an empty style sheet.
    EXPECT_TRUE(child<DbEdit>(window, "EdSmlPrac")->styleSheet().contains(QStringLiteral("#ff8484")));
    EXPECT_TRUE(child<DbEdit>(window, "EdSmlZariz")->styleSheet().isEmpty());
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(BatchWindow, TheSelectedBatchFileIsExportedUnderTheProposedNameIntoTheSendingFolder)
{
    // Both batches fall on 31 March so both are listed, but only 260301 gets a file on disk.
    addBatch(QStringLiteral("260301"), QStringLiteral("111"), "1", QDate(2026, 3, 31), 0);
    addBatch(QStringLiteral("260302"), QStringLiteral("205"), "1", QDate(2026, 3, 31), 0); // its file is missing
    // A batch file as written for the insurer: CP1250, CR LF, no line end after the last record.
    const QByteArray batchFile = QByteArray("DP1111234567826030101\r\nE2601010000 \xe8\xed\x9a");
    // The file is written under the name batch creation uses: number, kind, then the insurer code
    // as extension.
    writeFile(davky() + QStringLiteral("/260301_1.111"), batchFile);
    TFoDavky* window = openWindow();
    // Cut-off date 31.3.2026 lists the two batches of that date on page 1.
    showBatchesOf(window, QStringLiteral("31.3.2026"));
    auto* batches = child<DbGrid>(window, "GrDavky");
    ASSERT_EQ(batches->model()->rowCount(), 2);
    auto* exportButton = child<QPushButton>(window, "BBExportD");
    // The first listed batch, 260301, is current and its file exists, so export is enabled.
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260301"));
    EXPECT_TRUE(exportButton->isEnabled());

    // Cleared so lastMessage below is the export's own.
    prompts.messages.clear();
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // The proposed name is KDavka in the sending folder, without extension. The file is written as
    // KDavka.111, with the insurer code as extension, byte for byte the same, so CP1250 and CR LF
    // are kept.
    EXPECT_EQ(prompts.offeredFile, odeslat() + QStringLiteral("/KDavka"));
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Soubor dávky byl exportován."));
    EXPECT_EQ(readFile(odeslat() + QStringLiteral("/KDavka.111")), batchFile);
    // The chosen path, without extension, is kept in Param.Cesta for the facility.
    EXPECT_EQ(text(QStringLiteral("select Cesta from Param where SmlZariz=:icz"), {{QStringLiteral(":icz"), kFacility}}),
              odeslat() + QStringLiteral("/KDavka"));

    // Without its file a batch cannot be exported.
    QTest::mouseClick(batches->viewport(), Qt::LeftButton, {},
                      batches->visualRect(batches->model()->index(1, 2)).center());
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260302"));
    // 260302 has no file, so export is disabled while it is current.
    EXPECT_FALSE(exportButton->isEnabled());
}

TEST_F(BatchWindow, DeletingSentFilesAsksFirstAndCountsTheInsurersFilesOnly)
{
    // Two files named KDavka and FDavka with the .111 extension, and one .txt file that the
    // deletion must leave.
    for (const char* name : {"KDavka.111", "FDavka.111", "KDavka.txt"})
        writeFile(odeslat() + u'/' + QString::fromLatin1(name), "x");
    TFoDavky* window = openWindow();
    QTabBar* tabs = child<QTabWidget>(window, "PgDavky")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());

    prompts.messages.clear();
    // prompts.answer is not set yet in this test, so the question is declined: nothing is deleted
    // and no message is shown.
    click(window, "BBDelOdeslane");
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(), QStringLiteral("Zrušit soubory KDavka a FDavka ve složce ") + odeslat());
    // No is preselected.
    EXPECT_FALSE(prompts.yesPreselected.first());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(QFile::exists(odeslat() + QStringLiteral("/KDavka.111")));

    prompts.answer = true;
    click(window, "BBDelOdeslane");
    // The count is 2, for the two .111 files; KDavka.txt is neither counted nor deleted.
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Počet smazaných souborů = 2"));
    EXPECT_FALSE(QFile::exists(odeslat() + QStringLiteral("/KDavka.111")));
    EXPECT_FALSE(QFile::exists(odeslat() + QStringLiteral("/FDavka.111")));
    EXPECT_TRUE(QFile::exists(odeslat() + QStringLiteral("/KDavka.txt")));
}

TEST_F(BatchWindow, F7OnTheDatePicksABatchOfAnyKindAndTakesItsDate)
{
    // Three batches of differing kinds on two dates: invoiced regular, cancelled X and corrective
    // 9.
    addBatch(QStringLiteral("260201"), QStringLiteral("111"), "1", QDate(2026, 2, 28), 1);
    addBatch(QStringLiteral("260202"), QStringLiteral("205"), "X", QDate(2026, 2, 28), 0);
    addBatch(QStringLiteral("260101"), QStringLiteral("111"), "9", QDate(2026, 1, 31), 0);
    TFoDavky* window = openWindow();
    auto* date = child<DbEdit>(window, "EdDatDavky");
    date->setFocus();
    // F7 in the date field opens the picker of all batches as a separate top-level window.
    QTest::keyClick(date, Qt::Key_F7);
    QWidget* picker = topLevel("TFoDavVyb");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Přehled všech dávek dle datumu"));
    // BbBezFa is hidden in this mode.
    EXPECT_FALSE(child<QPushButton>(picker, "BbBezFa")->isVisible());
    auto* grid = child<DbGrid>(picker, "FoGrid");
    // The picker is made active so the grid holds the focus when Return is sent.
    QApplication::setActiveWindow(picker);
    grid->setFocus();
    // Newest date first, by number within a date; cancelled and corrective batches too.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // The order is 260201 and 260202 of 28 February, then 260101 of 31 January. next() moves the
    // cursor onto 260202 before Return picks it.
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260201"));
    host.dm.QDavky.next();
    QTest::keyClick(grid, Qt::Key_Return);
    // The pick hands back the number as text 0 together with the batch date, and the picker is no
    // longer visible.
    EXPECT_EQ(PickResult::shared().text(0), QStringLiteral("260202"));
    EXPECT_EQ(PickResult::shared().date(), QDate(2026, 2, 28));
    EXPECT_FALSE(topLevel("TFoDavVyb"));

    // Focus comes back to the date field, which shows the picked date and enables the computation
    // again. Return then stores 28 February as DatDavky in the selection row.
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->text(), QStringLiteral("28.02.2026"));
    EXPECT_TRUE(child<QPushButton>(window, "BbPrepocet")->isEnabled());
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(dateOf(host.dm.QVyber.value(QStringLiteral("DatDavky"))), QDate(2026, 2, 28));
}

TEST_F(BatchWindow, TheInvoicePickerOffersRegularBatchesWithoutInvoiceOfItsInsurer)
{
    addBatch(QStringLiteral("260201"), QStringLiteral("111"), "1", QDate(2026, 2, 28), 0);
    addBatch(QStringLiteral("260202"), QStringLiteral("111"), "1", QDate(2026, 2, 28), 1); // invoiced
    addBatch(QStringLiteral("260203"), QStringLiteral("111"), "9", QDate(2026, 2, 28), 0); // corrective
    addBatch(QStringLiteral("260204"), QStringLiteral("205"), "1", QDate(2026, 2, 28), 0);
    addBatch(QStringLiteral("260301"), QStringLiteral("111"), "1", QDate(2026, 3, 31), 0);
    auto* picker = new TFoDavVyb(*host.shell);
    // WithoutInvoice with insurer 111 keeps 260201 and 260301: 260202 is invoiced, 260203 is
    // corrective and 260204 belongs to insurer 205.
    picker->open(QPoint(20, 20), TFoDavVyb::WithoutInvoice, QStringLiteral("111"), {});
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Dávky pro vybranou ZP"));
    auto* grid = child<DbGrid>(picker, "FoGrid");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // The batch of the later date is current on opening.
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260301"));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(PickResult::shared().text(0), QStringLiteral("260301"));
    EXPECT_EQ(PickResult::shared().text(1), QStringLiteral("111"));
    // Texts 2 to 4 are points, point value and amount, 200 × 1.05 = 210,00, all formatted with
    // decimal commas.
    EXPECT_EQ(PickResult::shared().text(2), QStringLiteral("200"));
    EXPECT_EQ(PickResult::shared().text(3), QStringLiteral("1,05"));
    EXPECT_EQ(PickResult::shared().text(4), QStringLiteral("210,00"));
    EXPECT_EQ(PickResult::shared().date(), QDate(2026, 3, 31));

    // Only the invoice flag is edited by hand.
    picker = new TFoDavVyb(*host.shell);
    // Opened without an insurer. The navigator's Edit puts the grid straight into editing the
    // Faktura cell, while column 1 carries no editable flag.
    picker->open(QPoint(20, 20), TFoDavVyb::WithoutInvoice, {}, {});
    grid = child<DbGrid>(picker, "FoGrid");
    auto* navigator = child<DbNavigator>(picker, "FoNavigator");
    QTest::mouseClick(navigator->button(DbNavigator::Edit), Qt::LeftButton);
    EXPECT_TRUE(grid->isCellEditing());
    EXPECT_EQ(grid->fieldAt(grid->currentIndex().column())->name(), QStringLiteral("Faktura"));
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(grid->currentIndex().row(), 1)) & Qt::ItemIsEditable);
    // Cancel ends the cell editing.
    QTest::mouseClick(navigator->button(DbNavigator::Cancel), Qt::LeftButton);
    EXPECT_FALSE(grid->isCellEditing());
    picker->close();

    // Esc hands nothing back.
    picker = new TFoDavVyb(*host.shell);
    // Without an insurer the title reads Dávky bez faktury. With 2602 as the last argument, 260204
    // is the current row.
    picker->open(QPoint(20, 20), TFoDavVyb::WithoutInvoice, {}, QStringLiteral("2602"));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Dávky bez faktury"));
    EXPECT_EQ(host.dm.QDavky.value(QStringLiteral("Davka")).toString(), QStringLiteral("260204"));
    QApplication::setActiveWindow(picker);
    // Esc leaves the shared result empty.
    QTest::keyClick(child<DbGrid>(picker, "FoGrid"), Qt::Key_Escape);
    EXPECT_TRUE(PickResult::shared().isEmpty());
}

TEST_F(BatchWindow, ANewInvoiceTakesAPickedBatchIsSavedAndMarksItsBatchThenPrintsAndWritesItsFile)
{
    // Sets the invoice counter to 000041, plus the ICO and account that the printed invoice must
    // show.
    ASSERT_TRUE(db().exec(QStringLiteral("update Param set Faktura='000041', ICO='12345678', Ucet='19-2000145399/0800' "
                                         "where SmlZariz=:icz"),
                          {{QStringLiteral(":icz"), kFacility}})
                    .ok());
    addBatch(QStringLiteral("260301"), QStringLiteral("111"), "1", QDate(2026, 3, 31), 0);
    auto* window = new TFoFaktury(*host.shell);
    QApplication::setActiveWindow(window);
    auto* navigator = child<DbNavigator>(window, "Navigator");
    // Insert proposes the counter's number and puts focus on the batch field. Printing stays
    // disabled until the invoice is saved.
    QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
    EXPECT_EQ(child<DbEdit>(window, "EdCisFa")->text(), QStringLiteral("000041"));
    auto* davka = child<DbEdit>(window, "EdDavka");
    EXPECT_TRUE(davka->hasFocus());
    EXPECT_FALSE(child<QPushButton>(window, "BbTiskFa")->isEnabled());

    // F7 on the batch field opens the batch picker, and Return takes its current row, the only
    // batch, 260301.
    QTest::keyClick(davka, Qt::Key_F7);
    QWidget* picker = topLevel("TFoDavVyb");
    ASSERT_NE(picker, nullptr);
    QApplication::setActiveWindow(picker);
    QTest::keyClick(child<DbGrid>(picker, "FoGrid"), Qt::Key_Return);
    QApplication::setActiveWindow(window);

    const QDate today = QDate::currentDate();
    // The picked batch fills insurer, points and amount (200 × 1.05 = 210,00), and the item text
    // names month 03/2026 from the batch date.
    EXPECT_EQ(davka->text(), QStringLiteral("260301"));
    EXPECT_EQ(child<DbEdit>(window, "EdKodZP")->text(), QStringLiteral("111"));
    EXPECT_FALSE(child<QLabel>(window, "LbZkrZP")->text().isEmpty());
    EXPECT_EQ(child<DbEdit>(window, "EdBody")->text(), QStringLiteral("200"));
    EXPECT_EQ(child<DbEdit>(window, "EdCelkKc")->text(), QStringLiteral("210,00"));
    EXPECT_EQ(host.dm.QFaktury.value(QStringLiteral("Polozka")).toString(),
              QStringLiteral("Fakturováno za období : 03/2026   200 bodů  1,05 Kč/bod"));
    // The due date defaults to today plus 14 days, and the extra-text memo stays hidden for
    // insurer 111.
    EXPECT_EQ(dateOf(host.dm.QFaktury.value(QStringLiteral("DatumSplat"))), today.addDays(14));
    EXPECT_FALSE(child<DbMemo>(window, "MDopText")->isVisible());
    auto* issued = child<DbEdit>(window, "EdDatVyst");
    EXPECT_TRUE(issued->hasFocus());

    // Another issue date moves the sending and due dates with it.
    issued->selectAll();
    QTest::keyClicks(issued, QStringLiteral("2,4,2026"));
    QTest::keyClick(issued, Qt::Key_Return);
    // 2 April + 14 days = 16 April: the due date keeps its 14-day distance from the issue date.
    EXPECT_EQ(child<DbEdit>(window, "EdDatSplat")->text(), QStringLiteral("16.04.2026"));
    // Points typed by hand give the amount and the item text again.
    auto* points = child<DbEdit>(window, "EdBody");
    points->setFocus();
    points->selectAll();
    QTest::keyClicks(points, QStringLiteral("150"));
    QTest::keyClick(points, Qt::Key_Return);
    // 150 × 1.05 = 157.50. The Money value prints with a dot, while the edit fields show a comma.
    EXPECT_EQ(Money::fromVariant(host.dm.QFaktury.value(QStringLiteral("Celkem")))->toString(), QStringLiteral("157.50"));
    EXPECT_TRUE(host.dm.QFaktury.value(QStringLiteral("Polozka")).toString().contains(QStringLiteral("150 bodů")));

    // Post saves the row. If the dataset stays in editing, the last message tells why.
    QTest::mouseClick(navigator->button(DbNavigator::Post), Qt::LeftButton);
    ASSERT_FALSE(host.dm.QFaktury.isEditing()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(text(QStringLiteral("select NazevZP from Faktury where CisFa='000041'")).isEmpty(), false);
    // The saved sending date equals the typed issue date, 2 April 2026.
    EXPECT_EQ(text(QStringLiteral("select DatumOdes from Faktury where CisFa='000041'")).left(10),
              QStringLiteral("2026-04-02"));
    // Saving marks batch 260301 as invoiced under this number and moves the counter on to 000042.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP where Davka='260301' and Faktura=1 and CisFa='000041'")), 1);
    EXPECT_EQ(text(QStringLiteral("select Faktura from Param where SmlZariz='11111111'")), QStringLiteral("000042"));
    EXPECT_TRUE(child<QPushButton>(window, "BbTiskFa")->isEnabled());

    // Printing hands one HTML document named FakturaZP to the prompts; the loop checks that it
    // contains number, practice name, ICO, account, due date, amount and item text.
    click(window, "BbTiskFa");
    ASSERT_EQ(prompts.printed.size(), 1) << prompts.lastMessage().toStdString();
    const QString html = prompts.printed.first().html;
    EXPECT_EQ(prompts.printed.first().name, QStringLiteral("FakturaZP"));
    for (const char* expected : {"000041", "Rehabilitace Lipová", "12345678", "19-2000145399/0800", "16.04.2026",
                                 "157,50", "Fakturováno za období : 03/2026"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(expected))) << expected;

    // Sending writes FDavka.111 into the sending folder, again with the insurer code as extension.
    click(window, "BbOdeslatFa");
    EXPECT_TRUE(prompts.lastMessage().startsWith(QStringLiteral("Byl vytvořen soubor "))) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(QFile::exists(odeslat() + QStringLiteral("/FDavka.111")));
}

TEST_F(BatchWindow, APrivatePayersInvoiceShowsItsTextAndATakenNumberIsRefusedAsDuplicate)
{
    // A private payer, code 911, with point value 1.00.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into ZdrPoj (KodZP, Zkratka, Nazev, HodBodu) values "
                                         "('911', 'FIRMA', 'Firma Lipová s.r.o.', 1.00)"))
                    .ok());
    // Invoice 000001 already exists for the facility and is marked paid with Uhrada 1.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Faktury (CisFa, ICZ, KodZP, DatumVyst, DatumOdes, DatumSplat, "
                                         "CelkBody, HodBodu, Celkem, Uhrada) values ('000001', :icz, '111', "
                                         ":d, :d, :d, 10, 1.00, 10.00, 1)"),
                          {{QStringLiteral(":icz"), kFacility}, {QStringLiteral(":d"), QDate(2026, 1, 5)}})
                    .ok());
    auto* window = new TFoFaktury(*host.shell);
    QApplication::setActiveWindow(window);
    auto* navigator = child<DbNavigator>(window, "Navigator");
    QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
    auto* insurer = child<DbEdit>(window, "EdKodZP");
    insurer->setFocus();
    // Typing 911 shows its abbreviation and reveals the extra-text memo, which stayed hidden for
    // insurer 111 in the previous test.
    QTest::keyClicks(insurer, QStringLiteral("911"));
    EXPECT_EQ(child<QLabel>(window, "LbZkrZP")->text(), QStringLiteral("FIRMA"));
    EXPECT_TRUE(child<DbMemo>(window, "MDopText")->isVisible());
    // Issue date, points and point value are typed field by field, each committed with Return.
    for (const auto& [name, typed] : {std::pair{"EdDatVyst", "5.2.2026"}, std::pair{"EdBody", "100"},
                                      std::pair{"EdHodBodu", "1"}}) {
        auto* e = child<DbEdit>(window, name);
        e->setFocus();
        QTest::keyClicks(e, QString::fromLatin1(typed));
        QTest::keyClick(e, Qt::Key_Return);
    }
    // The counter still proposes a number the facility has used.
    QTest::mouseClick(navigator->button(DbNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Duplicitní číslo faktury!"));
    // The refused post stays in editing and writes nothing; Cancel then drops the new row.
    EXPECT_TRUE(host.dm.QFaktury.isEditing());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Faktury")), 1);
    QTest::mouseClick(navigator->button(DbNavigator::Cancel), Qt::LeftButton);

    // The paid invoice leaves the list of unpaid ones; the button says what it would show next.
    auto* toggle = child<QPushButton>(window, "BbVybFa");
    EXPECT_EQ(toggle->text(), QStringLiteral("Jen neuhrazené"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->text(), QStringLiteral("Zobrazit vše"));
    EXPECT_EQ(child<DbGrid>(window, "GrFaktury")->model()->rowCount(), 0);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(child<DbGrid>(window, "GrFaktury")->model()->rowCount(), 1);
}

} // namespace velmora::billing::test
