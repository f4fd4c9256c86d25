/*
 * Tests the rules the patient card enforces on procedures, referrals and batch moves, mostly by
 * setting dataset values directly and pressing the save buttons. It also counts how many
 * statements a save or a search keystroke sends. SetUp seeds staff 03, a doctor, a diagnosis, the
 * code 21121 of 30 minutes and 120 points, and the patients Novák and Adamec. Novák also gets one
 * referral holding procedure 001 with Davka 260101, PKDavky 7 and a count of 2. card() opens a
 * TFoKarta with the given rights and keeps it in cards until TearDown. Sent, declared further
 * down, collects the statements sent while it exists.
 */
#include "data/TDmVelmora.h"
#include "records/TFoKarta.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"
#include "widgets/StatusLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;
using velmora::test::TestDatabase;
using velmora::test::ScriptedPrompts;

namespace {

// One patient with a referral and a procedure of 21121 (30 minutes, 120 points), one without a referral.
class KartaRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        database.emplace();
        ASSERT_TRUE(dm.spojeni().open(database->params()));
        exec("insert into Pracov (Kod, Prijmeni, Jmeno, UzP) values ('03', 'Dvořáková', 'Eva', 'U')");
        exec("insert into Lekari (ICZ, Prijmeni, Jmeno, Odbornost, Platnost) values "
             "('12345678', 'Černý', 'Jan', '001', 0)");
        exec("insert into Diagnozy (KodDiag, Nazev) values ('M5450', 'Bolesti v kříži')");
        exec("insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz) "
             "values ('21121', '902', 30, 120, 0, 0, ' ', 0, 0, ' ', 'FT ')");
        exec("insert into Pacienti (Prijmeni, Jmeno, RC, DatNar, KodZP, TypPoj) values "
             "('ADAMEC', 'Karel', '5401010010', null, '111', '1'), "
             "('NOVÁK', 'Petr', '8501010001', :d, '111', '1')",
             {{":d", QDateTime(QDate(1985, 1, 1), QTime(0, 0))}});
        novak = scalar("select IDPacienta from Pacienti where RC='8501010001'");
        adamec = scalar("select IDPacienta from Pacienti where RC='5401010010'");
        exec("insert into Zadanky (PKPacienta, DatumZad, KodZP, LekarICZ, GarantICZ, KodPrac, DiagZakl, UzavTisk) "
             "values (:p, :d, '111', '12345678', '12345678', '03', 'M5450', 0)",
             {{":p", novak}, {":d", QDateTime(QDate(2024, 5, 2), QTime(0, 0))}});
        referral = scalar("select max(IDZadanky) from Zadanky");
        // This procedure is billed (PKDavky 7, PorD 1, Davka 260101, Doklad 0001234); its count of
        // 2 is what a new procedure copies.
        exec("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
             "PKDavky, PorD, Davka, Doklad) values (:p, :z, '111', '001', :d, '21121', 2, 30, 120, '03', 7, 1, "
             "'260101', '0001234')",
             {{":p", novak}, {":z", referral}, {":d", QDateTime(QDate(2024, 5, 3), QTime(0, 0))}});
        // Only one procedure exists, so the highest id is it.
        procedure = scalar("select max(IDVykonu) from Vykony");
    }
    // Clearing destroys the cards before the connection and database members they use.
    void TearDown() override { cards.clear(); }

    void exec(const char* sql, const SqlParams& params = {})
    {
        auto r = dm.spojeni().exec(QString::fromUtf8(sql), params);
        // A failing ASSERT returns only from this helper; the test goes on with the failure
        // recorded.
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
    }
    int scalar(const char* sql, const SqlParams& params = {})
    {
        return dm.spojeni().scalar(QString::fromUtf8(sql), params)->toInt();
    }
    QString textOf(const char* sql, const SqlParams& params = {})
    {
        // Trimmed, so values compare without surrounding spaces.
        return dm.spojeni().scalar(QString::fromUtf8(sql), params)->toString().trimmed();
    }

    TFoKarta& card(const QString& rights = QStringLiteral("U"))
    {
        CardOptions options;
        options.staffCode = QStringLiteral("03");
        options.rights = rights;
        options.programDir = database->programDir();
        // Each card lives on the heap, so the reference returned stays valid when the vector
        // grows.
        cards.push_back(std::make_unique<TFoKarta>(dm.spojeni(), options));
        TFoKarta& k = *cards.back();
        // Keeps close() from deleting a card the vector owns; closed cards remain until TearDown.
        k.setAttribute(Qt::WA_DeleteOnClose, false);
        k.show();
        k.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&k));
        return k;
    }
    template <typename T> T* child(TFoKarta& k, const char* name)
    {
        T* w = k.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A click on a row of one of the card's grids, as the user chooses another record.
    static void clickRow(TFoKarta& k, const char* grid, int row)
    {
        // Looked up as QTableView, so any of the card's grids is found by name.
        auto* g = k.findChild<QTableView*>(QString::fromLatin1(grid));
        ASSERT_NE(g, nullptr) << grid;
        const QRect cell = g->visualRect(g->model()->index(row, 0));
        // An invalid rectangle means the row is not shown; the helper stops instead of clicking at
        // the origin.
        ASSERT_TRUE(cell.isValid()) << grid << " row " << row;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    static void clickNavigator(TFoKarta& k, DbNavigator::Button button)
    {
        auto* nav = k.findChild<DbNavigator*>(QStringLiteral("NavKarta"));
        ASSERT_NE(nav, nullptr);
        ASSERT_TRUE(nav->button(button)->isEnabled());
        QTest::mouseClick(nav->button(button), Qt::LeftButton);
    }
    // Types `text` over the whole content of a field, then Enter moves on as Tab does.
    static void typeInto(TFoKarta& k, const char* control, const QString& text)
    {
        auto* edit = k.findChild<QLineEdit*>(QString::fromLatin1(control));
        ASSERT_NE(edit, nullptr) << control;
        QTest::mouseClick(edit, Qt::LeftButton);
        // selectAll followed by Backspace empties the field before the new text is typed.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        // Return, not Tab, leaves the field here.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The row was refused: still being inserted, the message on the status line, the focus on its field.
    void expectRefused(TFoKarta& k, Dataset& d, const QString& message, const char* focus)
    {
        EXPECT_EQ(d.state(), Dataset::State::Insert);
        auto* status = child<StatusLine>(k, "StatusBar");
        EXPECT_EQ(status->message(), message);
        EXPECT_TRUE(status->hasError());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(focus));
    }
    static void newProcedure(TFoKarta& k)
    {
        // Ctrl with keypad Plus, delivered straight to the procedure grid; sendEvent handles it at
        // once, whatever has the focus.
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QApplication::sendEvent(k.findChild<QWidget*>(QStringLiteral("GrVykony")), &plus);
    }

    ScriptedPrompts prompts;
    std::optional<TestDatabase> database;
    TDmVelmora dm;
    std::vector<std::unique_ptr<TFoKarta>> cards;
    int novak = 0, adamec = 0, referral = 0, procedure = 0;
};

TEST_F(KartaRulesTest, NewProcedureIsPrefilledAndSavedWithTheMinutesAndPointsOfTheCode)
{
    TFoKarta& k = card();
    // Stands on the seeded procedure, so the new one can copy from it.
    k.data().locate(novak, referral, procedure);
    newProcedure(k);
    Dataset& v = k.data().vykony();
    ASSERT_EQ(v.state(), Dataset::State::Insert);
    // Poradi 002 follows the seeded 001; the code and the count of 2 come from the current
    // procedure, the staff code from the card and the date is today.
    EXPECT_EQ(v.value(QStringLiteral("Poradi")).toString().trimmed(), QStringLiteral("002"));
    EXPECT_EQ(v.value(QStringLiteral("Vykon")).toString().trimmed(), QStringLiteral("21121"));
    EXPECT_EQ(v.value(QStringLiteral("Pocet")).toInt(), 2);
    EXPECT_EQ(v.value(QStringLiteral("RHPrac")).toString().trimmed(), QStringLiteral("03"));
    EXPECT_EQ(v.value(QStringLiteral("Datum")).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("EdVykDatum"));

    v.setValue(QStringLiteral("Pocet"), 3);
    // JMinuty is set to 0 to check that the save still writes the code's minutes.
    v.setValue(QStringLiteral("JMinuty"), 0);
    child<QPushButton>(k, "BbVykon")->click();

    EXPECT_EQ(v.state(), Dataset::State::Browse);
    const int saved = scalar("select max(IDVykonu) from Vykony");
    // A new row, not the seeded one.
    ASSERT_NE(saved, procedure);
    EXPECT_EQ(v.value(QStringLiteral("IDVykonu")).toInt(), saved) << "the card stands on the new procedure";
    // Packs both into one number: 30 minutes and 120 points give 30 * 1000 + 120 = 30120.
    EXPECT_EQ(scalar("select JMinuty * 1000 + JBody from Vykony where IDVykonu=:id", {{":id", saved}}), 30120);
    // The count set on the dataset is kept, unlike the minutes.
    EXPECT_EQ(scalar("select Pocet from Vykony where IDVykonu=:id", {{":id", saved}}), 3);
    EXPECT_FALSE(child<StatusLine>(k, "StatusBar")->hasError());
}

TEST_F(KartaRulesTest, RefusedProcedureStaysInEditWithTheMessageAndTheFocusOnItsField)
{
    const struct
    {
        const char* field;
        QVariant value;
        QString message;
        const char* focus;
    } cases[] = {
        {"Datum", QDateTime(QDate::currentDate().addDays(32), QTime(0, 0)),
         QStringLiteral(" Datum provedení výkonu je více než měsíc dopředu."), "EdVykDatum"},
        {"Pocet", 0, QStringLiteral(" Počet výkonů musí být větší než nula."), "EdVykPocet"},
        {"Vykon", QStringLiteral("21999"), QStringLiteral(" Výkon není zařazen do užívání."), "EdVykVykon"},
    };
    TFoKarta& k = card();
    k.data().locate(novak, referral, procedure);
    Dataset& v = k.data().vykony();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case starts with a fresh insert, since the previous one is cancelled.
        newProcedure(k);
        ASSERT_EQ(v.state(), Dataset::State::Insert);
        v.setValue(QString::fromLatin1(c.field), c.value);
        child<QPushButton>(k, "BbVykon")->click();

        EXPECT_EQ(v.state(), Dataset::State::Insert);
        EXPECT_EQ(child<StatusLine>(k, "StatusBar")->message(), c.message);
        EXPECT_TRUE(child<StatusLine>(k, "StatusBar")->hasError());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
        // Nothing reached the table: only the seeded procedure is there.
        EXPECT_EQ(scalar("select count(*) from Vykony"), 1);
        // Drops the refused row so the next case can insert again.
        v.cancel();
    }
}

