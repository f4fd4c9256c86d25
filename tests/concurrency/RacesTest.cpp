// Two workstations meeting at the moment one of them saves: the faults the four-workstation run found,
// each made to happen on purpose with a second connection.

#include "RecordsFixture.h"

#include "billing/BatchCancellation.h"
#include "billing/InvoiceStore.h"
#include "records/BatchMoves.h"
#include "records/CardData.h"
#include "records/ProcedureRules.h"
#include "records/ReferralRules.h"

#include <QThread>

#include <functional>
#include <thread>

namespace velmora::records::test {

namespace {

class Races : public Practice
{
protected:
    // Runs `work` on a second workstation's connection while `held` is still open on the first, commits
    // `held` once the second must be waiting for it, and waits for the second to finish. A connection
    // that cannot be opened is returned as the second's message.
    QString whileHeld(Transaction& held, const std::function<void(Database&)>& work)
    {
        QString openError;
        std::thread second([&] {
            Database other;
            if (Status s = other.open(t->params()); !s) {
                openError = s.message();
                return;
            }
            work(other);
        });
        QThread::msleep(800);
        const Status committed = held.commit();
        second.join();
        EXPECT_TRUE(committed.ok()) << committed.message().toStdString();
        return openError;
    }
};

// The same-day rule of 0955x and the exercise codes counts every patient. While one workstation's save of
// 21211 for one patient is still open, another's save of 09556 for a child on the same day has to wait for
// it and is then refused; before, it passed on the server, both saves saw no procedure of the other, and
// the day ended with both codes.
TEST_F(Races, TheSameDayRuleHoldsForTwoPatientsSavedAtOnce)
{
    const QDate day(2026, 3, 10);
    const int child = addPatient(QStringLiteral("1855051231"), QDate(2018, 1, 5));
    const Referral childReferral = addReferral(child);
    ProcedureEntry exercise = newEntry(adultReferral, QStringLiteral("21211"), day);
    ProcedureEntry age = newEntry(childReferral, QStringLiteral("09556"), day);
    const Patient adultPatient = patient(adult), childPatient = patient(child);

    Transaction first(db());
    ASSERT_TRUE(first.status().ok());
    auto saved = ProcedureRules::save(db(), exercise, adultPatient, adultReferral, kToday);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
    ASSERT_TRUE(saved->refusal.passed()) << saved->refusal.message.toStdString();

    QString secondRefusal, secondError;
    bool secondDone = false;
    // The second save must still be waiting for the first one when it commits.
    const QString opened = whileHeld(first, [&](Database& other) {
        auto r = ProcedureRules::save(other, age, childPatient, childReferral, kToday);
        if (!r)
            secondError = r.message();
        else
            secondRefusal = r->refusal.message;
        secondDone = true;
    });
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    ASSERT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    ASSERT_TRUE(secondDone);
    EXPECT_EQ(secondRefusal,
              QStringLiteral(" Pro tento den byl již použit některý z výkonů 21211, 21213, 21215, "
                             "21217 a nelze tak použít 0955?"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Vykon='09556'")), 0);
}

// One workstation changes a referral's insurer (the referral has no procedure yet, so the change is made)
// while another saves the referral's first procedure from the referral as it read it before. The procedure
// waits for the change and bills the new insurer; before, it kept the old one beside a referral of the new.
TEST_F(Races, AProcedureSavedDuringAChangeOfItsReferralsInsurerBillsTheNewOne)
{
    ProcedureEntry entry = newEntry(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 10));
    const Patient adultPatient = patient(adult);
    const Referral asRead = adultReferral;

    Transaction change(db());
    ASSERT_TRUE(change.status().ok());
    Referral changed = adultReferral;
    changed.kodZP = QStringLiteral("205");
    auto saved =
        ReferralRules::save(db(), changed, QStringLiteral("111"), [](const Question&) { return true; }, {});
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
    ASSERT_TRUE(saved->refusal.passed()) << saved->refusal.message.toStdString();

    QString error;
    const QString opened = whileHeld(change, [&](Database& other) {
        auto r = ProcedureRules::save(other, entry, adultPatient, asRead, kToday);
        if (!r)
            error = r.message();
        else if (!r->refusal.passed())
            error = r->refusal.message;
    });
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony v join Zadanky z on z.IDZadanky=v.PKZadanky "
                                   "where v.KodZP='205' and z.KodZP='205'")),
              1);
}

