/*
 * Tests moving a billed procedure back into the next corrective or regular batch. The Practice
 * fixture supplies the database, a patient, a referral and its helpers. SetUp stores a procedure
 * billed in batch "202602" with batch key 7 and document "0000012". The `move` helper runs
 * BatchMoves::move with a question callback that records each question and answers as told, and a
 * message callback that records each closing message. The tests check which buttons are enabled,
 * the journal row written to VykOpr, the cleared batch fields, and the cases where nothing may
 * change.
 */
#include "RecordsFixture.h"

#include "records/BatchMoves.h"

#include <QSqlRecord>

using namespace velmora;
using namespace velmora::records;
using velmora::records::test::Practice;

namespace {

class BatchMovesTest : public Practice
{
protected:
    void SetUp() override
    {
        // The fixture can skip the test, and then the referral and procedure are not created.
        Practice::SetUp();
        if (IsSkipped())
            return;
        // The diagnosis set here is expected back in both DiagZakl and Diag1 of the journal row.
        adultReferral.diag1 = QStringLiteral("M545");
        ASSERT_TRUE(writeReferral(db(), adultReferral).ok());
        // `billed` holds the new procedure's id, and every test moves it.
        billed = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 2, 10), 1, 1,
                              QStringLiteral("202602"), 7, QStringLiteral("0000012"));
    }

    // Each call works on a new edit entry for `id`. Without a `referral`, the fixture's adult
    // referral is used.
    Result<BatchMoves::Moved> move(BatchMoves::Kind kind, int id, bool yes = true,
                                   Referral* referral = nullptr)
    {
        ProcedureEntry e = editEntry(id);
        return BatchMoves::move(
            db(), kind, e, patient(adult), referral ? *referral : adultReferral, QStringLiteral("02"), kToday,
            QDateTime(kToday, QTime(10, 30)),
            [this, yes](const Question& q) {
                // Every question is kept so the tests can check how many were asked and what their
                // captions were.
                asked << q;
                return yes;
            },
            [this](MessageKind, const QString& t) { told << t; });
    }

    int journalRows() { return count(QStringLiteral("select count(*) from VykOpr")); }

    int billed = 0;
    QList<Question> asked;
    QStringList told;
};

// Which buttons are enabled depends on PorD, the batch and the right. With right "U" neither is
// enabled. PorD 1 in batch "202602" enables both. PorD 2 outside any batch enables only the
// regular move. PorD 0 enables neither, in a batch or not.
TEST_F(BatchMovesTest, ButtonsByStateAndRight)
{
    struct Case
    {
        int porD;
        const char* davka;
        const char* right;
        // `o` is the expected corrective button and `b` the expected regular button.
        bool o, b;
    } cases[] = {
        {1, "202602", "A", true, true},   {1, "202602", "U", false, false}, {2, "000000", "A", false, true},
        {2, "000000", "U", false, false}, {0, "000000", "A", false, false}, {0, "202602", "A", false, false},
    };
    for (const Case& c : cases) {
        Procedure p;
        p.porD = c.porD;
        p.davka = QString::fromLatin1(c.davka);
        const auto b = BatchMoves::enabled(p, QString::fromLatin1(c.right));
        EXPECT_EQ(b.corrective, c.o) << c.porD << c.davka << c.right;
        EXPECT_EQ(b.regular, c.b) << c.porD << c.davka << c.right;
    }
}

