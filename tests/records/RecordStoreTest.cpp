/*
 * Checks what a procedure card on one connection does when a second connection changes the same
 * Vykony row between the card's read and its save. SetUp opens that second connection, stores one
 * procedure already in a batch and one in none, and gives every row the same old note. Each test
 * reads the row through a card, lets the other side move or batch it, posts, and then checks the
 * stored row and the messages collected in told.
 */
#include "RecordsFixture.h"

#include "data/Dataset.h"
#include "records/BatchMoves.h"
#include "records/CardData.h"

using namespace velmora;
using namespace velmora::records;
using velmora::records::test::Practice;

namespace {

// Two workstations on one database: the card of this one (connection A) reads a procedure, the other
// one (connection B) changes its batch state meanwhile, as the batch window and the card's moves do.
class RecordStoreTest : public Practice
{
protected:
    void SetUp() override
    {
        Practice::SetUp();
        // A skipped base set-up must stop here, before t or the second connection is used.
        if (IsSkipped())
            return;
        other = t->openAnother();
        ASSERT_TRUE(other && other->isOpen());
        // The billed row has PorD 1, Davka 202602 and PKDavky 7, as if it were already in a batch.
        billed = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 2, 10), 1, 1,
                              QStringLiteral("202602"), 7, QStringLiteral("0000012"));
        unbilled = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 12));
        // Every row gets the same old note, so a lost or overwritten note shows in the stored row.
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Poznamka='stará'")).ok());
    }

    // A card of this workstation standing on the procedure.
    std::unique_ptr<CardData> cardOn(Database& db, int procedureId)
    {
        auto card = std::make_unique<CardData>(db);
        for (Section s : {Section::Patient, Section::Referral, Section::Procedure})
            card->dataset(s).setMessageFn([this](MessageKind, const QString& text) { told << text; });
        // EXPECT is used rather than ASSERT because ASSERT only works in void functions; a failed
        // open or locate still returns the card.
        EXPECT_TRUE(card->open().ok());
        EXPECT_TRUE(card->locate(adult, adultReferral.id, procedureId));
        return card;
    }

    // Regular batch 202603 (id 8) made of the procedure, and cancelled again.
    void batch(int id)
    {
        // Acts only on a row with PKDavky 0 and raises PorD by one, from 0 to 1 for the unbilled
        // row.
        ASSERT_TRUE(other->exec(QStringLiteral("update Vykony set PKDavky=8, Davka='202603', PorD=PorD+1 "
                                               "where IDVykonu=:id and PKDavky=0"),
                                {{QStringLiteral(":id"), id}})
                        .ok());
    }
    void cancelBatch()
    {
        // Undoes batch() for every row in Davka 202603, so the batch fields return to their
        // earlier values even though the row was written twice.
        ASSERT_TRUE(other->exec(QStringLiteral("update Vykony set PKDavky=0, Davka='000000', Doklad='0000000', "
                                               "PorD=PorD-1 where Davka='202603'"))
                        .ok());
    }

    // A failed load gives a default Procedure, so the field checks fail rather than the test
    // crashing.
    Procedure stored(int id) { return loadProcedure(db(), id).valueOr({}); }

    using Section = CardData::Section;
    std::unique_ptr<Database> other;
    int billed = 0, unbilled = 0;
    QStringList told;
};

TEST_F(RecordStoreTest, ANoteEditAfterABatchMoveIsRefusedAndTheMoveKept)
{
    auto card = cardOn(db(), billed);
    Dataset& v = card->vykony();
    ASSERT_EQ(v.value(QStringLiteral("Davka")).toString().trimmed(), QStringLiteral("202602"));

    // The other workstation takes the procedure out of its batch for correction.
    ProcedureEntry e;
    e.row = loadProcedure(*other, billed).valueOr({});
    e.mode = EntryMode::Edit;
    // The corrective move runs on the other connection with every question answered yes;
    // afterwards Davka is 000000 and PKDavky is 0, while PorD stays 1.
    auto moved = BatchMoves::move(*other, BatchMoves::Kind::Corrective, e, loadPatient(*other, adult).valueOr({}),
                                  adultReferral, QStringLiteral("02"), kToday, QDateTime(kToday, QTime(9, 0)),
                                  [](const Question&) { return true; }, {});
    ASSERT_TRUE(moved.ok() && moved->done) << moved.message().toStdString();

    ASSERT_TRUE(v.edit().ok());
    ASSERT_TRUE(v.setValue(QStringLiteral("Poznamka"), QStringLiteral("nová")).ok());
    // The card still holds Davka 202602 as it was read, so the post is refused and the dataset
    // stays in Edit.
    EXPECT_FALSE(v.post().ok());
    EXPECT_EQ(told, QStringList{Dataset::defaultConflictMessage()});
    EXPECT_EQ(v.state(), Dataset::State::Edit);
    const Procedure p = stored(billed);
    EXPECT_EQ(p.davka, QStringLiteral("000000"));
    EXPECT_EQ(p.pkDavky, 0);
    EXPECT_EQ(p.porD, 1);
    EXPECT_EQ(p.poznamka, QStringLiteral("stará"));
}

