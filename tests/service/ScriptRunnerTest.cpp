/*
 * Tests ScriptRunner in two ways. One test checks its comment stripping on plain strings. The
 * others run SQL script files against a fresh TestDatabase. The fixture writes each script into
 * the scratch program folder and counts PSC rows afterwards to see what a run left in the table.
 * One run drives the progress and stop callbacks. Another meets a table held by a second
 * connection and expects the busy error as a Czech message.
 */
#include "data/Database.h"
#include "service/ScriptRunner.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::testEngine;

namespace {

// Each test gets its own database, created only after the engine check has had the chance to skip
// the test.
class ScriptRunnerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        database = std::make_unique<TestDatabase>();
    }

    // Every call overwrites the same test.SQL and returns its full path. A failed open is only an
    // expectation, so the test goes on and the run then fails on the script.
    QString script(const QString& text)
    {
        const QString path = QDir(database->programDir()).filePath(QStringLiteral("test.SQL"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // A failed count gives an empty QVariant through valueOr, whose toInt is 0, so a broken query
    // reads as an empty table.
    int postalCodes() { return database->db().scalar(QStringLiteral("select count(*) from PSC")).valueOr({}).toInt(); }

    std::unique_ptr<TestDatabase> database;
};

// The second insert spans a line break, so a statement ends at its semicolon and not at the end of
// a line.
const QString kThreeRows = QStringLiteral("insert into PSC (PSC, Misto) values ('11000', 'Praha 1');\n"
                                          "insert into PSC (PSC, Misto)\n values ('60200', 'Brno');\n"
                                          "insert into PSC (PSC, Misto) values ('70030', 'Ostrava');\n");

} // namespace

TEST(ScriptRunnerText, CommentsAreRemovedButQuotedTextIsKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"-- PSČ pro Prahu;", ""},
        {"/* a; */ ;", ";"},
        {"insert into PSC values ('1--2', '/*x*/'); -- end", "insert into PSC values ('1--2', '/*x*/');"},
        {"-- first\ninsert into T values (1);", "insert into T values (1);"},
        {"select 1 /* inner */ + 2;", "select 1   + 2;"},
        {"/* never closed;", ""},
    };
    for (const auto& [text, kept] : cases)
        EXPECT_EQ(ScriptRunner::withoutComments(QString::fromUtf8(text)), QString::fromUtf8(kept)) << text;
}

TEST_F(ScriptRunnerFixture, ProgressIsToldAndStopEndsAfterTheCurrentStatement)
{
    ScriptRunner runner(database->db());
    QList<int> progress;
    runner.setProgress([&](int inserts) { progress << inserts; });
    // The predicate turns true after the second progress call, so stop must be checked after each
    // statement's report. The third insert never runs.
    runner.setStopRequested([&] { return progress.size() == 2; });
    const ScriptRunner::Outcome outcome = runner.run(script(kThreeRows));

    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.inserts, 2);
    EXPECT_EQ(progress, (QList<int>{1, 2}));
    EXPECT_EQ(postalCodes(), 2);
}

TEST_F(ScriptRunnerFixture, ADatabaseHeldByAnotherWorkstationIsSaidInCzech)
{
    // The other workstation holds the table in a write transaction; this one waits only briefly.
    auto other = database->openAnother();
    ASSERT_TRUE(other->begin().ok());
    // On PostgreSQL the other connection takes an explicit exclusive lock and this connection
    // waits at most 300 ms. On SQLite an uncommitted insert holds the write lock and busy_timeout
    // bounds the wait.
    if (testEngine() == Engine::PostgreSQL) {
        ASSERT_TRUE(other->exec(QStringLiteral("lock table PSC in exclusive mode")).ok());
        ASSERT_TRUE(database->db().exec(QStringLiteral("set lock_timeout = 300")).ok());
    } else {
        ASSERT_TRUE(other->exec(QStringLiteral("insert into PSC (PSC, Misto) values ('10000', 'Praha 10')")).ok());
        ASSERT_TRUE(database->db().query(QStringLiteral("pragma busy_timeout = 300")).ok());
    }
    const ScriptRunner::Outcome outcome = ScriptRunner(database->db()).run(script(kThreeRows));
    // The other connection rolls back only after the run, so its own row never reaches the count
    // below.
    other->rollback();

    EXPECT_FALSE(outcome.ok);
    // The first statement already fails, so the message names statement 1 followed by the
    // program's busy text.
    EXPECT_EQ(outcome.message, QStringLiteral("Chyba v příkazu 1\n") + Database::busyMessage());
    // None of the engine's English lock or timeout wording may leak into the message.
    for (const char* english : {"locked", "timeout", "canceling", "lock"})
        EXPECT_FALSE(outcome.message.contains(QLatin1String(english), Qt::CaseInsensitive)) << english;
    // Zero rows means no script row was kept and the other workstation's insert was rolled back.
    EXPECT_EQ(postalCodes(), 0);
}
