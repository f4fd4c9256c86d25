/*
 * Tests batch computation, creation and cancellation on the fixture's practice database. Each test
 * adds procedures and runs BatchComputation through prepare, tickAll and compute as the billing
 * window would. It then runs BatchCreation, which numbers batches per month, inserts DavkyZP rows
 * and marks the procedures with the number, PKDavky and PorD, or BatchCancellation, which releases
 * them. Messages sent to the creation callback are gathered in told, so tests can compare what the
 * user saw with the run's failures. The last test runs two connections on two threads in lockstep.
 */
#include "BillingFixture.h"

#include "billing/BatchCancellation.h"
#include "billing/BatchComputation.h"
#include "billing/BatchCreation.h"

#include <QSqlQuery>

#include <barrier>
#include <thread>

using namespace velmora;
using namespace velmora::billing;

namespace {

class Batches : public billing::test::Practice
{
protected:
    // Defaults to kFacility up to kCutoff; the same third value shows up later as the TypPoj of
    // the created rows.
    BatchRequest request(const QString& facility = kFacility) const
    {
        return {facility, kCutoff, QStringLiteral("1")};
    }

    // The window's path: fresh rows, everything ticked, computed.
    std::vector<InsurerLine> compute(Database& on, const BatchRequest& r)
    {
        // A new BatchComputation on the given connection each time; a failing step is reported by
        // EXPECT but does not stop the test, and an empty list comes back instead.
        BatchComputation c(on);
        EXPECT_TRUE(c.prepare().ok());
        EXPECT_TRUE(c.tickAll(true, true).ok());
        const Status s = c.compute(r);
        EXPECT_TRUE(s.ok()) << s.message().toStdString();
        return c.lines().valueOr({});
    }

    CreationRun create(Database& on, const BatchRequest& r)
    {
        // Every message, whatever its kind, is appended to told, so a test can check that the
        // failures in the run were also shown.
        auto run = BatchCreation(on, [this](MessageKind, const QString& m) { told << m; }).create(r);
        EXPECT_TRUE(run.ok()) << run.message().toStdString();
        // A default CreationRun stands in when creation fails, so callers can keep checking the
        // database.
        return run.valueOr(CreationRun());
    }

    // Null when no line has the code; the tests assert on it before using it.
    static const InsurerLine* line(const std::vector<InsurerLine>& lines, const char* code)
    {
        for (const InsurerLine& l : lines)
            if (l.kodZP == QLatin1String(code))
                return &l;
        return nullptr;
    }

    QString batchOf(int procedure)
    {
        return text(QStringLiteral("select Davka from Vykony where IDVykonu=:id"),
                    {{QStringLiteral(":id"), procedure}});
    }
    int porDOf(int procedure)
    {
        return count(QStringLiteral("select PorD from Vykony where IDVykonu=:id"),
                     {{QStringLiteral(":id"), procedure}});
    }

    // Every DavkyZP row as "number/kind/insurer" in number order, cancelled rows included.
    QStringList numbers()
    {
        QStringList result;
        auto q = db().query(QStringLiteral("select Davka, Druh, KodZP from DavkyZP order by Davka"));
        while (q && q->next())
            result << q->value(0).toString() + u'/' + q->value(1).toString() + u'/' + q->value(2).toString();
        return result;
    }

