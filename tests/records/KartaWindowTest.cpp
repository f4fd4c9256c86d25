/*
 * Widget tests for the TFoKarta window, each run against a fresh test database seeded in SetUp
 * with one practice row, two staff members, two doctors, a diagnosis, three patients and one
 * referral for NOVÁK with a single procedure. Cards are built through card() or through
 * TFoVelmora::openPatientCard, driven with synthetic key, mouse and activation events, and checked
 * through their named child widgets and the datasets behind CardData. Report output, pickers and
 * prompts are replaced with capturing hooks, so the printed report names, their HTML and the shown
 * messages can be asserted directly. TearDown destroys the cards and resets the process-wide
 * PickResult so no pending pick reaches the next test.
 */
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "app/TFoVelmora.h"
#include "codelists/CodeListWindow.h"
#include "data/Money.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "records/PatientRecord.h"
#include "records/TFoKarta.h"
#include "records/TFoKomentar.h"
#include "records/TFoSkener.h"
#include "records/SaneTestBackend.h"
#include "reports/engine/RenderedReport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbMemo.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"
#include "widgets/StatusLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;
using velmora::test::TestDatabase;
using velmora::test::ScriptedPrompts;

namespace {

// Builds a midnight timestamp so date columns can be bound as SQL parameters with no time part.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A practice with two physiotherapists, three patients and one referral with procedures.
class KartaWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database is held in an optional and created here, so it is built only once this
        // check has passed, and a new one is made for every test.
        VELMORA_REQUIRE_ENGINE();
        database.emplace();
        ASSERT_TRUE(dm.spojeni().open(database->params()));
        // TypKarty '1' is the facility's layout, which a staff member with TypF '0' falls back to.
        exec("insert into Param (Nazev, SmlZariz, TypKarty, PDuplex) values ('Rehabilitace Na Výsluní', '11223344', '1', '0')");
        // Staff 03 has UzP 'U' and TypF '2', so cards opened as 03 are a plain user's cards and
        // get the zoom layout.
        exec("insert into Pracov (Kod, Titul, Prijmeni, Jmeno, UzP, TypF, ICZ, Barva) values "
             "('03', 'Bc.', 'Dvořáková', 'Eva', 'U', '2', '11223344', 255)");
        // Staff 04 has TypF '0', so its card takes the facility layout; its Barva 16711680 is
        // 0xFF0000, which in blue-green-red order is pure blue.
        exec("insert into Pracov (Kod, Titul, Prijmeni, Jmeno, UzP, TypF, ICZ, Barva) values "
             "('04', '', 'Malý', 'Tomáš', 'A', '0', '11223344', 16711680)");
        exec("insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost) values "
             "('12345678', 'MUDr.', 'Černý', 'Jan', '001', 0), ('87654321', 'MUDr.', 'Bílá', 'Ida', '207', 0)");
        exec("insert into Diagnozy (KodDiag, Nazev) values ('M5450', 'Bolesti v kříži')");
        // ADAMEC has no birth date, which later makes the age label show unknown. NOVÁK and
        // NOVOTNÁ share a surname prefix so the incremental search can be traced from one to the
        // other.
        exec("insert into Pacienti (Prijmeni, Jmeno, RC, DatNar, KodZP, TypPoj) values "
             "('ADAMEC', 'Karel', '5401010010', null, '111', '1'), "
             "('NOVÁK', 'Petr', '8501010001', :d1, '111', '1'), "
             "('NOVOTNÁ', 'Jana', '8551010006', :d1, '205', '1')",
             {{":d1", day(1985, 1, 1)}});
        novak = scalar("select IDPacienta from Pacienti where RC='8501010001'");
        // The referral is stored with UzavTisk 0, so the first print must mark it as printed.
        exec("insert into Zadanky (PKPacienta, DatumZad, KodZP, LekarICZ, GarantICZ, KodPrac, DiagZakl, UzavTisk, "
             "PopisDL) values (:p, :d, '111', '12345678', '12345678', '03', 'M5450', 0, 'Bolest bederní páteře')",
             {{":p", novak}, {":d", day(2024, 5, 2)}});
        referral = scalar("select max(IDZadanky) from Zadanky");
        // One procedure with Pocet 1 and JBody 120, which makes 120 points for the billing total
        // in the insurer test.
        exec("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
             "PKDavky, Davka) values (:p, :z, '111', '001', :d, '21121', 1, 30, 120, '03', 0, '000000')",
             {{":p", novak}, {":z", referral}, {":d", day(2024, 5, 3)}});
        procedure = scalar("select max(IDVykonu) from Vykony");
    }
    void TearDown() override
    {
        // Cards are destroyed before the fixture's database and connection members are torn down.
        cards.clear();
        // PickResult::shared() is one object for the whole process; its value and its asking
        // window are cleared so a pick left over here cannot be applied in the next test.
        PickResult::shared().clear();
        PickResult::shared().forget(PickResult::shared().asking());
    }

    void exec(const char* sql, const SqlParams& params = {})
    {
        // UTF-8 decoding keeps the Czech names in the seed SQL intact.
        auto r = dm.spojeni().exec(QString::fromUtf8(sql), params);
        // A fatal assertion inside this helper only leaves the helper, so the calling test goes on
        // after a failed statement, with the failure recorded.
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
    }
    // Latin-1 is enough here because every query passed to this helper is plain ASCII.
    int scalar(const char* sql) { return dm.spojeni().scalar(QString::fromLatin1(sql))->toInt(); }

    TFoKarta& card(const QString& layout = QStringLiteral("1"), CardOptions options = {})
    {
        // Whatever the caller passes, staff code and program directory are overwritten, so every
        // card made here runs as staff 03.
        options.staffCode = QStringLiteral("03");
        options.layout = layout;
        options.programDir = database->programDir();
        // Cards are kept as unique_ptrs in a vector, so the returned reference stays valid when
        // the vector grows.
        cards.push_back(std::make_unique<TFoKarta>(dm.spojeni(), options));
        TFoKarta& k = *cards.back();
        // Delete-on-close is turned off because the vector owns the window; otherwise closing it
        // would free it behind the unique_ptr.
        k.setAttribute(Qt::WA_DeleteOnClose, false);
        k.show();
        return k;
    }
    template <typename T> T* child(TFoKarta& k, const char* name)
    {
        // Looks up a child widget by object name. A missing name records a non-fatal failure
        // naming it, and null is still returned.
        T* w = k.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Keys QTest cannot spell as text.
    static void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Only a key press is sent, without a release, and it is delivered synchronously to the
        // given widget rather than through the focus chain.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(w, &event);
    }
    static void activate(QWidget* w)
    {
        // Sends the activation event synchronously; the tests rely on the card applying a pending
        // pick result when it receives this event.
        QEvent activation(QEvent::WindowActivate);
        QApplication::sendEvent(w, &activation);
    }

    ScriptedPrompts prompts;
    std::optional<TestDatabase> database;
    TDmVelmora dm;
    std::vector<std::unique_ptr<TFoKarta>> cards;
    int novak = 0, referral = 0, procedure = 0;
};