TEST_F(KartaRulesTest, AClickOnAnotherReferralSavesTheNewOneOnlyThroughItsChecks)
{
    TFoKarta& k = card();
    k.data().locate(novak, referral, procedure);
    // Clicking the referral grid first makes the navigator's Insert add a referral, as asserted
    // below.
    clickRow(k, "GrZadanky", 0);
    clickNavigator(k, DbNavigator::Insert);
    Dataset& z = k.data().zadanky();
    ASSERT_EQ(z.state(), Dataset::State::Insert);

    // The referral the patient already has, clicked while the new one is empty.
    clickRow(k, "GrZadanky", 0);
    expectRefused(k, z, QStringLiteral(" Není vyplněn datum žádanky."), "EdDatumZad");
    EXPECT_EQ(scalar("select count(*) from Zadanky"), 1);

    // Filled in, the same click saves it with the checks passed and moves on.
    z.setValue(QStringLiteral("DatumZad"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    z.setValue(QStringLiteral("LekarICZ"), QStringLiteral("12345678"));
    z.setValue(QStringLiteral("DiagZakl"), QStringLiteral("M5450"));
    clickRow(k, "GrZadanky", 0);
    EXPECT_EQ(z.state(), Dataset::State::Browse);
    EXPECT_EQ(scalar("select count(*) from Zadanky"), 2);
}

TEST_F(KartaRulesTest, EveryWayOffANewProcedureRunsTheChecksOfItsSave)
{
    // Code 21022: 20 minutes, 80 points, Max1 1 with Poc1 1.
    exec("insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz) "
         "values ('21022', '902', 20, 80, 1, 1, 'D', 0, 0, ' ', 'FT ')");
    // Dated today, outside any batch and numbered Poradi 002.
    exec("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
         "PKDavky, PorD, Davka, Doklad) values (:p, :z, '111', '002', :d, '21022', 1, 20, 80, '03', 0, 0, "
         "'000000', '0000000')",
         {{":p", novak}, {":z", referral}, {":d", QDateTime(QDate::currentDate(), QTime(0, 0))}});
    TFoKarta& k = card();
    // With no procedure given, the card stands on the 21022 row, as the next line asserts.
    k.data().locate(novak, referral, 0);
    Dataset& v = k.data().vykony();
    ASSERT_EQ(v.value(QStringLiteral("Vykon")).toString().trimmed(), QStringLiteral("21022"));
    clickRow(k, "GrVykony", 0);

    // A second 21022 today, taken over from the procedure before it: its limit is once a day.
    clickNavigator(k, DbNavigator::Insert);
    ASSERT_EQ(v.state(), Dataset::State::Insert);
    const QString kOncePerDay = QStringLiteral(" Příliš mnoho aplikací výkonu v 1. období");
    // Clicking the other row tries the save, which the once-a-day limit refuses.
    clickRow(k, "GrVykony", 1);
    expectRefused(k, v, kOncePerDay, "EdVykPocet");
    // Post runs the same checks with the same refusal.
    clickNavigator(k, DbNavigator::Post);
    expectRefused(k, v, kOncePerDay, "EdVykPocet");
    EXPECT_EQ(scalar("select count(*) from Vykony"), 2);

    // Another code, dated 90 days ahead by the keyboard.
    typeInto(k, "EdVykVykon", QStringLiteral("21121"));
    typeInto(k, "EdVykDatum", QDate::currentDate().addDays(90).toString(QStringLiteral("dd.MM.yyyy")));
    // Ninety days ahead is refused on the date when the row click tries the save.
    clickRow(k, "GrVykony", 0);
    const QString kTooFar = QStringLiteral(" Datum provedení výkonu je více než měsíc dopředu.");
    expectRefused(k, v, kTooFar, "EdVykDatum");
    // Choosing another patient leaves the procedure the same way.
    clickRow(k, "GrPacienti", 0);
    expectRefused(k, v, kTooFar, "EdVykDatum");
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("IDPacienta")).toInt(), novak);
    EXPECT_EQ(scalar("select count(*) from Vykony"), 2);

    // Dated today, the click saves it with the minutes and points of its code.
    typeInto(k, "EdVykDatum", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    clickRow(k, "GrVykony", 0);
    EXPECT_EQ(v.state(), Dataset::State::Browse);
    EXPECT_EQ(scalar("select count(*) from Vykony"), 3);
    // Exactly one 21121 row has 30 minutes, 120 points and Poradi 003, the next after 002.
    EXPECT_EQ(scalar("select count(*) from Vykony where Vykon='21121' and JMinuty=30 and JBody=120 and Poradi='003'"),
              1);
}

TEST_F(KartaRulesTest, NewProcedureWithoutAReferralIsRefused)
{
    TFoKarta& k = card();
    // Adamec has no referral; 0 is passed for both the referral and the procedure.
    k.data().locate(adamec, 0, 0);
    newProcedure(k);
    // The refusal is a message, recorded by ScriptedPrompts.
    EXPECT_TRUE(prompts.messages.contains(QStringLiteral("Pacient nemá žádnou žádanku.\nVýkon lze zapsat jen na žádanku.")))
        << prompts.messages.join(QLatin1Char('|')).toStdString();
    // No procedure row was opened for editing.
    EXPECT_FALSE(k.data().vykony().isEditing());
    EXPECT_EQ(scalar("select count(*) from Vykony"), 1);
}

TEST_F(KartaRulesTest, AProcedureBilledAfterTheCardReadItIsNotDeleted)
{
    // Outside any batch when the card reads it.
    exec("update Vykony set Davka='000000', PKDavky=0");
    TFoKarta& k = card();
    k.data().locate(novak, referral, procedure);
    clickRow(k, "GrVykony", 0);
    // Another workstation bills it meanwhile: the stored state decides, not what the card shows.
    exec("update Vykony set Davka='260101', PKDavky=7");
    // Any question the delete asks is answered Yes, so only the stored batch can stop it.
    prompts.answer = true;
    clickNavigator(k, DbNavigator::Delete);
    EXPECT_TRUE(prompts.messages.contains(QStringLiteral(
        "Položka již byla zahrnuta do dávky.\nSmazat lze až po převodu do opravné nebo běžné dávky.")));
    EXPECT_EQ(scalar("select count(*) from Vykony"), 1);

    // Out of the batch again, the same delete goes through.
    exec("update Vykony set Davka='000000', PKDavky=0");
    clickNavigator(k, DbNavigator::Delete);
    EXPECT_EQ(scalar("select count(*) from Vykony"), 0);
}

TEST_F(KartaRulesTest, MoveButtonsFollowTheRightAndOMovesIntoTheCorrectiveBatch)
{
    // With rights U, both move buttons are off.
    TFoKarta& user = card(QStringLiteral("U"));
    user.data().locate(novak, referral, procedure);
    EXPECT_FALSE(child<QPushButton>(user, "BbDoOpr")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(user, "BbDoBez")->isEnabled());
    // The closed card stays in cards, so its reference remains valid though unused.
    user.close();

    // With rights A, both moves are enabled on the billed procedure.
    TFoKarta& k = card(QStringLiteral("A"));
    k.data().locate(novak, referral, procedure);
    auto* o = child<QPushButton>(k, "BbDoOpr");
    ASSERT_TRUE(o->isEnabled());
    EXPECT_TRUE(child<QPushButton>(k, "BbDoBez")->isEnabled());

    // A billed procedure opens with only its texts editable.
    Dataset& v = k.data().vykony();
    // edit() succeeds but shows one message, and of the three edits checked only the note stays
    // editable.
    ASSERT_TRUE(v.edit());
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(child<QLineEdit>(k, "EdVykDatum")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(k, "EdVykPocet")->isReadOnly());
    EXPECT_FALSE(child<QLineEdit>(k, "EdVykPoznamka")->isReadOnly());
    v.cancel();

    // Answered No: nothing happens.
    o->click();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(scalar("select count(*) from VykOpr"), 0);

    prompts.answer = true;
    o->click();
    const SqlParams id{{":id", procedure}};
    EXPECT_EQ(scalar("select count(*) from VykOpr where IDVykonu=:id", id), 1);
    // Kdo is the move letter O followed by the staff code 03; VykOpr keeps the old batch 260101.
    EXPECT_EQ(textOf("select Kdo from VykOpr where IDVykonu=:id", id), QStringLiteral("O03"));
    EXPECT_EQ(textOf("select Davka from VykOpr where IDVykonu=:id", id), QStringLiteral("260101"));
    // The procedure itself leaves its batch: Davka and Doklad become zeros and PKDavky 0, while
    // PorD stays 1.
    EXPECT_EQ(textOf("select Davka from Vykony where IDVykonu=:id", id), QStringLiteral("000000"));
    EXPECT_EQ(textOf("select Doklad from Vykony where IDVykonu=:id", id), QStringLiteral("0000000"));
    EXPECT_EQ(scalar("select PKDavky from Vykony where IDVykonu=:id", id), 0);
    EXPECT_EQ(scalar("select PorD from Vykony where IDVykonu=:id", id), 1);
    EXPECT_TRUE(prompts.messages.contains(QStringLiteral("Výkon bude zařazen do příští opravné dávky.")));
    // The card shows the procedure as it is now stored, out of its batch.
    EXPECT_EQ(v.value(QStringLiteral("IDVykonu")).toInt(), procedure);
    EXPECT_EQ(v.value(QStringLiteral("Davka")).toString().trimmed(), QStringLiteral("000000"));
    // Once the procedure is out of its batch the corrective move turns off, while the regular one
    // stays on.
    EXPECT_FALSE(o->isEnabled());
    EXPECT_TRUE(child<QPushButton>(k, "BbDoBez")->isEnabled());
}

} // namespace