    QStringList told;
};

TEST_F(Batches, ComputationCountsOnlyWhatABatchWouldTakeInExactHalere)
{
    addProcedure(vzp, QDate(2026, 3, 2), 3, 333);                         // 999 points: 1048.95 Kč
    addProcedure(vzp, kCutoff, 1, 100, QStringLiteral("02"), 0, 20);      // on the cut-off day
    addProcedure(vzp, QDate(2026, 4, 1), 1, 500);                         // after the cut-off
    addProcedure(vzp, QDate(2026, 3, 3), 1, 500, QStringLiteral("03"));   // other facility's staff
    addProcedure(contract, QDate(2026, 3, 3), 1, 500);                    // other insurance type
    addProcedure(vzp, QDate(2026, 3, 4), 2, 50, QStringLiteral("01"), 1); // released for correction
    // Already in batch 260201 through PKDavky, so the computation skips it.
    const int billed = addProcedure(cpzp, QDate(2026, 3, 5), 1, 500);
    ASSERT_TRUE(
        db().exec(QStringLiteral("update Vykony set PKDavky=7, Davka='260201', PorD=1 where IDVykonu=:id"),
                  {{QStringLiteral(":id"), billed}})
            .ok());
    addProcedure(cpzp, QDate(2026, 3, 6), 1, 101);

    const auto lines = compute(db(), request());
    const InsurerLine* l111 = line(lines, "111");
    const InsurerLine* l205 = line(lines, "205");
    ASSERT_TRUE(l111 && l205);
    // Procedures add up counts rather than rows: 3 from the first procedure and 1 from the cut-off
    // day. The April, other-staff, contract and already-billed procedures are left out.
    EXPECT_EQ(l111->regular.procedures, 4);
    // Three units at 30 minutes each, plus the 20 given for the cut-off-day procedure.
    EXPECT_EQ(l111->regular.minutes, 3 * 30 + 20);
    EXPECT_EQ(l111->regular.points, 1099);
    EXPECT_EQ(l111->regular.amount, Money::fromHalere(115395)); // 1099 x 1.05
    // The released procedure counts only as corrective: 2 units of 50 points make 100 points, and
    // 100 × 1.05 = 105.00 Kč.
    EXPECT_EQ(l111->corrective.procedures, 2);
    EXPECT_EQ(l111->corrective.amount, Money::fromHalere(10500));
    EXPECT_EQ(l205->regular.points, 101);
    // 101 points coming to 98.98 Kč means the fixture rates insurer 205 at 0.98 per point.
    EXPECT_EQ(l205->regular.amount, Money::fromHalere(9898));
    EXPECT_EQ(l205->corrective.procedures, 0);
    EXPECT_EQ(BatchComputation::total(lines), Money::fromHalere(115395 + 10500 + 9898));

    // An unticked insurer is not counted.
    BatchComputation c(db());
    // The second computation on the same database still has the first one's ticks, so only 111's
    // regular half is unticked and its corrective half still counts.
    ASSERT_TRUE(c.tick(QStringLiteral("111"), BatchKind::Regular, false).ok());
    ASSERT_TRUE(c.compute(request()).ok());
    EXPECT_EQ(line(*c.lines(), "111")->regular.procedures, 0);
    EXPECT_EQ(line(*c.lines(), "111")->corrective.procedures, 2);
    // A code with no line cannot be ticked.
    EXPECT_FALSE(c.tick(QStringLiteral("999"), BatchKind::Regular, true).ok());
}

TEST_F(Batches, CreationNumbersMarksAndContinuesAfterACancelledBatch)
{
    // Another facility's cancelled batch of the month still holds its number.
    ASSERT_TRUE(db().exec(QStringLiteral(
                              "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, "
                              "Body, HodBodu, Faktura) values ('33333333', '260301', '111', '1', 'X', "
                              "'2026-03-31', 1, 30, 100, 1.05, 0)"))
                    .ok());
    // The first three are expected in batches; later, foreign and contractual must stay unbilled.
    const int regular = addProcedure(vzp, QDate(2026, 3, 2), 3, 333);
    const int corrective = addProcedure(vzp, QDate(2026, 3, 4), 2, 50, QStringLiteral("01"), 1);
    const int other = addProcedure(cpzp, QDate(2026, 3, 6), 1, 101);
    const int later = addProcedure(vzp, QDate(2026, 4, 1), 1, 500);
    const int foreign = addProcedure(vzp, QDate(2026, 3, 3), 1, 500, QStringLiteral("03"));
    const int contractual = addProcedure(contract, QDate(2026, 3, 3), 1, 500);

    // Creation works from the computed lines, so every create in these tests follows a compute.
    compute(db(), request());
    const CreationRun run = create(db(), request());
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    // The batches come in the order regular 111, corrective 111, regular 205. Numbering carries on
    // from 260301, which the other facility's cancelled row still holds.
    ASSERT_EQ(run.created.size(), 3u);
    EXPECT_EQ(run.created[0].number, QStringLiteral("260302"));
    EXPECT_EQ(run.created[0].kind, BatchKind::Regular);
    // Only the regular procedure: 999 points × 1.05 = 1048.95 Kč.
    EXPECT_EQ(run.created[0].sums.amount, Money::fromHalere(104895));
    EXPECT_EQ(run.created[1].number, QStringLiteral("260303"));
    EXPECT_EQ(run.created[1].kind, BatchKind::Corrective);
    EXPECT_EQ(run.created[2].number, QStringLiteral("260304"));
    EXPECT_EQ(run.created[2].kodZP, QStringLiteral("205"));

    auto q =
        db().query(QStringLiteral("select ICZ, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, "
                                  "Faktura, IDDavky from DavkyZP where Davka='260302'"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toString(), kFacility);
    EXPECT_EQ(q->value(1).toString(), QStringLiteral("111"));
    EXPECT_EQ(q->value(2).toString(), QStringLiteral("1"));
    EXPECT_EQ(q->value(3).toString(), QStringLiteral("1"));
    EXPECT_EQ(q->value(4).toDate(), kCutoff);
    EXPECT_EQ(q->value(5).toInt(), 3);
    // Three units at 30 minutes each.
    EXPECT_EQ(q->value(6).toInt(), 90);
    EXPECT_EQ(q->value(7).toInt(), 999);
    // The rate is stored per batch, here 1.05 read back as 105 haléře.
    EXPECT_EQ(Money::fromVariant(q->value(8)), Money::fromHalere(105));
    EXPECT_EQ(q->value(9).toInt(), 0);
    EXPECT_EQ(q->value(10).toInt(), run.created[0].id);

    EXPECT_EQ(batchOf(regular), QStringLiteral("260302"));
    // PorD is 1 in a regular batch and 2 in a corrective one; the unbilled procedures below keep
    // 0.
    EXPECT_EQ(porDOf(regular), 1);
    EXPECT_EQ(count(QStringLiteral("select PKDavky from Vykony where IDVykonu=:id"),
                    {{QStringLiteral(":id"), regular}}),
              run.created[0].id);
    EXPECT_EQ(batchOf(corrective), QStringLiteral("260303"));
    EXPECT_EQ(porDOf(corrective), 2);
    EXPECT_EQ(batchOf(other), QStringLiteral("260304"));
    for (int unbilled : {later, foreign, contractual}) {
        EXPECT_EQ(batchOf(unbilled), QStringLiteral("000000"));
        EXPECT_EQ(porDOf(unbilled), 0);
    }
    // Each created batch leaves one Davka mark in TranZnacky, prefixed vcd: to its number.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TranZnacky where Nazev='Davka' and Znacka in "
                                   "('vcd:260302', 'vcd:260303', 'vcd:260304')")),
              3);
    // What was made is no longer ticked or counted.
    const auto after = BatchComputation(db()).lines();
    EXPECT_FALSE(line(*after, "111")->regularTicked);
    // Procedures already in a batch are out of every line, so nothing is ticked and the total
    // drops to zero.
    EXPECT_EQ(BatchComputation::total(*after), Money());

    // A cancelled number is never given again.
    const auto cancelled = BatchCancellation::cancel(db(), QStringLiteral("260304"));
    // Cancelling a regular batch returns its procedures to 000000 with PorD 0.
    ASSERT_TRUE(cancelled.ok()) << cancelled.message().toStdString();
    EXPECT_EQ(*cancelled,
              QStringLiteral("Dávka 260304 byla zrušena.\nPoložky výkonů jsou uvolněné pro jinou dávku"));
    EXPECT_EQ(batchOf(other), QStringLiteral("000000"));
    EXPECT_EQ(porDOf(other), 0);
    compute(db(), request());
    const CreationRun again = create(db(), request());
    ASSERT_EQ(again.created.size(), 1u);
    // The cancelled row still occupies 260304, so the freed procedure goes into 260305.
    EXPECT_EQ(again.created[0].number, QStringLiteral("260305"));
    EXPECT_EQ(batchOf(other), QStringLiteral("260305"));
}