TEST_F(BatchMovesTest, BothMovesWriteTheJournalAndChangeTheState)
{
    const QString kCorrective = QStringLiteral("Převod do opravné dávky !");
    const QString kCorrectiveDone = QStringLiteral("Výkon bude zařazen do příští opravné dávky.");
    const QString kRegular = QStringLiteral("Převod do běžné dávky !");
    const QString kRegularDone = QStringLiteral("Výkon bude zařazen do příští běžné dávky.");
    struct Case
    {
        BatchMoves::Kind kind;
        const char* kdo;
        int porD;
        int porDAfter;
        QString caption;
        QString closing;
    } cases[] = {
        {BatchMoves::Kind::Corrective, "O02", 1, 1, kCorrective, kCorrectiveDone},
        // A procedure billed several times keeps its count for the corrective batch.
        {BatchMoves::Kind::Corrective, "O02", 3, 3, kCorrective, kCorrectiveDone},
        {BatchMoves::Kind::Regular, "B02", 1, 0, kRegular, kRegularDone},
        {BatchMoves::Kind::Regular, "B02", 3, 0, kRegular, kRegularDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kdo << " PorD " << c.porD);
        // The journal is emptied and the batch state is written again before each case, so every
        // case starts from a single billed row with its own PorD.
        ASSERT_TRUE(db().exec(QStringLiteral("delete from VykOpr")).ok());
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Davka='202602', PKDavky=7, Doklad='0000012', "
                                             "PorD=:pord"),
                              {{QStringLiteral(":pord"), c.porD}})
                        .ok());
        asked.clear();
        told.clear();
        // Consent is given, so the move goes through.
        auto m = move(c.kind, billed);
        ASSERT_TRUE(m.ok()) << m.message().toStdString();
        // `done` reports that the move was saved. When it is false, the refusal message explains
        // why.
        EXPECT_TRUE(m->done) << m->refusal.message.toStdString();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].caption, c.caption);
        // The confirmation does not default to yes, so pressing Enter cannot move a procedure by
        // accident.
        EXPECT_FALSE(asked[0].yesByDefault);
        EXPECT_EQ(told, QStringList{c.closing});

        // After either move, the procedure is out of any batch: "000000", key 0 and document
        // "0000000". A corrective move keeps PorD, while a regular move resets it to 0.
        auto p = loadProcedure(db(), billed);
        EXPECT_EQ(p->davka, QStringLiteral("000000"));
        EXPECT_EQ(p->pkDavky, 0);
        EXPECT_EQ(p->doklad, QStringLiteral("0000000"));
        EXPECT_EQ(p->porD, c.porDAfter);

        // The journal row keeps the procedure as it was before the move: the old batch, key,
        // document and PorD, plus the Kdo code for the kind of move.
        auto j = db().query(
            QStringLiteral("select IDVykonu, PKPacienta, PKZadanky, RC, KodZP, TypPoj, LekarICZ, DiagZakl, "
                           "Diag1, Diag2, Poradi, Vykon, Pocet, JBody, RHPrac, PKDavky, PorD, Davka, "
                           "Doklad, Kdo, Datum, Zmena from VykOpr"));
        ASSERT_TRUE(j.ok());
        ASSERT_TRUE(j->next());
        const QVariantList expected = {billed,
                                       adult,
                                       adultReferral.id,
                                       QStringLiteral("8001011234"),
                                       QStringLiteral("111"),
                                       QStringLiteral("1"),
                                       QStringLiteral("12345678"),
                                       QStringLiteral("M545"),
                                       QStringLiteral("M545"),
                                       QString(),
                                       QStringLiteral("001"),
                                       QStringLiteral("21111"),
                                       1,
                                       100,
                                       QStringLiteral("01"),
                                       7,
                                       c.porD,
                                       QStringLiteral("202602"),
                                       QStringLiteral("0000012"),
                                       QString::fromLatin1(c.kdo)};
        // Compared as trimmed text, so the width of fixed-length columns does not matter. The list
        // covers the first 20 columns only.
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(j->value(i).toString().trimmed(), expected[i].toString())
                << j->record().fieldName(i).toStdString();
        // Datum holds the procedure's date, and Zmena holds the time passed to the move.
        EXPECT_EQ(dateOf(j->value(20)), QDate(2026, 2, 10));
        EXPECT_EQ(dateTimeOf(j->value(21)), QDateTime(kToday, QTime(10, 30)));
        // Exactly one journal row for each move.
        EXPECT_FALSE(j->next());
    }
}

TEST_F(BatchMovesTest, NothingHappensWithoutConsentOrOnANeverBilledProcedure)
{
    // With the question answered no, nothing is journalled and the procedure stays in its batch.
    auto m = move(BatchMoves::Kind::Corrective, billed, false);
    ASSERT_TRUE(m.ok());
    EXPECT_FALSE(m->asked);
    EXPECT_EQ(journalRows(), 0);
    EXPECT_EQ(loadProcedure(db(), billed)->davka, QStringLiteral("202602"));

    const int never = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 1));
    // A procedure that was never billed is refused with a message, without a question, and nothing
    // is journalled.
    m = move(BatchMoves::Kind::Corrective, never);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->refusal.message, QStringLiteral("Kofliktní situace stavu položky.\nNelze pokračovat!"));
    EXPECT_FALSE(m->done);
    EXPECT_EQ(journalRows(), 0);
}

// When the save of the procedure fails, the move is not done and no journal row is written.
TEST_F(BatchMovesTest, ARefusedSaveWritesNoJournalRow)
{
    // Another application of the once-a-day procedure on that day makes the save fail.
    addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 2, 10));
    ProcedureEntry e = editEntry(billed);
    auto m = BatchMoves::move(db(), BatchMoves::Kind::Regular, e, patient(adult), adultReferral,
                              QStringLiteral("02"), kToday, QDateTime(kToday, QTime(10, 30)),
                              [](const Question&) { return true; }, {});
    ASSERT_TRUE(m.ok());
    EXPECT_FALSE(m->done);
    // The card goes on editing with the batch state that is still stored.
    EXPECT_EQ(e.row.davka, QStringLiteral("202602"));
    EXPECT_EQ(e.row.pkDavky, 7);
    EXPECT_EQ(e.row.porD, 1);
    // The refusal points at the control for the count, for the card to focus.
    EXPECT_EQ(m->refusal.focus, QStringLiteral("EdVykPocet"));
    EXPECT_EQ(journalRows(), 0);
    auto p = loadProcedure(db(), billed);
    EXPECT_EQ(p->davka, QStringLiteral("202602"));
    EXPECT_EQ(p->porD, 1);
}

// The referral is saved as closed on 2026-03-01. A corrective move of its procedure is still done
// and journalled, and PorD stays 1.
TEST_F(BatchMovesTest, AProcedureOfAClosedReferralCanStillMove)
{
    Referral closed = adultReferral;
    closed.uzavDne = QDate(2026, 3, 1);
    closed.konecReh = QDate(2026, 2, 10);
    closed.uzavrena = true;
    ASSERT_TRUE(writeReferral(db(), closed).ok());
    auto m = move(BatchMoves::Kind::Corrective, billed, true, &closed);
    ASSERT_TRUE(m.ok());
    EXPECT_TRUE(m->done) << m->refusal.message.toStdString();
    EXPECT_EQ(journalRows(), 1);
    EXPECT_EQ(loadProcedure(db(), billed)->porD, 1);
}

} // namespace
