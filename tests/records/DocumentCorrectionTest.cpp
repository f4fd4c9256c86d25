/*
 * Tests how a typed document number is normalised, how the record count is worded, and how
 * DocumentCorrection finds a document's procedures and releases them from their batch for the next
 * regular or corrective batch. The fixture puts three procedures on the adult's referral in batch
 * 202603: two on document 0001001 and one on 0001002. Its move helper chains find and move,
 * recording each question caption in asked and each message in told. Tests then read the batch
 * state of each procedure through state() and the journal rows in VykOpr.
 */
#include "RecordsFixture.h"

#include "records/DocumentCorrection.h"

using namespace velmora;
using namespace velmora::records;
using velmora::records::test::Practice;

namespace {

class DocumentCorrectionTest : public Practice
{
protected:
    void SetUp() override
    {
        Practice::SetUp();
        // When the base set-up skipped the test there is nothing to seed, and returning keeps the
        // skip.
        if (IsSkipped())
            return;
        // Document 0001001 went out in batch 202602 and, once corrected, again in 202603 (PorD 2).
        first = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 2, 10), 1, 2,
                             QStringLiteral("202603"), 8, QStringLiteral("0001001"));
        // Pocet 2 and PorD 2, so the journal row of this procedure differs from the first one only
        // in code and count.
        second = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 11), 2, 2,
                              QStringLiteral("202603"), 8, QStringLiteral("0001001"));
        // Document 0001002 with PorD 1, the control that no move may touch.
        other = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 12), 1, 1,
                             QStringLiteral("202603"), 8, QStringLiteral("0001002"));
    }

    // Actor "07" and a fixed 09:15 on kToday make the journal's Kdo column predictable; yes is the
    // answer given to the confirmation question.
    Result<DocumentCorrection::Moved> move(BatchMoves::Kind kind, const QString& typed, bool yes = true)
    {
        auto doc = DocumentCorrection::find(db(), typed);
        // Only a failing lookup stops here; an unknown number comes back as an empty document and
        // is still passed to move.
        if (!doc)
            return doc.status();
        return DocumentCorrection::move(
            db(), kind, *doc, QStringLiteral("07"), QDateTime(kToday, QTime(9, 15)),
            [this, yes](const Question& q) {
                asked << q.caption;
                return yes;
            },
            [this](MessageKind, const QString& t) { told << t; });
    }

    // The batch state of a procedure: Davka/PKDavky/Doklad/PorD.
    QString state(int id)
    {
        // Davka and Doklad are trimmed because fixed-width codes may come back padded with blanks.
        auto q = db().query(QStringLiteral("select Davka, PKDavky, Doklad, PorD from Vykony where IDVykonu=:id"),
                            {{QStringLiteral(":id"), id}});
        // EXPECT rather than ASSERT, because a function returning a value cannot use ASSERT.
        EXPECT_TRUE(q && q->next());
        return QStringLiteral("%1/%2/%3/%4")
            .arg(q->value(0).toString().trimmed(), q->value(1).toString(), q->value(2).toString().trimmed(),
                 q->value(3).toString());
    }

    // Procedure ids set in SetUp; asked and told collect the callbacks' output and are never
    // cleared by the fixture itself.
    int first = 0, second = 0, other = 0;
    QStringList asked;
    QStringList told;
};

