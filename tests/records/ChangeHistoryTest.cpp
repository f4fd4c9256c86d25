#include "RecordsFixture.h"

#include "records/ChangeHistory.h"

namespace velmora::records::test {

namespace {

// "Vykony U Pocet:1→2" for each entry, to compare a whole history at once.
QStringList summary(const QList<HistoryEntry>& entries)
{
    QStringList lines;
    for (const HistoryEntry& e : entries) {
        QStringList columns;
        for (const HistoryEntry::Change& c : e.changes)
            if (e.action == u'U')
                columns << QStringLiteral("%1:%2→%3").arg(c.column, c.before, c.after);
        lines << QStringLiteral("%1 %2 %3").arg(e.table, QString(e.action), columns.join(u','));
    }
    return lines;
}

} // namespace

using ChangeHistoryTest = Practice;

// The triggers write the history in the writing transaction, whoever writes, so nothing bypasses it.
TEST_F(ChangeHistoryTest, EveryChangeOfThePatientsRecordIsKeptWithWhoWhereAndTheValues)
{
    ASSERT_TRUE(db().setActor(QStringLiteral("02 DVOŘÁK Petr")).ok());
    const int id = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 1, 5));
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Pocet=2 where IDVykonu=:id"), {{QStringLiteral(":id"), id}}).ok());
    // Rewriting what is stored, or only the blanks of a fixed-width code, changes nothing.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Vykon='21111', Pocet=2 where IDVykonu=:id"),
                          {{QStringLiteral(":id"), id}})
                    .ok());
    {
        Transaction dropped(db()); // rolled back: its history goes with it
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Pocet=5 where IDVykonu=:id"), {{QStringLiteral(":id"), id}}).ok());
    }
    ASSERT_TRUE(db().exec(QStringLiteral("delete from Vykony where IDVykonu=:id"), {{QStringLiteral(":id"), id}}).ok());

    const auto row = ChangeHistory::ofRow(db(), QStringLiteral("Vykony"), id);
    ASSERT_TRUE(row.ok()) << row.message().toStdString();
    EXPECT_EQ(summary(*row), (QStringList{QStringLiteral("Vykony I "), QStringLiteral("Vykony U Pocet:1→2"),
                                          QStringLiteral("Vykony D ")}));
    const HistoryEntry& inserted = row->first();
    EXPECT_EQ(inserted.who, QStringLiteral("02 DVOŘÁK Petr"));
    EXPECT_TRUE(inserted.station.startsWith(QStringLiteral("Velmora-"))) << inserted.station.toStdString();
    EXPECT_TRUE(inserted.when.isValid());
    EXPECT_TRUE(inserted.changesText().contains(QStringLiteral("Datum: 05.01.2026"))) << inserted.changesText().toStdString();
    EXPECT_TRUE(row->last().changesText().contains(QStringLiteral("Vykon: 21111")));

    // The patient's history holds the patient, the referral and the procedure, deleted or not.
    const auto patient = ChangeHistory::ofPatient(db(), adult);
    ASSERT_TRUE(patient.ok());
    QStringList tables;
    for (const HistoryEntry& e : *patient)
        tables << e.table + u' ' + e.action;
    EXPECT_EQ(tables, (QStringList{QStringLiteral("Pacienti I"), QStringLiteral("Zadanky I"), QStringLiteral("Vykony I"),
                                   QStringLiteral("Vykony U"), QStringLiteral("Vykony D")}));

    EXPECT_FALSE(ChangeHistory::ofRow(db(), QStringLiteral("Pracov"), 1).ok());
}

} // namespace velmora::records::test