// Two workstations start a procedure on one referral at once, so both are shown the same order number.
// The second save waits for the first and then takes the next number; before, on the server it still
// counted the procedures as they were when it began waiting and kept the number taken.
TEST_F(Races, TwoProceduresStartedAtOnceOnOneReferralGetTwoNumbers)
{
    ProcedureEntry first = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 10));
    ProcedureEntry second = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 11));
    ASSERT_EQ(second.row.poradi, first.row.poradi);
    const Patient adultPatient = patient(adult);

    Transaction firstSave(db());
    ASSERT_TRUE(firstSave.status().ok());
    auto saved = ProcedureRules::save(db(), first, adultPatient, adultReferral, kToday);
    ASSERT_TRUE(saved.ok() && saved->refusal.passed()) << saved.message().toStdString();

    QString error;
    const QString opened = whileHeld(firstSave, [&](Database& db2) {
        auto r = ProcedureRules::save(db2, second, adultPatient, adultReferral, kToday);
        if (!r)
            error = r.message();
        else if (!r->refusal.passed())
            error = r->refusal.message;
    });
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(distinct Poradi) from Vykony where PKZadanky=:z"),
                    {{QStringLiteral(":z"), adultReferral.id}}),
              2);
}

// The batch picker of two workstations offers the same batch; the first invoice marks it invoiced, and the
// second, numbered after the first was saved, is refused instead of invoicing the batch a second time.
TEST_F(Races, ABatchPickedOnTwoWorkstationsIsInvoicedOnce)
{
    for (const char* sql :
         {"insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura) values ('Rehabilitace Lipová', "
          "'11111111', '11111112', '902', '000007')",
          "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, "
          "Faktura) "
          "values ('11111111', '260301', '111', '1', '1', '2026-03-31', 3, 90, 300, 1.05, 0)"})
        ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok()) << sql;
    auto otherDb = t->openAnother();
    InvoiceStore here(db()), there(*otherDb);
    auto picked = there.fromBatch(QStringLiteral("260301"), kToday);
    ASSERT_TRUE(picked.ok()) << picked.message().toStdString();

    auto first = here.fromBatch(QStringLiteral("260301"), kToday);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(here.save(*first).ok());

    auto number = there.nextNumber(QStringLiteral("11111111"));
    ASSERT_TRUE(number.ok());
    picked->number = *number;
    const auto second = there.save(*picked);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.message(), QStringLiteral("Dávka 260301 je již fakturována (faktura 000007)."));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Faktury")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Param where Faktura='000008'")), 1);
}

// A batch cancelled on one workstation while another cancels it too: the second waits and is then told
// that the batch is cancelled already, instead of reporting a cancellation that changed nothing.
TEST_F(Races, ABatchCancelledOnTwoWorkstationsAtOnceIsCancelledOnce)
{
    ASSERT_TRUE(
        db().exec(QStringLiteral("insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, "
                                 "Minuty, Body, HodBodu, Faktura) values ('11111111', '260301', '111', "
                                 "'1', '1', '2026-03-31', 1, 30, 100, 1.05, 0)"))
            .ok());
    const auto batch = db().scalar(QStringLiteral("select IDDavky from DavkyZP"));
    ASSERT_TRUE(batch.ok());
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 10), 1, 1, QStringLiteral("260301"),
                 batch->toInt());

    // The first workstation's cancellation, held open: the batch marked, its procedures released.
    Transaction first(db());
    ASSERT_TRUE(first.status().ok());
    ASSERT_TRUE(db().exec(QStringLiteral("update DavkyZP set Druh='X' where Davka='260301'")).ok());
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set PKDavky=0, Davka='000000', PorD=PorD-1 "
                                         "where Davka='260301'"))
                    .ok());
    Result<QString> second = Status::failure(QStringLiteral("nezačalo"));
    const QString opened = whileHeld(
        first, [&](Database& db2) { second = billing::BatchCancellation::cancel(db2, QStringLiteral("260301")); });
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.message(),
              QStringLiteral("Zrušení dávky 260301 se neprovedlo.\nDávka 260301 již byla zrušena."));
    EXPECT_EQ(count(QStringLiteral("select PorD from Vykony")), 0);
}

} // namespace