TEST_F(KartaWindowTest, OneCardPerStaffMemberWithItsLayoutAndColour)
{
    // An empty settings file is written so that ProgramDir::prepare can set up the program
    // directory and the main window can be built.
    QFile ini(QDir(database->programDir()).filePath(QStringLiteral("Velmora.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    auto programDir = ProgramDir::prepare(database->programDir());
    ASSERT_TRUE(programDir.ok());
    Settings settings(programDir->settingsFile());
    TFoVelmora main(dm, *programDir, settings);
    ASSERT_TRUE(dm.spojeni().open(database->params())); // the main window starts disconnected

    // Staff number 3 becomes the staff code "03", as the window title below shows.
    QWidget* first = main.openPatientCard(3);
    ASSERT_NE(first, nullptr);
    // Asking again for the same staff member returns the card that is already open, not a second
    // window.
    EXPECT_EQ(main.openPatientCard(3), first);
    auto* karta = qobject_cast<TFoKarta*>(first);
    ASSERT_NE(karta, nullptr);
    EXPECT_EQ(karta->windowTitle(), QStringLiteral("03 RP Karta pacienta"));
    EXPECT_EQ(karta->typKarty(), QStringLiteral("2"));
    // Zoom: the window takes the staff colour (red, stored blue-green-red).
    EXPECT_EQ(karta->palette().color(QPalette::Window), QColor(255, 0, 0));
    // 1249 by 700 is the zoom layout's size, chosen through staff 03's TypF '2'.
    EXPECT_EQ(karta->size(), QSize(1249, 700));

    QWidget* second = main.openPatientCard(4);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    auto* other = qobject_cast<TFoKarta*>(second);
    EXPECT_EQ(other->typKarty(), QStringLiteral("1")); // TypF "0": the facility's layout
    // In the facility layout the staff colour goes on PanelColor rather than on the window; staff
    // 04's value turns out blue.
    EXPECT_EQ(other->findChild<QWidget*>(QStringLiteral("PanelColor"))->palette().color(QPalette::Window),
              QColor(0, 0, 255));

    // A closed card is made anew.
    karta->close();
    // Flushing deferred deletes actually destroys the closed card, so the next call must make a
    // new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* again = main.openPatientCard(3);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    again->close();
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(KartaWindowTest, SkenerOpensThePatientsDocumentsWithTheActiveReferral)
{
    test::SaneTestBackend noScanner(false);
    TFoKarta& k = card();
    // The card is positioned on NOVÁK and his referral, with no procedure selected.
    k.data().locate(novak, referral, 0);
    k.enterSection(CardData::Section::Referral);
    QTest::mouseClick(child<QPushButton>(k, "BbSkener"), Qt::LeftButton);
    QPointer<TFoSkener> window = TFoSkener::current();
    ASSERT_TRUE(window);
    // The scanner window takes its target from the active section, so in the referral section it
    // gets both the patient and the referral.
    EXPECT_EQ(window->target().patientId, novak);
    EXPECT_EQ(window->target().referralId, referral);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LbZadanka"))->text(), QStringLiteral(" - Žádanka ze dne 02.05.2024"));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("LbPacient"))->text().contains(QStringLiteral("NOVÁK")));

    // Another patient while the window is open: it stays with the first one.
    k.data().locate(scalar("select IDPacienta from Pacienti where RC='5401010010'"), 0, 0);
    k.enterSection(CardData::Section::Patient);
    QTest::mouseClick(child<QPushButton>(k, "BbSkener"), Qt::LeftButton);
    // A second press while a scanner window exists only shows this message and keeps the window on
    // its original target.
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Skenerování je již připraveno pro jibého Pacienta či Žádanku."));
    EXPECT_EQ(TFoSkener::current(), window.data());
    EXPECT_EQ(window->target().patientId, novak);
    // Deleting the window clears TFoSkener::current(), so the next press creates a new one; the
    // QPointer is nulled by that deletion.
    delete window.data();

    // Closed, the next press opens it for the patient alone in the patient section.
    QTest::mouseClick(child<QPushButton>(k, "BbSkener"), Qt::LeftButton);
    window = TFoSkener::current();
    ASSERT_TRUE(window);
    // From the patient section the referral id is 0, and the referral label keeps only its leading
    // " -".
    EXPECT_EQ(window->target().referralId, 0);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LbZadanka"))->text(), QStringLiteral(" -"));
    delete window.data();
}

TEST_F(KartaWindowTest, SearchPositionsAndBirthNumberOrderClearsIt)
{
    TFoKarta& k = card();
    auto* search = child<QLineEdit>(k, "EdHledat");
    // Typing moves the patient cursor as each key arrives: "NOV" stops on NOVÁK, the first surname
    // that starts with it.
    QTest::keyClicks(search, QStringLiteral("NOV"));
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("IDPacienta")).toInt(), novak);
    // The search text is now "NOVOT", which only NOVOTNÁ matches.
    QTest::keyClicks(search, QStringLiteral("OT"));
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("NOVOTNÁ"));

    // Switching to birth-number order clears the search text and makes RC the first grid column.
    child<QRadioButton>(k, "RBRc")->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(k.data().patientOrder(), CardData::PatientOrder::BirthNumber);
    auto* grid = child<DbGrid>(k, "GrPacienti");
    EXPECT_EQ(grid->fieldAt(0)->name(), QStringLiteral("RC"));
    // 5401010010 is the smallest birth number, so ADAMEC moves to the top row.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("5401010010"));
    // "855" is a prefix of NOVOTNÁ's 8551010006.
    QTest::keyClicks(search, QStringLiteral("855"));
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("NOVOTNÁ"));
    // "8559" matches no birth number, and the cursor stays on the last match instead of moving.
    QTest::keyClicks(search, QStringLiteral("9"));
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("NOVOTNÁ"));
}