namespace {

TEST_F(KartaRulesTest, FirstReferralAsksForANewPatientAndSavesIntoANewProcedure)
{
    TFoKarta& k = card();
    k.data().locate(adamec, 0, 0);
    // Answers the new-patient question Yes.
    prompts.answer = true;
    Dataset& z = k.data().zadanky();
    // Calling insert() on the dataset asks the same question that the navigator's Insert asks.
    ASSERT_TRUE(z.insert());
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Je to nový pacient ?")});
    // The insurer comes from the patient (111) and the staff code from the card options.
    EXPECT_EQ(z.value(QStringLiteral("KodZP")).toString().trimmed(), QStringLiteral("111"));
    EXPECT_EQ(z.value(QStringLiteral("KodPrac")).toString().trimmed(), QStringLiteral("03"));

    z.setValue(QStringLiteral("DatumZad"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    z.setValue(QStringLiteral("DiagZakl"), QStringLiteral("M5450"));
    // Without a known doctor the save is refused on his field.
    child<QPushButton>(k, "BbZadanka")->click();
    EXPECT_EQ(z.state(), Dataset::State::Insert);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("EdLekar"));
    EXPECT_TRUE(child<StatusLine>(k, "StatusBar")->hasError());

    z.setValue(QStringLiteral("LekarICZ"), QStringLiteral("12345678"));
    child<QPushButton>(k, "BbZadanka")->click();
    const SqlParams p{{":p", adamec}};
    // The saved referral is flagged Novy after the Yes answer.
    EXPECT_EQ(scalar("select count(*) from Zadanky where PKPacienta=:p and Novy=:y", {{":p", adamec}, {":y", true}}),
              1);
    // The card stands on the referral just saved.
    EXPECT_EQ(z.value(QStringLiteral("IDZadanky")).toInt(), scalar("select max(IDZadanky) from Zadanky where PKPacienta=:p", p));
    // A saved new referral goes on with its first procedure.
    EXPECT_EQ(k.data().vykony().state(), Dataset::State::Insert);
    EXPECT_EQ(k.data().vykony().value(QStringLiteral("Poradi")).toString().trimmed(), QStringLiteral("001"));
}

TEST_F(KartaRulesTest, ChangedInsurerIsAskedAndKeptWhenTheProceduresWereBilled)
{
    // Adds insurer 299 only if the database does not have it yet.
    exec("insert into ZdrPoj (KodZP, Zkratka, Nazev, HodBodu) select '299', 'TEST', 'Testovací', 1 "
         "where not exists (select 1 from ZdrPoj where KodZP='299')");
    TFoKarta& k = card();
    k.data().locate(novak, referral, 0);
    Dataset& z = k.data().zadanky();
    ASSERT_TRUE(z.edit());
    z.setValue(QStringLiteral("KodZP"), QStringLiteral("299"));
    // Answers the insurer-change question Yes.
    prompts.answer = true;
    child<QPushButton>(k, "BbZadanka")->click();
    // The procedure is in a batch: the old insurer stays on the referral and its procedures.
    EXPECT_EQ(textOf("select KodZP from Zadanky where IDZadanky=:z", {{":z", referral}}), QStringLiteral("111"));
    EXPECT_EQ(textOf("select KodZP from Vykony where IDVykonu=:v", {{":v", procedure}}), QStringLiteral("111"));
    // The card explained in a message why the insurer stayed.
    EXPECT_FALSE(prompts.messages.isEmpty());

    // All procedures leave their batches, so the change can now go through.
    exec("update Vykony set PorD=0, PKDavky=0, Davka='000000', Doklad='0000000'");
    // The refused save may or may not leave the referral in edit; edit() runs only when it does
    // not.
    if (!z.isEditing()) {
        ASSERT_TRUE(z.edit());
    }
    z.setValue(QStringLiteral("KodZP"), QStringLiteral("299"));
    // Cleared, so the check below shows that this save asks again.
    prompts.questions.clear();
    child<QPushButton>(k, "BbZadanka")->click();
    EXPECT_FALSE(prompts.questions.isEmpty());
    EXPECT_EQ(textOf("select KodZP from Zadanky where IDZadanky=:z", {{":z", referral}}), QStringLiteral("299"));
    // The procedure takes the referral's new insurer.
    EXPECT_EQ(textOf("select KodZP from Vykony where IDVykonu=:v", {{":v", procedure}}), QStringLiteral("299"));
    EXPECT_FALSE(z.isEditing());
}

TEST_F(KartaRulesTest, YearlyAmountShowsOnlyForAnInsurerWithALimit)
{
    // A yearly limit on insurer 111, with KcMaxRok null.
    exec("update ZdrPoj set KcMaxRc=1000, KcMaxRok=null where KodZP='111'");
    TFoKarta& k = card();
    k.data().locate(novak, referral, 0);
    auto* kcMax = child<QLineEdit>(k, "EdKcMax");
    EXPECT_TRUE(kcMax->isVisible());
    // The amount's text names the current year.
    EXPECT_TRUE(kcMax->text().contains(QStringLiteral("pro %1").arg(QDate::currentDate().year())))
        << kcMax->text().toStdString();

    // The limit changed on another workstation counts once the card is refreshed.
    exec("update ZdrPoj set KcMaxRc=0 where KodZP='111'");
    // Refresh rereads the insurer, so the cleared limit hides the field.
    clickNavigator(k, DbNavigator::Refresh);
    EXPECT_FALSE(kcMax->isVisible());
    exec("update ZdrPoj set KcMaxRc=1000 where KodZP='111'");
    clickNavigator(k, DbNavigator::Refresh);
    // Adamec's insurer is 111 too, so once the limit is back the field shows for him, although he
    // has no referral.
    k.data().locate(adamec, 0, 0);
    EXPECT_TRUE(kcMax->isVisible());
}

} // namespace

namespace {

// What the card sends while the user waits, without the first preparations of statements on the
// connection (once per connection).
struct Sent
{
    // The constructor installs the observer, and the destructor removes it by passing an empty
    // function.
    explicit Sent(Database& db) : m_db(db)
    {
        // The lambda captures this, so a Sent must stay where it was built while its observer is
        // installed.
        db.setRoundTripObserver([this](const QString& sql, const SqlParams&) {
            // Preparations and deallocations are skipped, so a first run and a later one count the
            // same work.
            if (!sql.startsWith(QLatin1String("prepare: ")) && !sql.startsWith(QLatin1String("deallocate: ")))
                statements << sql;
        });
    }
    ~Sent() { m_db.setRoundTripObserver({}); }
    QString text() const { return statements.join(QLatin1Char('\n')); }
    Database& m_db;
    QStringList statements;
};

} // namespace

TEST_F(KartaRulesTest, ANewProcedureSavedByAClickOnAnotherRowTakesItsPlaceAndTheClickedRowIsCurrent)
{
    TFoKarta& k = card();
    k.data().locate(novak, referral, procedure);
    Dataset& v = k.data().vykony();
    newProcedure(k);
    ASSERT_EQ(v.state(), Dataset::State::Insert);
    // The click first saves the new procedure; the saved row then takes row 0 and the clicked one
    // moves to row 1.
    clickRow(k, "GrVykony", 0); // the procedure of 2024; the new one is of today
    ASSERT_EQ(v.state(), Dataset::State::Browse);
    ASSERT_EQ(v.recordCount(), 2);
    // Newest first, as a fresh read of the list shows them.
    EXPECT_EQ(v.record(0).trimmed(QStringLiteral("Poradi")), QStringLiteral("002"));
    EXPECT_EQ(v.record(1).trimmed(QStringLiteral("Poradi")), QStringLiteral("001"));
    EXPECT_EQ(v.value(QStringLiteral("IDVykonu")).toInt(), procedure) << "the row clicked is current";
    auto* grid = child<QTableView>(k, "GrVykony");
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows(), QModelIndexList{grid->model()->index(1, 0)})
        << "the highlight is on the row shown, not where the click landed";
}

