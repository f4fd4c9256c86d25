/*
 * Drives the conversion window TFoPrevod through keyboard and mouse against a test database, and
 * checks which source groups it offers, how it stops a running conversion and how it creates
 * staff. The fixture opens a window host on a fresh database and writes each group's script as a
 * NAME.SQL file in the program's script directory. The test finds the window's check boxes and
 * button by object name. It ticks boxes with the space bar, presses the button and then checks row
 * counts, box states and the recorded prompts. Because a click on the button blocks until the
 * conversion ends, the Stop click is queued on the event loop beforehand.
 */
#include "app/ProgramDir.h"
#include "data/TDmVelmora.h"
#include "service/TFoPrevod.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/TestShell.h"
#include "support/UserActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test::child;

// The conversion window on a database that already holds a procedure.
class PrevodWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // emplace builds the TestDatabase inside the optional, so it is only created after the
        // engine check has passed.
        database.emplace();
        database->writeSettings();
        ASSERT_TRUE(host.open(*database, false));
        // Every file written by script() lands in this directory; mkpath creates missing parents
        // and also succeeds when the directory already exists.
        QDir().mkpath(host.programDir->scriptDir());
    }
    void TearDown() override
    {
        // window is a QPointer, so if the window is already gone it reads null and delete does
        // nothing; it is deleted before the host closes.
        delete window;
        host.close();
    }
    void script(const char* name, const QString& text)
    {
        // The file name is the group name plus an upper-case extension, e.g. "PSC" becomes
        // "PSC.SQL".
        QFile f(QDir(host.programDir->scriptDir()).filePath(QString::fromLatin1(name) + QStringLiteral(".SQL")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    int rows(const char* table)
    {
        // valueOr({}) gives an invalid QVariant when the query fails, and toInt of that is 0, so a
        // failed count reads like an empty table.
        return database->db().scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).valueOr({}).toInt();
    }
    // The space bar ticks and unticks the box that has the focus.
    static void tick(QCheckBox* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    // Boxes are named "ChBox" plus the key, e.g. "Pracovnici" is found as "ChBoxPracovnici".
    QCheckBox* box(const char* key) { return child<QCheckBox>(window, QStringLiteral("ChBox") + QString::fromLatin1(key)); }

    std::optional<test::TestDatabase> database;
    test::WindowHost host;
    QPointer<TFoPrevod> window;
};

TEST_F(PrevodWindowTest, InUseOnlyCodeListsUntilCtrlF11AndStopKeepsTheRestTicked)
{
    // Each insert selects from the row before it, so the procedure points at the referral, and the
    // referral at the only patient, with the doctor's ICZ in both roles.
    for (const char* sql :
         {"insert into Pacienti (RC, Prijmeni, KodZP) values ('8001011234', 'A', '111')",
          "insert into Lekari (ICZ, Prijmeni, Platnost) values ('12345678', 'B', 0)",
          "insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DiagZakl) select IDPacienta, RC, '111', "
          "'12345678', '12345678', 'M545' from Pacienti",
          "insert into Vykony (PKPacienta, PKZadanky, KodZP, Vykon, Pocet) select PKPacienta, IDZadanky, '111', "
          "'21001', 1 from Zadanky"})
        ASSERT_TRUE(database->db().exec(QString::fromLatin1(sql)).ok()) << sql;
    // The prompts object collects every message the window shows; the staff step below checks that
    // exactly one was shown.
    test::ScriptedPrompts prompts;
    window = new TFoPrevod(*host.shell);
    window->show();
    QApplication::setActiveWindow(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Převod dat pomocí scriptů SQL"));
    // With a procedure in the database, the PSC group is offered but the staff group is not.
    EXPECT_TRUE(box("PSC")->isEnabled());
    EXPECT_FALSE(box("Pracovnici")->isEnabled());
    // Ctrl+F11 switches the window to its other source: the title changes and the staff box
    // becomes enabled.
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Převod dat z Brendix"));
    EXPECT_TRUE(box("Pracovnici")->isEnabled());

    QString six;
    // Six statements give PSC codes 11001 to 11006, so a stop during the first leaves exactly one
    // row where a full run would leave six.
    for (int i = 1; i <= 6; ++i)
        six += QStringLiteral("insert into PSC (PSC, Misto) values ('1100%1', 'Praha');\n").arg(i);
    script("PSC", six);
    script("Diagnozy", QStringLiteral("insert into Diagnozy (KodDiag, Nazev) values ('M545', 'Bolest');\n"));
    tick(box("PSC"));
    tick(box("Diagnozy"));
    auto* button = child<QPushButton>(window, QStringLiteral("BtPrevod"));
    // Stop is pressed as soon as the window lets the user in, during the first statement.
    QTimer::singleShot(0, button, [button] {
        EXPECT_EQ(button->text(), QStringLiteral("Stop"));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    // This click returns only when the conversion has ended, here after the stop.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Převod"));
    EXPECT_EQ(rows("PSC"), 1);
    EXPECT_EQ(rows("Diagnozy"), 0) << "no further group after a stop";
    // After a stop every ticked group keeps its tick, including Diagnozy, which never ran.
    EXPECT_TRUE(box("PSC")->isChecked());
    EXPECT_TRUE(box("Diagnozy")->isChecked());

    // Staff from a script without inserts: the administrator 99 with the password of the settings.
    tick(box("PSC"));
    tick(box("Diagnozy"));
    tick(box("Pracovnici"));
    script("Pracov", QString());
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one message is expected; the joined text is printed only when the count differs.
    ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.join(u'|').toStdString();
    EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("zmena")));
    EXPECT_EQ(database->db().scalar(QStringLiteral("select Kod from Pracov")).valueOr({}).toString(), QStringLiteral("99"));
    // The label shows how many staff rows the script inserted, which is 0 for the empty script.
    EXPECT_EQ(child<QLabel>(window, QStringLiteral("LbPracovnici"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(box("Pracovnici")->isChecked());
}

} // namespace