TEST_F(Batches, CancellingACorrectiveBatchKeepsItsProceduresForCorrection)
{
    // Added as released for correction, so creation puts it in a corrective batch with PorD 2.
    const int p = addProcedure(vzp, QDate(2026, 3, 4), 1, 50, QStringLiteral("01"), 1);
    compute(db(), request());
    ASSERT_EQ(create(db(), request()).created.size(), 1u);
    // Gives the procedure a document number, so the test can see cancellation clear it.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Doklad='0000003' where IDVykonu=:id"),
                          {{QStringLiteral(":id"), p}})
                    .ok());
    ASSERT_EQ(porDOf(p), 2);

    ASSERT_TRUE(BatchCancellation::cancel(db(), QStringLiteral("260301")).ok());
    // A corrective batch's procedures go back to PorD 1, the released state, where a regular
    // batch's go back to 0.
    EXPECT_EQ(porDOf(p), 1);
    EXPECT_EQ(text(QStringLiteral("select Davka || '/' || Doklad from Vykony where IDVykonu=:id"),
                   {{QStringLiteral(":id"), p}}),
              QStringLiteral("000000/0000000"));
    EXPECT_EQ(
        count(QStringLiteral("select PKDavky from Vykony where IDVykonu=:id"), {{QStringLiteral(":id"), p}}),
        0);
    // The DavkyZP row stays, with kind X, which keeps its number taken.
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("260301/X/111")});
    // One zcd: mark records the cancellation.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TranZnacky where Znacka='zcd:260301'")), 1);
    // The freed procedure is counted as corrective again.
    EXPECT_EQ(line(compute(db(), request()), "111")->corrective.procedures, 1);

    // A second cancellation changes nothing; nor does an unknown number.
    const auto twice = BatchCancellation::cancel(db(), QStringLiteral("260301"));
    // A second cancellation of the same number is refused with a message and leaves PorD as it
    // was.
    EXPECT_EQ(twice.message(),
              QStringLiteral("Zrušení dávky 260301 se neprovedlo.\nDávka 260301 již byla zrušena."));
    EXPECT_EQ(porDOf(p), 1);
    EXPECT_EQ(BatchCancellation::cancel(db(), QStringLiteral("260399")).message(),
              QStringLiteral("Zrušení dávky 260399 se neprovedlo.\nDávka 260399 neexistuje."));
    // Refused cancellations add no further mark.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TranZnacky where Znacka='zcd:260301'")), 1);
}