TEST_F(KartaWindowTest, CtrlF9SwitchesOnlyBetweenKlasikAndZoom)
{
    TFoKarta& original = card(QStringLiteral("0"));
    // Layout "0" opens at 824 by 662, and Ctrl F9 leaves it in that layout with the layout hint
    // hidden.
    EXPECT_EQ(original.size(), QSize(824, 662));
    press(&original, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(original.typKarty(), QStringLiteral("0"));
    EXPECT_FALSE(child<QLabel>(original, "LbTypForm")->isVisible());

    TFoKarta& zoom = card(QStringLiteral("2"));
    auto* typForm = child<QLabel>(zoom, "LbTypForm");
    // The hint names the layout that Ctrl F9 switches to, so the zoom card offers the classic one.
    EXPECT_EQ(typForm->text(), QStringLiteral("Ctrl F9 - Klasik"));
    EXPECT_FALSE(child<QWidget>(zoom, "PanelColor")->isVisible());
    // Ctrl F9 toggles only between layouts "2" and "1", changing the window size and rearranging
    // the group boxes each time.
    press(&zoom, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(zoom.typKarty(), QStringLiteral("1"));
    EXPECT_EQ(zoom.size(), QSize(824, 700));
    EXPECT_EQ(typForm->text(), QStringLiteral("Ctrl F9 - Zoom"));
    EXPECT_EQ(child<QWidget>(zoom, "GBZadanka")->geometry(), QRect(106, 217, 695, 226));
    // PanelColor is shown only in layout "1"; in zoom it is hidden because the window itself takes
    // the staff colour.
    EXPECT_TRUE(child<QWidget>(zoom, "PanelColor")->isVisible());
    press(&zoom, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(zoom.typKarty(), QStringLiteral("2"));
    EXPECT_EQ(zoom.size(), QSize(1249, 700));
    EXPECT_EQ(child<QWidget>(zoom, "GBVykony")->geometry(), QRect(349, 305, 876, 242));
}

TEST_F(KartaWindowTest, F7OpensTheRealDoctorsListAndThePickArrives)
{
    QFile ini(QDir(database->programDir()).filePath(QStringLiteral("Velmora.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    auto programDir = ProgramDir::prepare(database->programDir());
    ASSERT_TRUE(programDir.ok());
    Settings settings(programDir->settingsFile());
    TFoVelmora main(dm, *programDir, settings);
    // Building TFoVelmora leaves the connection closed, so it is reopened before the code lists
    // and the card are used.
    ASSERT_TRUE(dm.spojeni().open(database->params()));
    ASSERT_TRUE(dm.openCodeLists().ok());
    auto* k = qobject_cast<TFoKarta*>(main.openPatientCard(3));
    ASSERT_NE(k, nullptr);
    k->data().locate(novak, referral, 0);
    // The referral must be in edit for the chosen doctor to be written back into it.
    ASSERT_TRUE(k->data().zadanky().edit());

    // F7 on the doctor field opens the doctors code list found under the name TFoLekari,
    // positioned on the referral's current doctor ICZ.
    press(child<DbEdit>(*k, "EdLekar"), Qt::Key_F7);
    auto* doctors = qobject_cast<CodeListWindow*>(CodeLists::existing(QStringLiteral("TFoLekari")));
    ASSERT_NE(doctors, nullptr);
    EXPECT_TRUE(doctors->isVisible());
    EXPECT_EQ(doctors->dataset().value(QStringLiteral("ICZ")).toString(), QStringLiteral("12345678"));
    ASSERT_TRUE(doctors->dataset().locateValue(QStringLiteral("ICZ"), QStringLiteral("87654321")));
    // Picking hides the list; the value is delivered only when the card is activated again.
    doctors->pick();
    EXPECT_FALSE(doctors->isVisible());
    activate(k);
    EXPECT_EQ(k->data().zadanky().value(QStringLiteral("LekarICZ")).toString(), QStringLiteral("87654321"));
    // The edit is cancelled so the changed doctor is not posted, and closing plus a flush of
    // deferred deletes destroys the main window's card before main goes out of scope.
    k->data().zadanky().cancel();
    k->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(KartaWindowTest, PickedValueReachesOnlyARecordBeingEdited)
{
    TFoKarta& k = card();
    QStringList opened;
    // The picker opener is replaced by one that records the list name and the field's present
    // value, so no real list window appears.
    k.setPickerOpener([&opened](const TFoKarta::PickerRequest& r) { opened << r.list + QLatin1Char(':') + r.present; });
    k.data().locate(novak, referral, 0);
    auto* lekar = child<DbEdit>(k, "EdLekar");

    press(lekar, Qt::Key_F7);
    // The referral is not being edited here, yet F7 still opens the picker with the current ICZ.
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFoLekari:12345678")});
    PickResult::shared().set({QStringLiteral("87654321")});
    activate(&k);
    // Because the referral is in browse state, activation drops the pick without writing it and
    // clears the asking window.
    EXPECT_EQ(k.data().zadanky().value(QStringLiteral("LekarICZ")).toString(), QStringLiteral("12345678"));
    EXPECT_EQ(PickResult::shared().asking(), nullptr);
    // The dropped choice is not applied later either.
    ASSERT_TRUE(k.data().zadanky().edit());
    activate(&k);
    EXPECT_EQ(k.data().zadanky().value(QStringLiteral("LekarICZ")).toString(), QStringLiteral("12345678"));

    // A double click opens the picker too; the referral is in edit from just above, so this pick
    // is applied.
    QTest::mouseDClick(lekar, Qt::LeftButton);
    PickResult::shared().set({QStringLiteral("87654321")});
    activate(&k);
    EXPECT_EQ(k.data().zadanky().value(QStringLiteral("LekarICZ")).toString(), QStringLiteral("87654321"));
    // The label beside the field follows the new ICZ to the doctor's name from Lekari.
    EXPECT_EQ(child<QLabel>(k, "LbPOL")->text(), QStringLiteral("MUDr. Bílá Ida"));
    k.data().zadanky().cancel();

    // The postal code brings its town.
    ASSERT_TRUE(k.data().pacienti().edit());
    press(child<DbEdit>(k, "EdPSC"), Qt::Key_F7);
    // A pick result can hold several values: here the first fills PSC and the second fills Misto.
    PickResult::shared().set({QStringLiteral("73801"), QStringLiteral("Frýdek-Místek")});
    activate(&k);
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("PSC")).toString(), QStringLiteral("73801"));
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("Misto")).toString(), QStringLiteral("Frýdek-Místek"));
}

TEST_F(KartaWindowTest, CommentEditorKeepsUnconfirmedChanges)
{
    TFoKarta& k = card();
    k.data().locate(novak, 0, 0);
    auto* poznamka = child<DbMemo>(k, "MemPoznamka");

    // Without typing it closes at once.
    press(poznamka, Qt::Key_Insert);
    QPointer<TFoKomentar> editor = k.commentEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Pozn. k pacientovi"));
    press(editor->memo(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);

    ASSERT_TRUE(k.data().pacienti().edit());
    editor = k.openCommentEditor(poznamka);
    // Text typed into the editor's memo is pending, and Escape refuses to close while it stays
    // unconfirmed.
    QTest::keyClicks(editor->memo(), QStringLiteral("Alergie na leukoplast"));
    press(editor->memo(), Qt::Key_Escape);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->warning()->isHidden());
    EXPECT_EQ(editor->warning()->text(), QStringLiteral("Potvrďte nebo zrušte provedené změny v textu !"));

    // Posting through the editor's navigator writes the text into the patient's Poznamka and
    // removes the warning, after which Escape closes the editor.
    editor->navigator()->press(DbNavigator::Post);
    EXPECT_TRUE(editor->warning()->isHidden());
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("Poznamka")).toString(), QStringLiteral("Alergie na leukoplast"));
    press(editor->memo(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);

    // A second editor replaces the first.
    QPointer<TFoKomentar> onPatient = k.openCommentEditor(poznamka);
    // Opening an editor for another memo schedules the first one for deletion; the window title
    // follows the field being edited.
    QPointer<TFoKomentar> onProcedure = k.openCommentEditor(child<DbMemo>(k, "MemVykKoment"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(onPatient);
    ASSERT_TRUE(onProcedure);
    EXPECT_EQ(onProcedure->windowTitle(), QStringLiteral("Komentář k výkonu"));
}

TEST_F(KartaWindowTest, PrintingTheReferralMarksItAndAsksForConfirmation)
{
    TFoKarta& k = card();
    QStringList printed;
    QString html;
    // Reports are captured here instead of being printed, keeping the name and the rendered HTML
    // of the last one.
    k.setReportOutput([&](const QString& name, const RenderedReport& report) {
        printed << name;
        html = report.html;
    });
    k.data().locate(novak, referral, 0);
    k.enterSection(CardData::Section::Referral);
    auto* tisk = child<QPushButton>(k, "BbTisk");
    EXPECT_TRUE(tisk->isEnabled());

    // Printing uses the Zadanka report, which carries the patient, the referral description and
    // its procedure codes.
    tisk->click();
    EXPECT_EQ(printed, QStringList{QStringLiteral("Zadanka")});
    EXPECT_TRUE(html.contains(QStringLiteral("Poukaz na vyšetření/ošetření FT")));
    EXPECT_TRUE(html.contains(QStringLiteral("NOVÁK")));
    EXPECT_TRUE(html.contains(QStringLiteral("Bolest bederní páteře")));
    EXPECT_TRUE(html.contains(QStringLiteral("21121")));
    // The print sets UzavTisk and leaves the referral in edit, so the user must confirm or cancel
    // that record, and the print button stays disabled until then.
    EXPECT_EQ(k.data().zadanky().state(), Dataset::State::Edit);
    EXPECT_TRUE(k.data().zadanky().value(QStringLiteral("UzavTisk")).toBool());
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Potvrďte nebo zrušte záznam o tisku žádanky.")});
    EXPECT_FALSE(tisk->isEnabled());
    ASSERT_TRUE(k.data().zadanky().post());
    EXPECT_TRUE(tisk->isEnabled());

    // Already marked: printed again without editing, the confirmation still asked.
    k.printReferral();
    EXPECT_EQ(printed.size(), 2);
    EXPECT_EQ(k.data().zadanky().state(), Dataset::State::Browse);
    EXPECT_EQ(prompts.messages.size(), 2);
}

TEST_F(KartaWindowTest, OverviewAndCommentPrintoutsFollowTheInsurer)
{
    // Insurer 950 bills 1.25 Kč a point.
    exec("insert into ZdrPoj (KodZP, Zkratka, Nazev, KcMaxRc, HodBodu) values ('950', 'SAMO', 'Samoplátci', 0, 1.25)");
    // A private procedure, so the referral may pass to the private payer.
    exec("insert into VykUziv (Vykon, Odbornost, Minuty, Body) values ('21121', '999', 30, 120)");
    exec("update Vykony set Koment='Rozsah pohybu v bederní páteři se zlepšil.'");
    TFoKarta& k = card();
    QStringList printed;
    QString html;
    k.setReportOutput([&](const QString& name, const RenderedReport& report) {
        printed << name;
        html = report.html;
    });
    // The card is positioned on all three records so both the overview and the procedure comment
    // printout have data.
    k.data().locate(novak, referral, procedure);
    k.enterSection(CardData::Section::Referral);
    auto* prehled = child<QPushButton>(k, "BbPrehled");
    EXPECT_EQ(prehled->text(), QStringLiteral("Přehled"));
    // While the referral's insurer is not the private payer, the button reads Přehled and prints
    // PrehledZad.
    prehled->click();
    EXPECT_EQ(printed.value(0), QStringLiteral("PrehledZad"));
    EXPECT_TRUE(html.contains(QStringLiteral("Přehled výkonů za žádanku ze dne 02.05.2024")));
    EXPECT_TRUE(html.contains(QStringLiteral("21121")));

    // The comment printout uses VykKomentUni and carries the procedure's Koment text.
    child<QPushButton>(k, "BbKomentV")->click();
    EXPECT_EQ(printed.value(1), QStringLiteral("VykKomentUni"));
    EXPECT_TRUE(html.contains(QStringLiteral("Rozsah pohybu v bederní páteři se zlepšil.")));

    // A private payer's referral asks for the patient's account.
    ASSERT_TRUE(k.data().zadanky().edit());
    k.data().zadanky().setValue(QStringLiteral("KodZP"), QStringLiteral("950"));
    // Posting the change of insurer asks whether the procedures go along; answering yes moves them
    // to 950 too.
    prompts.answer = true; // the procedures go with the referral to the new payer
    ASSERT_TRUE(k.data().zadanky().post());
    // Once the referral belongs to the private payer, the same button reads Vyúčtování and prints
    // ZucPac instead.
    EXPECT_EQ(prehled->text(), QStringLiteral("Vyúčtování"));
    prehled->click();
    ASSERT_EQ(printed.value(2), QStringLiteral("ZucPac"));
    EXPECT_TRUE(html.contains(QStringLiteral("Vyúčtování výkonů fyzioterapie")));
    EXPECT_TRUE(html.contains(QStringLiteral("Celkem k úhradě: ")));
    // Every procedure of the referral is now billed to the payer at 1,25 Kč a point.
    const int points =
        scalar(("select sum(Pocet*JBody) from Vykony where PKZadanky=" + QByteArray::number(referral)).constData());
    // Halere per point are 125, so with SetUp's single procedure 1 × 120 points × 125 gives 15000
    // halere, which is 150 Kč.
    const QString total = Money::fromHalere(points * 125).toDisplayString();
    EXPECT_TRUE(html.contains(QStringLiteral("Celkem k úhradě: ") + total)) << total.toStdString();
}

TEST_F(KartaWindowTest, FocusFollowsTheSectionsAndAnEditedRecordKeepsIt)
{
    TFoKarta& k = card(QStringLiteral("2"));
    // Focus-driven section changes only happen in an active window, so the test waits for real
    // activation.
    k.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&k));
    k.data().locate(novak, referral, 0);
    auto* gbPacient = child<QWidget>(k, "GBPacient");
    auto* gbZadanka = child<QWidget>(k, "GBZadanka");

    child<QWidget>(k, "EdUlice")->setFocus();
    EXPECT_EQ(k.activeSection(), CardData::Section::Patient);
    // In zoom, the group that holds focus grows: the patient group is 354 high while focused and
    // shrinks to 150 once the referral grid takes focus.
    EXPECT_EQ(gbPacient->height(), 354);
    child<QWidget>(k, "GrZadanky")->setFocus();
    EXPECT_EQ(k.activeSection(), CardData::Section::Referral);
    EXPECT_EQ(gbPacient->height(), 150);
    EXPECT_EQ(gbZadanka->height(), 138);
    auto* datum = child<QWidget>(k, "EdDatumZad");
    datum->setFocus();
    // Focusing a referral field rather than its grid enlarges the referral group further, from 138
    // to 375.
    EXPECT_EQ(gbZadanka->height(), 375);

    // While the referral is edited, leaving its group brings the focus back to its first field.
    ASSERT_TRUE(k.data().zadanky().edit());
    child<QWidget>(k, "EdLekar")->setFocus();
    // While the referral is edited, focusing a patient field is undone and focus returns to
    // EdDatumZad, the referral's first field.
    child<QWidget>(k, "EdUlice")->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), datum);
    EXPECT_EQ(k.activeSection(), CardData::Section::Referral);

    // A wrong staff code is not left while the referral is edited.
    auto* prac = child<DbEdit>(k, "EdZadPrac");
    prac->setFocus();
    // Selecting all makes the typed "77" replace the staff code instead of adding to it.
    prac->selectAll();
    QTest::keyClicks(prac, QStringLiteral("77"));
    // An unknown staff code keeps the focus in the field and puts an error in the status line.
    datum->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), prac);
    EXPECT_EQ(child<StatusLine>(k, "StatusBar")->message(), QStringLiteral(" Chybný kód pracovníka."));
    EXPECT_TRUE(child<StatusLine>(k, "StatusBar")->hasError());
    // Cancelling the edit also clears the status line's error state.
    k.data().zadanky().cancel();
    EXPECT_FALSE(child<StatusLine>(k, "StatusBar")->hasError());
}