TEST_F(KartaRulesTest, SavingAProcedureAndASearchKeystrokeTakeFewRoundTrips)
{
    // Every check reads something: a frequency limit of the code, a yearly limit of the insurer.
    exec("update VykUziv set Max1=5, Poc1=1, Obd1='T' where Vykon='21121'");
    exec("update ZdrPoj set KcMaxRc=100000, KcMaxRok=null where KodZP='111'");
    TFoKarta& k = card();
    k.data().locate(novak, referral, procedure);
    Dataset& v = k.data().vykony();
    auto* kcMax = child<QLineEdit>(k, "EdKcMax");
    // The first save prepares its statements on the connection; the next one only runs them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        newProcedure(k);
        ASSERT_EQ(v.state(), Dataset::State::Insert);
        // Read before the save, to show that the amount is counted again afterwards.
        const QString before = kcMax->text();
        // Created after the insert, so only the save's statements are counted.
        Sent sent(dm.spojeni());
        QTest::mouseClick(child<QPushButton>(k, "BbVykon"), Qt::LeftButton);
        ASSERT_EQ(v.state(), Dataset::State::Browse);
        // The write with every check (begin, facts, sums, insert, commit, read back) and the yearly
        // amount; the list is not read again.
        EXPECT_LE(sent.statements.size(), 8) << sent.text().toStdString();
        EXPECT_NE(kcMax->text(), before) << "the yearly amount counts the new procedure";
    }
    // The card stands on the last one, placed in the list's order (newest first).
    EXPECT_EQ(v.value(QStringLiteral("IDVykonu")).toInt(), scalar("select max(IDVykonu) from Vykony"));
    // The newest procedure is on row 0.
    EXPECT_EQ(v.recNo(), 0);
    QStringList order;
    for (int i = 0; i < v.recordCount(); ++i)
        order << v.record(i).trimmed(QStringLiteral("Poradi"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("003"), QStringLiteral("002"), QStringLiteral("001")}));

    // A keystroke finds the patient and opens each of his lists in one statement; with the yearly
    // amount that is four (the names beside codes are read once per code).
    auto* search = child<QLineEdit>(k, "EdHledat");
    for (const char* typed : {"a", "n"}) {
        SCOPED_TRACE(typed);
        // Cleared before Sent exists, so only the keystroke's statements are counted.
        search->clear();
        Sent sent(dm.spojeni());
        QTest::keyClicks(search, QString::fromLatin1(typed));
        EXPECT_LE(sent.statements.size(), 4) << sent.text().toStdString();
    }
    // "n" is typed last, so the search ends on Novák and his three procedures.
    EXPECT_EQ(k.data().pacienti().value(QStringLiteral("IDPacienta")).toInt(), novak);
    EXPECT_EQ(v.recordCount(), 3);
}