TEST_F(Batches, AFailedBatchLeavesNothingBehindAndTheRunGoesOn)
{
    // One procedure per insurer, both on 2 March, so the computation makes a line for each.
    const int taken = addProcedure(vzp, QDate(2026, 3, 2), 1, 100);
    const int other = addProcedure(cpzp, QDate(2026, 3, 2), 1, 100);
    compute(db(), request());
    // Changed after the computation: the 111 batch finds nothing to take once it has its row.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Datum='2026-04-02' where IDVykonu=:id"),
                          {{QStringLiteral(":id"), taken}})
                    .ok());
    const CreationRun run = create(db(), request());
    // Only the 111 batch fails, and its text equals what the callback was told.
    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_TRUE(run.failures[0].startsWith(QStringLiteral("Běžná dávka pro ZP 111 se neprovedla\n")))
        << run.failures[0].toStdString();
    EXPECT_EQ(told, run.failures);
    ASSERT_EQ(run.created.size(), 1u);
    EXPECT_EQ(run.created[0].number, QStringLiteral("260301")); // the failed one's number was not used up
    // The 111 row inserted before its procedures were found missing is gone, leaving only the 205
    // row.
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("260301/1/205")});
    EXPECT_EQ(batchOf(taken), QStringLiteral("000000"));
    EXPECT_EQ(porDOf(taken), 0);
    EXPECT_EQ(batchOf(other), QStringLiteral("260301"));
    // Only the 205 batch's mark remains.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TranZnacky")), 1);
    // The failed batch's transaction was rolled back and none is left open.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_F(Batches, TheHundredthBatchOfAMonthIsRefused)
{
    // A row numbered 260399 uses up the last two-digit sequence of March 2026.
    ASSERT_TRUE(db().exec(QStringLiteral(
                              "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, "
                              "Body, HodBodu, Faktura) values ('11111111', '260399', '111', '1', '1', "
                              "'2026-03-31', 1, 30, 100, 1.05, 0)"))
                    .ok());
    const int p = addProcedure(vzp, QDate(2026, 3, 2), 1, 100);
    compute(db(), request());
    const CreationRun run = create(db(), request());
    EXPECT_TRUE(run.created.empty());
    ASSERT_EQ(run.failures.size(), 1);
    // The refusal names the month as YYMM and the last number used.
    EXPECT_EQ(run.failures[0],
              QStringLiteral("Běžná dávka pro ZP 111 se neprovedla\nPro měsíc 2603 je již vytvořeno "
                             "99 dávek (poslední číslo 260399), další dávku nelze očíslovat."));
    EXPECT_EQ(batchOf(p), QStringLiteral("000000"));
    // Only the row inserted above; the refused batch wrote nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 1);
    // The next month starts again at 01.
    const BatchRequest april{kFacility, QDate(2026, 4, 30), QStringLiteral("1")};
    // With the cut-off at 30 April, the March procedure is picked up again and numbered 260401.
    compute(db(), april);
    ASSERT_EQ(create(db(), april).created.size(), 1u);
    EXPECT_EQ(batchOf(p), QStringLiteral("260401"));
}