TEST_F(KartaWindowTest, SectionsMoveTheNavigatorAndThePrintButtons)
{
    TFoKarta& k = card();
    k.data().locate(novak, referral, procedure);
    auto* nav = child<DbNavigator>(k, "NavKarta");
    auto* soubor = child<QLabel>(k, "LbProSoubor");
    auto* tisk = child<QPushButton>(k, "BbTisk");
    // The shared navigator follows the active section's dataset, starting with the patients.
    EXPECT_EQ(nav->dataset(), &k.data().pacienti());
    EXPECT_FALSE(tisk->isEnabled());
    EXPECT_EQ(child<QLabel>(k, "LbVek")->text(), PatientRecord::ageToday(QDate(1985, 1, 1)));

    k.enterSection(CardData::Section::Referral);
    EXPECT_EQ(nav->dataset(), &k.data().zadanky());
    EXPECT_EQ(soubor->text(), QStringLiteral("(Žádanky)"));
    // Printing is available only in the referral section in browse state. BbZadanka is enabled
    // only while the referral is edited.
    EXPECT_TRUE(tisk->isEnabled());
    // The active group is tinted, and a group that is left goes back to the application's button
    // colour.
    EXPECT_EQ(child<QWidget>(k, "GBZadanka")->palette().color(QPalette::Window), QColor(200, 219, 251));
    ASSERT_TRUE(k.data().zadanky().edit());
    EXPECT_FALSE(tisk->isEnabled());
    EXPECT_TRUE(child<QPushButton>(k, "BbZadanka")->isEnabled());
    k.data().zadanky().cancel();
    EXPECT_TRUE(tisk->isEnabled());
    EXPECT_FALSE(child<QPushButton>(k, "BbZadanka")->isEnabled());

    k.enterSection(CardData::Section::Procedure);
    EXPECT_EQ(soubor->text(), QStringLiteral("(Výkony)"));
    EXPECT_FALSE(tisk->isEnabled());
    // Card users are always staff 03, a 'U' user, so this button stays disabled.
    EXPECT_FALSE(child<QPushButton>(k, "BbDoOpr")->isEnabled()); // a user, not an administrator
    // The fixed 39 years, unlike the ageToday value in the patient section, does not change with
    // the current date.
    EXPECT_EQ(child<QLabel>(k, "LbVek")->text(), QStringLiteral("Věk 39 let"));
    EXPECT_EQ(child<QWidget>(k, "GBPacient")->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));

    k.data().locate(scalar("select IDPacienta from Pacienti where RC='5401010010'"), 0, 0);
    k.enterSection(CardData::Section::Patient);
    // ADAMEC has no birth date, so the age is shown as unknown.
    EXPECT_EQ(child<QLabel>(k, "LbVek")->text(), QStringLiteral("Věk ???"));
}