// Input is trimmed and left-padded with zeros to seven digits, so "1001" gives "0001001". Zero,
// letters, a sign or more than seven digits give an empty number. countText uses the Czech plural
// forms: záznam for 1, záznamy for 4, záznamů for 0 and 5.
TEST(DocumentNumber, PaddedDigitsOnly)
{
    const struct
    {
        const char* typed;
        const char* number;
    } cases[] = {{"1001", "0001001"}, {"0001001", "0001001"}, {" 42 ", "0000042"}, {"", ""},
                 {"0", ""},           {"10a1", ""},           {"12345678", ""},      {"-5", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(DocumentCorrection::documentNumber(QString::fromLatin1(c.typed)), QString::fromLatin1(c.number))
            << c.typed;
    EXPECT_EQ(DocumentCorrection::countText(0), QStringLiteral("0 záznamů"));
    EXPECT_EQ(DocumentCorrection::countText(1), QStringLiteral("1 záznam"));
    EXPECT_EQ(DocumentCorrection::countText(4), QStringLiteral("4 záznamy"));
    EXPECT_EQ(DocumentCorrection::countText(5), QStringLiteral("5 záznamů"));
}

// A regular move clears batch, document and PorD. A corrective move keeps PorD 2. Kdo is the
// move's letter (B or O) followed by the actor "07".
TEST_F(DocumentCorrectionTest, BothMovesReleaseTheWholeDocumentWithJournalRows)
{
    const struct
    {
        BatchMoves::Kind kind;
        const char* caption;
        const char* kdo;
        const char* after; // Davka/PKDavky/Doklad/PorD
        const char* done;
    } cases[] = {
        {BatchMoves::Kind::Regular, "Převod do běžné dávky !", "B07", "000000/0/0000000/0",
         "Výkony budou zařazeny do příští běžné dávky."},
        {BatchMoves::Kind::Corrective, "Převod do opravné dávky !", "O07", "000000/0/0000000/2",
         "Výkony budou zařazeny do příští opravné dávky."},
    };
    for (const auto& c : cases) {
        // Each case starts from the same state, because the previous case has already released
        // both procedures and written their journal rows.
        ASSERT_TRUE(db().exec(QStringLiteral("delete from VykOpr")).ok());
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Davka='202603', PKDavky=8, PorD=2, "
                                             "Doklad='0001001' where IDVykonu in (:a, :b)"),
                              {{QStringLiteral(":a"), first}, {QStringLiteral(":b"), second}})
                        .ok());
        asked.clear();
        told.clear();
        auto m = move(c.kind, QStringLiteral("1001"));
        ASSERT_TRUE(m.ok()) << m.message().toStdString();
        EXPECT_TRUE(m->refusal.isEmpty()) << m->refusal.toStdString();
        EXPECT_EQ(m->count, 2);
        // Exactly one confirmation and one closing message per move.
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.caption)});
        EXPECT_EQ(told, QStringList{QString::fromUtf8(c.done)});
        EXPECT_EQ(state(first), QString::fromLatin1(c.after));
        EXPECT_EQ(state(second), QString::fromLatin1(c.after));
        EXPECT_EQ(state(other), QStringLiteral("202603/8/0001002/1")) << "another document stays in its batch";
        // One row per procedure, holding its values before the move.
        auto j = db().query(QStringLiteral("select IDVykonu, Kdo, Davka, Doklad, PorD, PKDavky, RC, Vykon, Pocet "
                                           "from VykOpr order by IDVykonu"));
        ASSERT_TRUE(j.ok());
        QStringList rows;
        while (j->next())
            rows << QStringList{j->value(0).toString(), j->value(1).toString().trimmed(),
                                j->value(2).toString().trimmed(), j->value(3).toString().trimmed(),
                                j->value(4).toString(), j->value(5).toString(), j->value(6).toString().trimmed(),
                                j->value(7).toString().trimmed(), j->value(8).toString()}
                        .join(u'|');
        // The patient's RC is copied into each journal row together with the procedure's pre-move
        // batch fields.
        const QString rc = patient(adult).rc;
        EXPECT_EQ(rows, (QStringList{QStringLiteral("%1|%2|202603|0001001|2|8|%3|21111|1").arg(first).arg(
                                         QString::fromLatin1(c.kdo), rc),
                                     QStringLiteral("%1|%2|202603|0001001|2|8|%3|21001|2").arg(second).arg(
                                         QString::fromLatin1(c.kdo), rc)}));
    }
}