TEST_F(Batches, FacilityWithoutParametersOrContractCodesIsRefused)
{
    const QString hint =
        QStringLiteral("\nNelze pokračovat!\n(Číselníky - Parametry - Smluvní kódy (IČZ/IČP))");
    // 55555555 has SmlZariz filled, SmlPrac empty and SmlOdb only spaces; checkFacility counts
    // spaces-only as blank.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb) values "
                                         "('Bez kódů', '55555555', '', '   ')"))
                    .ok());
    // 44444444 has no Param row at all, so all three fields are blank and the message says the
    // facility has no parameters.
    struct Case
    {
        const char* icz;
        QStringList blank;
        QString message;
    } cases[] = {
        {"44444444",
         {QStringLiteral("SmlZariz"), QStringLiteral("SmlPrac"), QStringLiteral("SmlOdb")},
         QStringLiteral("Pracoviště IČZ 44444444 nemá parametry pracoviště.") + hint},
        {"55555555",
         {QStringLiteral("SmlPrac"), QStringLiteral("SmlOdb")},
         QStringLiteral("Nejsou vyplněny základní parametry pracoviště.") + hint},
    };
    addProcedure(vzp, QDate(2026, 3, 2), 1, 100);
    for (const Case& c : cases) {
        // checkFacility lists the blank fields; create then refuses with the matching message
        // before writing anything.
        const auto check = BatchCreation::checkFacility(db(), QString::fromLatin1(c.icz));
        EXPECT_EQ(check.blankFields, c.blank) << c.icz;
        compute(db(), request(QString::fromLatin1(c.icz)));
        // No callback is given; the refusal comes back in the returned status.
        const auto run = BatchCreation(db(), {}).create(request(QString::fromLatin1(c.icz)));
        EXPECT_EQ(run.message(), c.message) << c.icz;
    }
    EXPECT_TRUE(BatchCreation::checkFacility(db(), kFacility).status.ok());
    // Neither refused facility left a DavkyZP row, and kFacility passes the check.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 0);
}