TEST_F(KartaWindowTest, OpensPositionedAndSavesANewPatientIntoANewReferral)
{
    // Locate ids in CardOptions position the card on these records as soon as it opens.
    CardOptions at;
    at.locatePatientId = novak;
    at.locateReferralId = referral;
    at.locateProcedureId = procedure;
    TFoKarta& k = card(QStringLiteral("1"), at);
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("IDPacienta")).toInt(), novak);
    EXPECT_EQ(k.data().vykony().value(QStringLiteral("IDVykonu")).toInt(), procedure);
    EXPECT_EQ(child<QLabel>(k, "LbZkrZP")->text(), QStringLiteral("VZP ČR"));
    // The staff label shows the referral's KodPrac 03 as title, surname and first name.
    EXPECT_EQ(child<QLabel>(k, "LbZadPR")->text(), QStringLiteral("Bc. Dvořáková Eva"));

    ASSERT_TRUE(k.data().pacienti().insert());
    auto* save = child<QPushButton>(k, "BbPacient");
    EXPECT_TRUE(save->isEnabled());
    k.data().pacienti().setValue(QStringLiteral("Prijmeni"), QStringLiteral("ZEMAN"));
    k.data().pacienti().setValue(QStringLiteral("RC"), QStringLiteral("8561010007"));
    k.data().pacienti().setValue(QStringLiteral("KodZP"), QStringLiteral("999"));
    // Insurer 999 is rejected: the patient stays in insert and the status line shows kBadInsurer.
    save->click();
    EXPECT_EQ(k.data().pacienti().state(), Dataset::State::Insert);
    EXPECT_EQ(child<StatusLine>(k, "StatusBar")->message(), PatientRecord::kBadInsurer);
    k.data().pacienti().setValue(QStringLiteral("KodZP"), QStringLiteral("111"));
    save->click();
    EXPECT_EQ(k.data().pacienti().state(), Dataset::State::Browse);
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("ZEMAN"));
    // Saving a new patient at once starts a new referral for them and moves into the referral
    // section.
    EXPECT_EQ(k.data().zadanky().state(), Dataset::State::Insert);
    EXPECT_EQ(k.activeSection(), CardData::Section::Referral);
}