// The refusal text is compared exactly, so a change to the wording must be made here too.
TEST_F(DocumentCorrectionTest, ARefusedMoveLeavesEverythingAsItWas)
{
    // The second procedure of the document was never in a batch: the first one, released before it
    // in the same run, goes back with it.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set PorD=0 where IDVykonu=:id"),
                          {{QStringLiteral(":id"), second}})
                    .ok());
    // Both kinds must refuse the same way. The first procedure, although it qualifies, ends
    // unchanged with no journal row.
    for (const auto kind : {BatchMoves::Kind::Regular, BatchMoves::Kind::Corrective}) {
        auto m = move(kind, QStringLiteral("0001001"));
        ASSERT_TRUE(m.ok()) << m.message().toStdString();
        EXPECT_EQ(m->refusal, QStringLiteral("Kofliktní situace stavu položky.\nNelze pokračovat!"));
        EXPECT_EQ(m->count, 0);
        EXPECT_EQ(state(first), QStringLiteral("202603/8/0001001/2"));
        EXPECT_EQ(state(second), QStringLiteral("202603/8/0001001/0"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from VykOpr")), 0);
    }
    // Checked after both kinds, so neither refusal sent a message.
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(DocumentCorrectionTest, ADocumentNeverBilledOrNotAnsweredIsNotMoved)
{
    // Zero batch fields mean a never-billed document, refused before any question is asked.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set PorD=0, Davka='000000', PKDavky=0")).ok());
    auto never = move(BatchMoves::Kind::Regular, QStringLiteral("1001"));
    ASSERT_TRUE(never.ok());
    EXPECT_EQ(never->refusal, QStringLiteral("Kofliktní situace stavu položky.\nNelze pokračovat!"));
    EXPECT_TRUE(asked.isEmpty()) << "refused before the question";

    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set PorD=1, Davka='202603', PKDavky=8")).ok());
    // Declining the question leaves PorD 1 and writes no journal row.
    auto no = move(BatchMoves::Kind::Corrective, QStringLiteral("1001"), false);
    ASSERT_TRUE(no.ok());
    EXPECT_FALSE(no->asked);
    EXPECT_EQ(state(first), QStringLiteral("202603/8/0001001/1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from VykOpr")), 0);
}

TEST_F(DocumentCorrectionTest, TheLastReferralUnderTheNumberDecides)
{
    // Unknown or non-numeric input is not an error: find succeeds with an empty document.
    auto none = DocumentCorrection::find(db(), QStringLiteral("999"));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->isEmpty());
    auto letters = DocumentCorrection::find(db(), QStringLiteral("10x1"));
    ASSERT_TRUE(letters.ok());
    EXPECT_TRUE(letters->isEmpty());

    // The same number from another year's batch, on a later procedure of another patient's referral.
    const int younger = addPatient(QStringLiteral("0556031236"), QDate(2005, 5, 6));
    Referral r = addReferral(younger);
    // The same document number appears in batch 212603 on a newer referral. find takes only that
    // referral's procedures, so the earlier two are excluded.
    const int later = addProcedure(r, QStringLiteral("21001"), QDate(2026, 3, 1), 1, 1, QStringLiteral("212603"),
                                   9, QStringLiteral("0001001"));
    auto doc = DocumentCorrection::find(db(), QStringLiteral("1001"));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->procedureIds, QList<int>{later});
    EXPECT_EQ(doc->referral.id, r.id);
    EXPECT_EQ(doc->patient.id, younger);
    EXPECT_EQ(doc->patientName, QStringLiteral("TESTOVÁ Jana"));

    // Only the later procedure is released; the first keeps batch 202603, document 0001001 and
    // PorD 2.
    auto m = move(BatchMoves::Kind::Regular, QStringLiteral("1001"));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->count, 1);
    EXPECT_EQ(state(first), QStringLiteral("202603/8/0001001/2"));
}

} // namespace