TEST_F(RecordStoreTest, ABatchMoveAfterANoteEditKeepsTheNote)
{
    auto card = cardOn(db(), billed);
    auto stale = cardOn(*other, billed); // the other workstation read the procedure before the edit

    Dataset& v = card->vykony();
    ASSERT_TRUE(v.edit().ok());
    ASSERT_TRUE(v.setValue(QStringLiteral("Poznamka"), QStringLiteral("nová")).ok());
    // The note is saved first, so the stale card moved below still carries the old note.
    ASSERT_TRUE(v.post().ok()) << told.join(QLatin1Char('|')).toStdString();

    auto moved = BatchMoves::moveRow(BatchMoves::Kind::Regular, stale->vykony(),
                                     loadPatient(*other, adult).valueOr({}), adultReferral, QStringLiteral("02"),
                                     QDateTime(kToday, QTime(9, 0)), [](const Question&) { return true; }, {});
    ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
    EXPECT_TRUE(moved->done) << moved->refusal.message.toStdString() << told.join(QLatin1Char('|')).toStdString();
    const Procedure p = stored(billed);
    EXPECT_EQ(p.poznamka, QStringLiteral("nová"));
    EXPECT_EQ(p.davka, QStringLiteral("000000"));
    EXPECT_EQ(p.porD, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VykOpr where IDVykonu=:id"),
                    {{QStringLiteral(":id"), billed}}),
              1);
}

TEST_F(RecordStoreTest, ADateEditIsWrittenOnlyWhileTheBatchStateIsAsRead)
{
    const struct
    {
        const char* name;
        bool cancelled;
        bool written;
    } cases[] = {{"batch made and cancelled meanwhile", true, true}, {"batch made meanwhile", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        // Each case starts from the same stored row, and PKDavky 0 lets batch() act on it.
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Datum=:d, JBody=100, PKDavky=0, Davka='000000', PorD=0 "
                                             "where IDVykonu=:id"),
                              {{QStringLiteral(":d"), QDate(2026, 2, 12)}, {QStringLiteral(":id"), unbilled}})
                        .ok());
        auto card = cardOn(db(), unbilled);
        batch(unbilled);
        if (c.cancelled)
            cancelBatch();

        Dataset& v = card->vykony();
        ASSERT_TRUE(v.edit().ok());
        ASSERT_TRUE(v.setValue(QStringLiteral("Datum"), QDate(2026, 2, 13)).ok());
        // When cancelled, the batch fields match what the card read, so the date is written even
        // though the row changed twice; otherwise Davka is 202603 and the save is refused.
        EXPECT_EQ(v.post().ok(), c.written) << told.join(QLatin1Char('|')).toStdString();
        // Code 21001 has 40 points in the fixture's VykUziv, against the 100 that addProcedure
        // stored, so a value of 40 shows that a save ran.
        const Procedure p = stored(unbilled);
        EXPECT_EQ(p.datum, c.written ? QDate(2026, 2, 13) : QDate(2026, 2, 12));
        EXPECT_EQ(p.davka, c.cancelled ? QStringLiteral("000000") : QStringLiteral("202603"));
        EXPECT_EQ(p.porD, c.cancelled ? 0 : 1);
        // A save copies the points of the code in use; the fixture stored others.
        EXPECT_EQ(p.jBody, c.written ? 40 : 100);
        if (!c.written) {
            EXPECT_EQ(told, QStringList{Dataset::defaultConflictMessage()});
        }
    }
}

} // namespace