TEST_F(Batches, NothingToBillMakesNothing)
{
    // The only procedure lies after the cut-off, so every line is zero.
    addProcedure(vzp, QDate(2026, 4, 2), 1, 100);
    compute(db(), request());
    const CreationRun run = create(db(), request());
    EXPECT_TRUE(run.nothingToBill);
    // The zero total is told once through the callback, and no row is written.
    EXPECT_EQ(told, QStringList{QStringLiteral("Celková částka je nulová.\nNejsou data pro dávku.")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 0);
}

// Two workstations, each on its own connection and thread, with their own computations.
TEST_F(Batches, TwoWorkstationsAtOnceNeverShareANumberOrAProcedure)
{
    // Each day adds one procedure per insurer for each facility: staff 01 bill kFacility and staff
    // 03 bill kOtherFacility.
    for (int i = 0; i < 3; ++i) {
        addProcedure(vzp, QDate(2026, 3, 2 + i), 1, 100);
        addProcedure(cpzp, QDate(2026, 3, 2 + i), 1, 100);
        addProcedure(vzp, QDate(2026, 3, 2 + i), 1, 100, QStringLiteral("03"));
        addProcedure(cpzp, QDate(2026, 3, 2 + i), 1, 100, QStringLiteral("03"));
    }
    // Round 1: both bill the same facility. Round 2: both bill the other one, each its own insurer, so
    // that both create batches at the same moment.
    struct Round
    {
        QString facility;
        // Null means tick everything; otherwise each workstation ticks only its own insurer's
        // regular batch.
        const char* insurer[2];
    } rounds[] = {{kFacility, {nullptr, nullptr}}, {kOtherFacility, {"111", "205"}}};
    // Both threads wait once after computing and once after creating, so their creations start
    // together and the rounds stay in step.
    std::barrier sync(2);
    std::vector<QString> failures[2];
    auto workstation = [&](int which) {
        // Each thread opens its own connection from the fixture's parameters.
        Database own;
        if (!own.open(t->params()))
            return;
        for (const Round& round : rounds) {
            BatchComputation c(own);
            const BatchRequest r{round.facility, kCutoff, QStringLiteral("1")};
            c.prepare();
            if (round.insurer[which]) {
                c.tickAll(false, false);
                c.tick(QString::fromLatin1(round.insurer[which]), BatchKind::Regular, true);
            } else {
                c.tickAll(true, true);
            }
            c.compute(r);
            sync.arrive_and_wait();
            const auto run = BatchCreation(own, {}).create(r);
            // Only the failures are kept, and a run refused as a whole adds none.
            if (run)
                for (const QString& f : run->failures)
                    failures[which].push_back(f);
            sync.arrive_and_wait();
        }
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();

    // Two batches per facility, none made twice.
    EXPECT_EQ(numbers().size(), 4);
    QStringList seen;
    for (const QString& n : numbers())
        seen << n.left(6);
    // Numbers are shared across facilities and come out consecutive, with no gap and no repeat.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("260301"), QStringLiteral("260302"), QStringLiteral("260303"),
                                 QStringLiteral("260304")}));
    // In round 1 one workstation made both batches; the other found their procedures taken.
    EXPECT_EQ(failures[0].size() + failures[1].size(), 2u);
    // Every procedure ended up in a regular batch with a number.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where PorD<>1 or Davka='000000'")), 0);
    // Every batch holds exactly the procedures marked with it.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from DavkyZP where Vykony<>(select count(*) from Vykony v "
                             "where v.PKDavky=DavkyZP.IDDavky and v.Davka=DavkyZP.Davka)")),
        0);
    // No procedure sits in a batch whose facility differs from its staff's facility or whose
    // insurer differs from its own.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from Vykony v join Pracov p on p.Kod=v.RHPrac join DavkyZP d on "
                  "d.IDDavky=v.PKDavky where d.ICZ<>p.ICZ or d.KodZP<>v.KodZP")),
              0);
}

} // namespace
