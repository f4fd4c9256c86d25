/*
 * Tests TableBrowser::open, which fills a Dataset from text written as what follows a select
 * keyword. It accepts one read-only statement and refuses anything that writes. Each test starts
 * from a fresh database holding two postal codes. Accepted and refused texts are checked both on
 * the Dataset and on the table. The connection must be left with no open transaction and must
 * still be able to write.
 */
#include "data/Dataset.h"
#include "service/TableBrowser.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::testEngine;

namespace {

class TableBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // The database is emplaced only after the engine check, so a skipped test creates none.
        database.emplace();
        ASSERT_TRUE(db().exec(QStringLiteral("insert into PSC (PSC, Misto) values ('11000', 'Praha 1'), "
                                             "('60200', 'Brno')"))
                        .ok());
    }
    Database& db() { return database->db(); }
    int postalCodes() { return db().scalar(QStringLiteral("select count(*) from PSC")).valueOr({}).toInt(); }

    std::optional<TestDatabase> database;
};

TEST_F(TableBrowserTest, ShowsWhatASelectReturns)
{
    Dataset result(db());
    // A single trailing semicolon is still one statement.
    ASSERT_TRUE(TableBrowser::open(result, QStringLiteral("* from PSC order by PSC;")).ok());
    ASSERT_EQ(result.recordCount(), 2);
    result.last();
    EXPECT_EQ(result.value(QStringLiteral("Misto")).toString(), QStringLiteral("Brno"));
    Dataset quoted(db());
    // The semicolon inside quotes and the one after the line comment start no second statement.
    // Both rows differ from the quoted text, so both are returned.
    EXPECT_TRUE(TableBrowser::open(quoted, QStringLiteral("PSC from PSC where Misto <> 'a;b' -- ; drop")).ok());
    EXPECT_EQ(quoted.recordCount(), 2);
    // The connection writes again afterwards.
    EXPECT_TRUE(db().exec(QStringLiteral("delete from PSC where PSC='11000'")).ok());
    EXPECT_EQ(postalCodes(), 1);
}

TEST_F(TableBrowserTest, RefusesEveryWritingStatement)
{
    // Each text either follows a select with a writing statement, is a write on its own, or is
    // empty. Every one must be refused.
    QStringList typed = {
        QStringLiteral("* from PSC; delete from PSC"),
        QStringLiteral("* from PSC;\ndrop table PSC"),
        QStringLiteral("1; update PSC set Misto='X'"),
        QStringLiteral("1 /* */; insert into PSC (PSC, Misto) values ('1', 'X')"),
        QStringLiteral("delete from PSC"),
        QStringLiteral("update PSC set Misto='X'"),
        QStringLiteral("drop table PSC"),
        QStringLiteral(""),
    };
    // These are selects that write on PostgreSQL: select into creates a table and nextval moves a
    // sequence on.
    if (testEngine() == Engine::PostgreSQL) {
        // Writes a select could make: a new table, a sequence moved on.
        typed << QStringLiteral("* into KopiePSC from PSC")
              << QStringLiteral("nextval(pg_get_serial_sequence('pacienti', 'idpacienta'))");
    }
    // A fresh Dataset per text checks that a refusal leaves it inactive, the rows and table
    // intact, and no transaction open.
    for (const QString& text : typed) {
        Dataset result(db());
        const Status s = TableBrowser::open(result, text);
        EXPECT_FALSE(s.ok()) << text.toStdString();
        EXPECT_FALSE(s.message().isEmpty());
        EXPECT_FALSE(result.isActive()) << text.toStdString();
        EXPECT_EQ(postalCodes(), 2) << text.toStdString();
        EXPECT_TRUE(db().tableExists(QStringLiteral("PSC")));
        EXPECT_EQ(db().transactionDepth(), 0);
    }
    // The refused select into must not have created its table either.
    EXPECT_FALSE(db().tableExists(QStringLiteral("KopiePSC")));
    EXPECT_TRUE(db().exec(QStringLiteral("delete from PSC")).ok()) << "the connection writes again";
}

} // namespace
