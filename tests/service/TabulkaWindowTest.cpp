/*
 * Drives the TFoTabulka window as a user would, through a WindowHost over a prepared test
 * database. ScriptedPrompts records every message and answers every question. Typed statements
 * that write are each refused with one message, and a plain select fills the data module's
 * QTabulka. Data reduction is then run twice. A recent cut-off only reduces the file. An older one
 * deletes the old referral and its patient but keeps the postal codes.
 */
#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "service/TFoTabulka.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/TestShell.h"
#include "support/UserActions.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test::child;

// The table browser over a practice with postal codes and a patient whose only referral is from 2019.
class TabulkaWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        database.emplace();
        for (const char* sql :
             {"insert into Vyber (ICZ) values ('')", "insert into PSC (PSC, Misto) values ('11000', 'Praha 1')",
              "insert into PSC (PSC, Misto) values ('60200', 'Brno')",
              "insert into Lekari (ICZ, Prijmeni, Odbornost, Platnost) values ('12345678', 'Černý', '001', 0)",
              "insert into Pacienti (RC, Prijmeni, KodZP, TypPoj) values ('8001011234', 'Starý', '111', '1')"})
            ASSERT_TRUE(database->db().exec(QString::fromUtf8(sql)).ok()) << sql;
        // The referral is built by insert-select so it carries the patient's generated id and RC.
        // Its date is bound as the :d parameter.
        ASSERT_TRUE(database->db()
                        .exec(QStringLiteral("insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, "
                                             "DatumZad, DiagZakl) select IDPacienta, RC, '111', '12345678', "
                                             "'12345678', :d, 'M545' from Pacienti"),
                              {{QStringLiteral(":d"), QDate(2019, 5, 1)}})
                        .ok());
        // The host opens the connection and the code lists before any window is created on its
        // shell.
        ASSERT_TRUE(host.open(*database));
    }
    // The window is a QPointer, so a window already destroyed is null here and is skipped. The
    // host then drops the shell and closes the connection.
    void TearDown() override
    {
        if (window)
            window->close();
        host.close();
    }
    int scalar(const char* sql) { return database->db().scalar(QString::fromLatin1(sql)).valueOr({}).toInt(); }
    // Selecting all and pressing Backspace empties the edit before typing. No Enter follows,
    // unlike typeOver.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    std::optional<test::TestDatabase> database;
    test::WindowHost host;
    QPointer<TFoTabulka> window;
};

TEST_F(TabulkaWindowTest, BrowsesReadOnlyAndReducesOldData)
{
    // Constructing ScriptedPrompts installs it and its destructor removes it, so it answers only
    // for this test. Questions are answered No until answer is set.
    test::ScriptedPrompts prompts;
    window = new TFoTabulka(*host.shell);
    window->show();
    QApplication::setActiveWindow(window);
    // On opening, QTabulka holds the list of tables, not table rows.
    EXPECT_GT(host.dm.QTabulka.recordCount(), 10) << "the list of tables";

    auto* statement = child<QLineEdit>(window, "EdPrikaz");
    EXPECT_EQ(statement->text(), QStringLiteral("* from "));
    // Every refused text must give exactly one message and leave both postal codes in place.
    for (const QString& typed : {QStringLiteral("* from PSC; delete from PSC"), QStringLiteral("delete from PSC"),
                                 QStringLiteral("1; update PSC set Misto='X'")}) {
        prompts.messages.clear();
        typeInto(statement, typed);
        QTest::mouseClick(child<QPushButton>(window, "BtProved"), Qt::LeftButton);
        EXPECT_EQ(prompts.messages.size(), 1) << typed.toStdString();
        EXPECT_EQ(scalar("select count(*) from PSC"), 2);
    }
    typeInto(statement, QStringLiteral("* from PSC order by PSC"));
    QTest::mouseClick(child<QPushButton>(window, "BtProved"), Qt::LeftButton);
    // After the accepted select, QTabulka holds the two PSC rows instead of the table list.
    EXPECT_EQ(host.dm.QTabulka.recordCount(), 2);

    // A cut-off two years back only shrinks; the date is typed with commas.
    auto* date = child<DateEdit>(window, "DBEdit1");
    const QDate twoYears = QDate::currentDate().addYears(-2);
    // Commas are typed where dots belong, for example day,month,year. The edit must show them as
    // dots in d.M.yyyy form.
    typeInto(date, QStringLiteral("%1,%2,%3").arg(twoYears.day()).arg(twoYears.month()).arg(twoYears.year()));
    EXPECT_EQ(date->text(), twoYears.toString(QStringLiteral("d.M.yyyy")));
    prompts.answer = true;
    prompts.messages.clear();
    QTest::mouseClick(child<QPushButton>(window, "BtRedLog"), Qt::LeftButton);
    // With a cut-off only two years back, the window warns that only data older than three years
    // may go, then reduces the file without deleting. The referral survives.
    EXPECT_EQ(prompts.messages, (QStringList{QStringLiteral("Mohou být smazána jen data starší tří let!"),
                                             QStringLiteral("Redukce souboru bez mazání dat.")}));
    EXPECT_EQ(scalar("select count(*) from Zadanky"), 1);

    // This cut-off lies after the referral's year, so the referral is older and due for deletion.
    typeInto(date, QStringLiteral("1,1,2020"));
    EXPECT_EQ(date->text(), QStringLiteral("1.1.2020"));
    prompts.messages.clear();
    QTest::mouseClick(child<QPushButton>(window, "BtRedLog"), Qt::LeftButton);
    // Eight messages are expected: step messages starting with "1. Mazání výkonů" and a final one
    // containing "HOTOVO !". All messages are joined into the failure text to show what arrived.
    ASSERT_EQ(prompts.messages.size(), 8) << prompts.messages.join(u'|').toStdString();
    EXPECT_EQ(prompts.messages.first(), QStringLiteral("1. Mazání výkonů"));
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("HOTOVO !")));
    // The waiting label must be hidden again once the reduction ends.
    EXPECT_FALSE(child<QLabel>(window, "LbCekat")->isVisible());
    EXPECT_EQ(scalar("select count(*) from Zadanky"), 0);
    // The patient goes with its only referral, while the PSC code list is untouched.
    EXPECT_EQ(scalar("select count(*) from Pacienti"), 0);
    EXPECT_EQ(scalar("select count(*) from PSC"), 2);
}

} // namespace