TEST_F(KartaRulesTest, TheFirstKeystrokeAfterOpeningTakesNoMoreRoundTripsThanTheNext)
{
    // A third patient whose referral names another doctor and diagnosis, with the same staff member,
    // insurer and procedure code as Novák's.
    exec("insert into Lekari (ICZ, Prijmeni, Jmeno, Odbornost, Platnost) values ('87654321', 'Malý', 'Jiří', '001', 0)");
    exec("insert into Diagnozy (KodDiag, Nazev) values ('M5430', 'Ischias')");
    exec("insert into Pacienti (Prijmeni, Jmeno, RC, DatNar, KodZP, TypPoj) values "
         "('BENEŠ', 'Ivan', '6001010003', null, '111', '1')");
    const int benes = scalar("select IDPacienta from Pacienti where RC='6001010003'");
    exec("insert into Zadanky (PKPacienta, DatumZad, KodZP, LekarICZ, GarantICZ, KodPrac, DiagZakl, UzavTisk) "
         "values (:p, :d, '111', '87654321', '87654321', '03', 'M5430', 0)",
         {{":p", benes}, {":d", QDateTime(QDate(2024, 6, 2), QTime(0, 0))}});
    // Beneš's procedure has empty Davka and Doklad rather than zeros.
    exec("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
         "PKDavky, PorD, Davka, Doklad) values (:p, :z, '111', '001', :d, '21121', 1, 30, 120, '03', 0, 0, '', '')",
         {{":p", benes}, {":z", scalar("select max(IDZadanky) from Zadanky")},
          {":d", QDateTime(QDate(2024, 6, 3), QTime(0, 0))}});

    // The card opens on Adamec, who has no referral. Each keystroke goes to a patient whose doctor and
    // diagnosis the card has not shown yet: the first one should ask nothing more than the next.
    TFoKarta& k = card();
    auto* search = child<QLineEdit>(k, "EdHledat");
    QList<qsizetype> counts;
    QString first;
    // Novák first, then Beneš; each has one procedure and a doctor and diagnosis the card has not
    // shown yet.
    for (const auto& [typed, patient] : {std::pair{"n", novak}, std::pair{"b", benes}}) {
        SCOPED_TRACE(typed);
        search->clear();
        Sent sent(dm.spojeni());
        QTest::keyClicks(search, QString::fromLatin1(typed));
        ASSERT_EQ(k.data().pacienti().value(QStringLiteral("IDPacienta")).toInt(), patient);
        ASSERT_EQ(k.data().vykony().recordCount(), 1);
        counts << sent.statements.size();
        // The first round's statements are kept, to be shown beside the second's if the comparison
        // fails.
        if (counts.size() == 1)
            first = sent.text();
        else
            EXPECT_LE(counts[0], counts[1]) << "first:\n" << first.toStdString() << "\nnext:\n" << sent.text().toStdString();
    }
    // The names beside the codes are those of the patient shown.
    EXPECT_EQ(k.data().zadanky().displayText(0, k.data().zadanky().field(QStringLiteral("VDiagZ"))), QStringLiteral("Ischias"));
    // The staff name is built as surname then first name for code 03.
    EXPECT_EQ(k.data().staffName(QStringLiteral("03")), QStringLiteral("Dvořáková Eva"));
}
