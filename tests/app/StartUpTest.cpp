/*
 * Checks the start-up rules without a window. backupOverdue decides the reminder from the last
 * backup date. postConnectInit reads the facility, backup date, duplex flag and staff from a
 * connected database, resets the selection table, and closes the database when its data version is
 * wrong, reporting through the message callback.
 */
#include "app/StartUp.h"
#include "data/Database.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

TEST(StartUp, BackupReminderAfterThirtyDays)
{
    // 30 days back is not yet overdue, 31 is, and a null date, meaning no backup yet, counts as
    // overdue.
    const QDate today(2026, 12, 12);
    EXPECT_FALSE(StartUp::backupOverdue(today.addDays(-30), today));
    EXPECT_TRUE(StartUp::backupOverdue(today.addDays(-31), today));
    EXPECT_TRUE(StartUp::backupOverdue(QDate(), today));
}

TEST(StartUp, PostConnectInitReadsTheFacilityAndResetsTheSelection)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Param (SmlZariz, Archiv, PDuplex) values ('11223344', :d, '1')"),
                        {{QStringLiteral(":d"), today.addDays(-30)}})
                    .ok());
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Vyber (ICZ, Pocet) values ('x', 5)")).ok());
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Vyber (ICZ) values ('y')")).ok());
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Pracov (Kod, UzP) values ('07', 'A')")).ok());

    // From Kod 07 with rights A as the only staff member it derives soleAdminCode 7. A backup 30
    // days back is not overdue, and PDuplex '1' turns duplex on.
    StartUpState state = StartUp::postConnectInit(db, {}, {}, today);
    EXPECT_TRUE(state.dataVersionOk);
    EXPECT_EQ(state.facilityIcz, QStringLiteral("11223344"));
    EXPECT_FALSE(state.backupOverdue);
    EXPECT_TRUE(state.duplex);
    EXPECT_EQ(state.soleAdminCode, 7);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Vyber"))->toInt(), 1);
    // The two Vyber rows are replaced by one whose ICZ is eight spaces.
    EXPECT_EQ(db.scalar(QStringLiteral("select ICZ from Vyber"))->toString(), QString(8, QLatin1Char(' ')));

    // A second staff member means logins again; a sole user without rights does not skip them.
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Pracov (Kod, UzP) values ('08', 'U')")).ok());
    // With a second member the code drops to 0. It stays 0 when the only one left has rights U.
    EXPECT_EQ(StartUp::postConnectInit(db, {}, {}, today).soleAdminCode, 0);
    ASSERT_TRUE(db.exec(QStringLiteral("delete from Pracov where Kod='07'")).ok());
    EXPECT_EQ(StartUp::postConnectInit(db, {}, {}, today).soleAdminCode, 0);
}

TEST(StartUp, WrongVersionClosesTheDatabase)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    // A data version above the program's gives two messages in order and leaves the connection
    // closed.
    ASSERT_TRUE(t.db().exec(QStringLiteral("update VerDat set VerDat=20")).ok());
    QStringList messages;
    StartUpState state = StartUp::postConnectInit(
        t.db(), [&](MessageKind, const QString& text) { messages << text; }, {}, QDate::currentDate());
    EXPECT_FALSE(state.dataVersionOk);
    EXPECT_FALSE(t.db().isOpen());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Data pochází z vyšší verze programu."),
                                     QStringLiteral("Chybná verze datového souboru.\r\n     Databázi nelze použít!")}));
}
