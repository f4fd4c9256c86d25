// Two workstations meeting at the moment one of them saves: the faults the four-workstation run found,
// each made to happen on purpose with a second connection.

#include "RecordsFixture.h"

#include "billing/InvoiceStore.h"
#include "records/ProcedureRules.h"

#include <QThread>

#include <thread>

namespace velmora::records::test {

namespace {

class Races : public Practice
{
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
    std::thread second([&] {
        Database other;
        if (Status s = other.open(t->params()); !s) {
            secondError = s.message();
            return;
        }
        auto r = ProcedureRules::save(other, age, childPatient, childReferral, kToday);
        if (!r)
            secondError = r.message();
        else
            secondRefusal = r->refusal.message;
        secondDone = true;
    });
    // The second save must still be waiting for the first one when it commits.
    QThread::msleep(800);
    ASSERT_TRUE(first.commit().ok());
    second.join();
    ASSERT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    ASSERT_TRUE(secondDone);
    EXPECT_EQ(secondRefusal, QStringLiteral(" Pro tento den byl již použit některý z výkonů 21211, 21213, 21215, "
                                            "21217 a nelze tak použít 0955?"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Vykon='09556'")), 0);
}

// The batch picker of two workstations offers the same batch; the first invoice marks it invoiced, and the
// second, numbered after the first was saved, is refused instead of invoicing the batch a second time.
TEST_F(Races, ABatchPickedOnTwoWorkstationsIsInvoicedOnce)
{
    for (const char* sql :
         {"insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura) values ('Rehabilitace Lipová', "
          "'11111111', '11111112', '902', '000007')",
          "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, Faktura) "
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

} // namespace
} // namespace velmora::records::test