TEST_F(KartaWindowTest, CtrlHShowsTheHistoryOfTheSectionTheUserIsIn)
{
    // Changing Pocet from 1 to 3 gives the procedure a second history entry after its insert.
    ASSERT_TRUE(dm.spojeni().exec(QStringLiteral("update Vykony set Pocet=3 where IDVykonu=:id"),
                                  {{QStringLiteral(":id"), procedure}})
                    .ok());
    TFoKarta& k = card(QStringLiteral("2"));
    k.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&k));
    k.data().locate(novak, referral, procedure);
    // History windows are top-level widgets, found by object name; the cast gives both returns the
    // same type so the lambda's return type can be deduced.
    const auto historyShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TFoHistorie") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };

    auto* procedures = child<QWidget>(k, "GrVykony");
    procedures->setFocus();
    // Ctrl H on the procedures grid shows only that procedure's history.
    QTest::keyClick(procedures, Qt::Key_H, Qt::ControlModifier);
    QWidget* shown = historyShown();
    ASSERT_NE(shown, nullptr);
    auto* grid = shown->findChild<QTableWidget*>(QStringLiteral("GrHistorie"));
    ASSERT_NE(grid, nullptr);
    // The procedure as entered, then its count changed.
    ASSERT_EQ(grid->rowCount(), 2);
    // Column 4 holds the kind of change and column 5 the field with its old and new value.
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("změna"));
    EXPECT_EQ(grid->item(1, 5)->text(), QStringLiteral("Pocet: 1 → 3"));
    shown->close();

    // From the patient's fields: the patient with the referral and the procedure.
    auto* street = child<QWidget>(k, "EdUlice");
    street->setFocus();
    QTest::keyClick(street, Qt::Key_H, Qt::ControlModifier);
    shown = historyShown();
    ASSERT_NE(shown, nullptr);
    // 4 rows agrees with one each for the patient and the referral plus the procedure's two.
    EXPECT_EQ(shown->findChild<QTableWidget*>(QStringLiteral("GrHistorie"))->rowCount(), 4);
    shown->close();
}

} // namespace