// The card shows a procedure while another workstation bills it or moves it to another batch; the user
// then moves it out of the batch the card still shows. The move must be refused: before, a procedure
// shown as never billed was "moved" to the regular batch without its row being written (nothing to change
// from what the card held), while the journal recorded it leaving the batch it had just been billed in.
TEST_F(Races, AMoveOnACardRowBilledMeanwhileIsRefused)
{
    struct Case
    {
        const char* name;
        BatchMoves::Kind kind;
        int heldPorD, heldBatchId;
        const char *heldBatch, *heldDocument;
    };
    const Case cases[] = {
        {"shown unbilled, regular", BatchMoves::Kind::Regular, 0, 0, "000000", "0000000"},
        {"shown unbilled, corrective", BatchMoves::Kind::Corrective, 0, 0, "000000", "0000000"},
        {"shown waiting for a corrective batch", BatchMoves::Kind::Regular, 2, 0, "000000", "0000000"},
        {"shown in another batch", BatchMoves::Kind::Regular, 1, 5, "202601", "0000011"},
    };
    const Patient adultPatient = patient(adult);
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved as the card saves it, so that the move itself changes no other column of the row.
        ProcedureEntry entry = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 2, day++));
        auto saved = ProcedureRules::save(db(), entry, adultPatient, adultReferral, kToday);
        ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
        ASSERT_TRUE(saved->refusal.passed()) << saved->refusal.message.toStdString();
        const int id = saved->id;
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set PKDavky=:b, PorD=:p, Davka=:d, Doklad=:o "
                                             "where IDVykonu=:id"),
                              {{QStringLiteral(":b"), c.heldBatchId},
                               {QStringLiteral(":p"), c.heldPorD},
                               {QStringLiteral(":d"), QString::fromLatin1(c.heldBatch)},
                               {QStringLiteral(":o"), QString::fromLatin1(c.heldDocument)},
                               {QStringLiteral(":id"), id}})
                        .ok());
        CardData card(db());
        ASSERT_TRUE(card.open().ok());
        ASSERT_TRUE(card.locate(adult, adultReferral.id, id));
        Dataset& v = card.vykony();
        ASSERT_EQ(v.value(QStringLiteral("PKDavky")).toInt(), c.heldBatchId);

        // Another workstation's batch run takes the procedure into batch 7.
        auto other = t->openAnother();
        ASSERT_TRUE(other->exec(QStringLiteral("update Vykony set PKDavky=7, PorD=3, Davka='202602', "
                                               "Doklad='0000012' where IDVykonu=:id"),
                                {{QStringLiteral(":id"), id}})
                        .ok());
        const int journal = count(QStringLiteral("select count(*) from VykOpr"));

        QStringList told;
        auto moved = BatchMoves::moveRow(
            c.kind, v, adultPatient, adultReferral, QStringLiteral("02"), QDateTime(kToday, QTime(10, 30)),
            [](const Question&) { return true; }, [&told](MessageKind, const QString& t) { told << t; });
        ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
        EXPECT_FALSE(moved->done);
        EXPECT_EQ(moved->refusal.message,
                  QStringLiteral("Záznam mezitím změnil jiný uživatel. Načtěte data znovu (Refresh)."));
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(count(QStringLiteral("select count(*) from VykOpr")), journal);
        auto stored = loadProcedure(db(), id);
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(stored->pkDavky, 7);
        EXPECT_EQ(stored->porD, 3);
        EXPECT_EQ(stored->davka, QStringLiteral("202602"));

        // After Refresh the card shows the batch, and the move then acts on it.
        if (v.isEditing())
            v.cancel();
        ASSERT_TRUE(v.refresh().ok());
        ASSERT_TRUE(v.locateValue(QStringLiteral("IDVykonu"), id));
        EXPECT_EQ(v.value(QStringLiteral("PKDavky")).toInt(), 7);
        moved = BatchMoves::moveRow(
            c.kind, v, adultPatient, adultReferral, QStringLiteral("02"), QDateTime(kToday, QTime(10, 30)),
            [](const Question&) { return true; }, {});
        ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
        EXPECT_TRUE(moved->done) << moved->refusal.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from VykOpr where IDVykonu=:id and PKDavky=7"),
                        {{QStringLiteral(":id"), id}}),
                  1);
        EXPECT_EQ(loadProcedure(db(), id)->pkDavky, 0);
    }
}

} // namespace velmora::records::test
