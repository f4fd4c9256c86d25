/*
 * Exercises the patient card TFoKarta as a user does, through clicks on its fields and grids, its
 * navigator buttons and typed keys. SetUp seeds a test database with staff member 03, the code
 * 21121 of 30 minutes and 120 points, the patients Adamec and Novák, and one referral of Novák's
 * holding one procedure outside any batch. card() must run before child() and the helpers built on
 * it, because they look up controls inside the karta it creates. The ScriptedPrompts member
 * answers the card's questions and records them. The last two tests also reach the standard
 * message box around it.
 */
#include "data/TDmVelmora.h"
#include "records/ReferralGridDelegate.h"
#include "records/TFoKarta.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"
#include "widgets/StatusLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;
using velmora::test::ScriptedPrompts;
using velmora::test::TestDatabase;

namespace {

// Typing into the card as a receptionist does: clicks into fields, the navigator's buttons, keys.
class KartaEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // The database is created here, after the engine check, rather than when the fixture is
        // constructed.
        database.emplace();
        ASSERT_TRUE(dm.spojeni().open(database->params()));
        exec("insert into Pracov (Kod, Prijmeni, Jmeno, UzP) values ('03', 'Dvořáková', 'Eva', 'U')");
        exec("insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz) "
             "values ('21121', '902', 30, 120, 0, 0, ' ', 0, 0, ' ', 'FT ')");
        // Adamec gets no birth date and no referral; Novák, born 1 January 1985, gets the referral
        // below.
        exec("insert into Pacienti (Prijmeni, Jmeno, RC, DatNar, KodZP, TypPoj) values "
             "('ADAMEC', 'Karel', '5401010010', null, '111', '1'), "
             "('NOVÁK', 'Petr', '8501010001', :d, '111', '1')",
             {{":d", QDateTime(QDate(1985, 1, 1), QTime(0, 0))}});
        // The ids are assigned by the database, so they are read back by the RC values just
        // inserted.
        novak = scalar("select IDPacienta from Pacienti where RC='8501010001'");
        adamec = scalar("select IDPacienta from Pacienti where RC='5401010010'");
        exec("insert into Zadanky (PKPacienta, DatumZad, KodZP, KodPrac, UzavTisk) values (:p, :d, '111', '03', 0)",
             {{":p", novak}, {":d", QDateTime(QDate(2024, 5, 2), QTime(0, 0))}});
        // Novák's is the only referral so far, so the highest id is his.
        referral = scalar("select max(IDZadanky) from Zadanky");
        // Poradi 001, with PKDavky 0 and Davka '000000', leaves this procedure outside any batch.
        exec("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
             "PKDavky, Davka) values (:p, :z, '111', '001', :d, '21121', 1, 30, 120, '03', 0, '000000')",
             {{":p", novak}, {":z", referral}, {":d", QDateTime(QDate(2024, 5, 3), QTime(0, 0))}});
    }
    // The card is destroyed first, before the connection and the database it uses go with the
    // fixture.
    void TearDown() override { karta.reset(); }

    void exec(const char* sql, const SqlParams& params = {})
    {
        // ASSERT_TRUE ends only this helper, so a failed statement is reported with the database's
        // message and the caller carries on.
        auto r = dm.spojeni().exec(QString::fromUtf8(sql), params);
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
    }
    // The text is taken as Latin-1, so queries passed here must be plain ASCII, unlike those given
    // to exec.
    int scalar(const char* sql) { return dm.spojeni().scalar(QString::fromLatin1(sql))->toInt(); }

    TFoKarta& card()
    {
        CardOptions options;
        options.staffCode = QStringLiteral("03");
        options.programDir = database->programDir();
        // Each call replaces the previous card, which is destroyed at that point.
        karta = std::make_unique<TFoKarta>(dm.spojeni(), options);
        // Without this a close would delete the window that karta owns.
        karta->setAttribute(Qt::WA_DeleteOnClose, false);
        karta->show();
        karta->activateWindow();
        // Keys and focus checks need the window active; a failed wait is reported, but the card is
        // still returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(karta.get()));
        return *karta;
    }
    template <typename T> T* child(const char* name)
    {
        // Searches all descendants of the current card, so card() must have run; a missing name is
        // reported by that name, and null is returned.
        T* w = karta->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString focused() const
    {
        // Empty when no widget has the focus, so a comparison then fails instead of dereferencing
        // null.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // A click on the first row of a section's grid, then one on a navigator button.
    void clickRow(const char* grid, int row = 0)
    {
        auto* g = child<DbGrid>(grid);
        // Clicks the centre of column 0 of the given row, in the viewport coordinates that
        // visualRect uses.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 0)).center());
    }
    void clickNavigator(DbNavigator::Button button)
    {
        QAbstractButton* b = child<DbNavigator>("NavKarta")->button(button);
        // A disabled button fails here with its enum value instead of taking a click that does
        // nothing.
        ASSERT_TRUE(b->isEnabled()) << int(button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    StatusLine* status() { return child<StatusLine>("StatusBar"); }

    ScriptedPrompts prompts;
    std::optional<TestDatabase> database;
    TDmVelmora dm;
    std::unique_ptr<TFoKarta> karta;
    int novak = 0, adamec = 0, referral = 0;
};

} // namespace

TEST_F(KartaEntryTest, PlusStartsTheProcedureInItsDateAndACheckSendsTheFocusBackWithTheDateSelected)
{
    TFoKarta& k = card();
    // Stands on Novák's referral with no procedure chosen (0).
    k.data().locate(novak, referral, 0);
    // With the procedure grid clicked, Insert is expected to start a procedure, as the next
    // assertion checks.
    clickRow("GrVykony");
    clickNavigator(DbNavigator::Insert);
    ASSERT_EQ(k.data().vykony().state(), Dataset::State::Insert);
    ASSERT_EQ(focused(), QStringLiteral("EdVykDatum"));
    auto* datum = child<QLineEdit>("EdVykDatum");
    EXPECT_EQ(datum->selectedText(), datum->text()) << "today's date is typed over";

    // Ninety days ahead, in the dd.MM.yyyy form the field shows.
    const QString ahead = QDate::currentDate().addDays(90).toString(QStringLiteral("dd.MM.yyyy"));
    QTest::keyClicks(datum, ahead);
    EXPECT_EQ(datum->text(), ahead);
    // Tab is refused: the focus stays on the date with the wrong text selected, so the next
    // keystrokes replace it.
    QTest::keyClick(datum, Qt::Key_Tab);
    EXPECT_EQ(status()->message(), QStringLiteral(" Datum provedení výkonu je více než měsíc dopředu."));
    ASSERT_EQ(focused(), QStringLiteral("EdVykDatum"));
    EXPECT_EQ(datum->selectedText(), ahead);

    // The corrected date replaces the wrong one; leaving it clears the red line.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Typing over the selection replaces the whole date.
    QTest::keyClicks(datum, today);
    EXPECT_EQ(datum->text(), today);
    QTest::keyClick(datum, Qt::Key_Tab);
    EXPECT_NE(focused(), QStringLiteral("EdVykDatum"));
    EXPECT_FALSE(status()->hasError());
    EXPECT_EQ(status()->message(), StatusLine::kRestText);
    // The field's value has reached the dataset as today's date, with no save yet.
    EXPECT_EQ(k.data().vykony().value(QStringLiteral("Datum")).toDateTime().date(), QDate::currentDate());
    // Cancel leaves the database with just the seeded procedure.
    clickNavigator(DbNavigator::Cancel);
}

TEST_F(KartaEntryTest, ARefusedSaveLeavesItsMessageUntilTheRecordIsSaved)
{
    TFoKarta& k = card();
    k.data().locate(novak, referral, 0);
    clickRow("GrVykony");
    clickNavigator(DbNavigator::Insert);
    auto* pocet = child<QLineEdit>("EdVykPocet");
    QTest::mouseClick(pocet, Qt::LeftButton);
    // Selecting first makes 0 replace the prefilled count.
    pocet->selectAll();
    QTest::keyClicks(pocet, QStringLiteral("0"));
    // Saving with a count of 0 is refused: the row stays in Insert and the status line shows an
    // error.
    QTest::mouseClick(child<QAbstractButton>("BbVykon"), Qt::LeftButton);
    ASSERT_EQ(k.data().vykony().state(), Dataset::State::Insert);
    EXPECT_TRUE(status()->hasError());

    QTest::mouseClick(pocet, Qt::LeftButton);
    pocet->selectAll();
    QTest::keyClicks(pocet, QStringLiteral("1"));
    QTest::mouseClick(child<QAbstractButton>("BbVykon"), Qt::LeftButton);
    // With a count of 1 the save goes through, and the seeded row and this one make two.
    EXPECT_EQ(k.data().vykony().state(), Dataset::State::Browse);
    EXPECT_EQ(scalar("select count(*) from Vykony"), 2);
    // The message left by the refusal is cleared by the successful save.
    EXPECT_FALSE(status()->hasError());
    EXPECT_EQ(status()->message(), StatusLine::kRestText);
}

TEST_F(KartaEntryTest, AClickIntoAnEmptyMaskedFieldTypesFromItsStart)
{
    TFoKarta& k = card();
    // A click on the patient grid and Insert start a new patient with empty fields.
    clickRow("GrPacienti");
    clickNavigator(DbNavigator::Insert);
    ASSERT_EQ(k.data().pacienti().state(), Dataset::State::Insert);
    // Each case gives the edit to click, the dataset field it fills, what is typed and what the
    // field holds afterwards.
    const struct
    {
        const char* edit;
        const char* field;
        QString typed;
        QString stored;
    } cases[] = {
        {"EdPrijmeni", "Prijmeni", QStringLiteral("Svoboda"), QStringLiteral("SVOBODA")},
        {"EdPSC", "PSC", QStringLiteral("60200"), QStringLiteral("60200")},
        {"EdKodZP", "KodZP", QStringLiteral("111"), QStringLiteral("111")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* e = child<QLineEdit>(c.edit);
        // A click two thirds of the way across an empty masked field still puts the cursor at
        // position 0.
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() * 2 / 3, e->height() / 2));
        EXPECT_EQ(e->cursorPosition(), 0);
        QTest::keyClicks(e, c.typed);
        QTest::keyClick(e, Qt::Key_Tab);
        // The surname is stored in capitals, SVOBODA for Svoboda; values are compared trimmed.
        EXPECT_EQ(k.data().pacienti().value(QString::fromLatin1(c.field)).toString().trimmed(), c.stored);
    }
    // In a filled field the cursor goes where the click was.
    auto* prijmeni = child<QLineEdit>("EdPrijmeni");
    // A point five pixels past the width of SVO in the edit's font, inside the surname typed
    // above.
    const QPoint third(QFontMetrics(prijmeni->font()).horizontalAdvance(QStringLiteral("SVO")) + 5, prijmeni->height() / 2);
    // The position is taken from the edit itself, so the check does not depend on exact font
    // metrics.
    const int expected = prijmeni->cursorPositionAt(third);
    // Above 0, so the check can tell a cursor placed by the click from one sent to the start.
    ASSERT_GT(expected, 0);
    QTest::mouseClick(prijmeni, Qt::LeftButton, {}, third);
    EXPECT_EQ(prijmeni->cursorPosition(), expected);
    // Cancel drops the new patient.
    clickNavigator(DbNavigator::Cancel);
}

TEST_F(KartaEntryTest, TheNewPatientQuestionOffersYes)
{
    TFoKarta& k = card();
    // Adamec has no referral, so the new referral is his first.
    k.data().locate(adamec, 0, 0);
    clickRow("GrZadanky");
    // Focus on the referral grid makes Insert start a referral, as the assertions below check.
    child<QWidget>("GrZadanky")->setFocus();
    clickNavigator(DbNavigator::Insert);
    ASSERT_EQ(prompts.questions, QStringList{QStringLiteral("Je to nový pacient ?")});
    // The card asked with Yes as the preselected answer.
    EXPECT_EQ(prompts.yesPreselected, QList<bool>{true});
    ASSERT_EQ(k.data().zadanky().state(), Dataset::State::Insert);
    EXPECT_EQ(focused(), QStringLiteral("EdDatumZad"));
    clickNavigator(DbNavigator::Cancel);

    // The standard box: Enter answers the preselected button.
    for (const bool yes : {true, false}) {
        // The timer fires once the box's modal loop runs, and answers the box with Enter.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        // The qualified call runs Prompts' own question rather than the scripted override, so a
        // real box is shown; the result must equal the preselected answer passed last.
        EXPECT_EQ(prompts.Prompts::question(karta.get(), QStringLiteral("Zapsání první žádanky pacienta"),
                                            QStringLiteral("Je to nový pacient ?"), false, yes),
                  yes);
    }
}

TEST_F(KartaEntryTest, ALateFirstTherapyIsWarnedAboutAndTheWarningAccepted)
{
    // Issued 41 days ago under the rules that want the first therapy within 40 days.
    const QDate today = QDate::currentDate();
    // Example: counting 40 days from an issue 41 days ago, the last day for the first therapy was
    // yesterday.
    const QDate issued = today.addDays(-41);
    exec("insert into Zadanky (PKPacienta, DatumZad, KodZP, KodPrac, UzavTisk) values (:p, :d, '111', '03', 0)",
         {{":p", novak}, {":d", QDateTime(issued, QTime(0, 0))}});
    // The referral just added has the highest id.
    const int fresh = scalar("select max(IDZadanky) from Zadanky");
    TFoKarta& k = card();
    k.data().locate(novak, fresh, 0);

    // The referral list marks the 2024 referral, whose care ended long ago, and not the new one.
    auto* referrals = child<DbGrid>("GrZadanky");
    // Novák now has the 2024 referral and this one.
    ASSERT_EQ(referrals->model()->rowCount(), 2);
    // One grab of the viewport, so both cells are read from the same painted image.
    const QImage shown = referrals->viewport()->grab().toImage();
    auto cellColour = [&](int row) {
        // Samples three pixels inside the cell's top-left corner, off its edge.
        return shown.pixelColor(referrals->visualRect(referrals->model()->index(row, 0)).topLeft() + QPoint(3, 3));
    };
    EXPECT_EQ(cellColour(1), ReferralGridDelegate::kPastLimitColor);
    // The current referral, the fresh one, is not flagged past its limit.
    EXPECT_FALSE(k.data().zadanky().value(QStringLiteral("VPoLhute")).toBool());

    auto* procedures = child<DbGrid>("GrVykony");
    // A click near the top-left of the procedure grid's viewport comes before Insert starts a
    // procedure on the fresh referral.
    QTest::mouseClick(procedures->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    clickNavigator(DbNavigator::Insert);
    ASSERT_EQ(k.data().vykony().state(), Dataset::State::Insert);
    ASSERT_EQ(focused(), QStringLiteral("EdVykDatum"));

    // The standard message box this time, answered with Enter as the user does.
    QString boxText;
    // Runs once the warning box is modal: keeps its text and accepts it with Enter.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    // With no scripted prompts installed, the card shows the standard box; they are put back right
    // after the Tab that triggers it.
    Prompts::install(nullptr);
    QTest::keyClick(child<QLineEdit>("EdVykDatum"), Qt::Key_Tab);
    Prompts::install(&prompts);
    // The window system gives the card back its activation when the box closes; offscreen the test does.
    karta->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(karta.get()));
    // The deadline in the message is the issue date plus 40 days, written dd.MM.yyyy.
    EXPECT_EQ(boxText, QStringLiteral("Terapie na žádanku měla být zahájena nejpozději %1 !")
                           .arg(issued.addDays(40).toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_EQ(focused(), QStringLiteral("EdVykPrac")) << "the focus goes on";
    EXPECT_FALSE(status()->hasError());

    // A warning, not a refusal: the procedure is saved on its date.
    auto* vykon = child<QLineEdit>("EdVykVykon");
    QTest::mouseClick(vykon, Qt::LeftButton);
    QTest::keyClicks(vykon, QStringLiteral("21121"));
    auto* pocet = child<QLineEdit>("EdVykPocet");
    QTest::mouseClick(pocet, Qt::LeftButton);
    pocet->selectAll();
    QTest::keyClicks(pocet, QStringLiteral("1"));
    // The save with code 21121 and a count of 1 is not stopped by the late start.
    QTest::mouseClick(child<QAbstractButton>("BbVykon"), Qt::LeftButton);
    EXPECT_EQ(k.data().vykony().state(), Dataset::State::Browse) << status()->message().toStdString();
    // The seeded procedure and this one.
    EXPECT_EQ(scalar("select count(*) from Vykony"), 2);
    // No further message came through the scripted prompts.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}
