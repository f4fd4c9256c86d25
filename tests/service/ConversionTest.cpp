/*
 * Tests Conversion::run, which empties a table and loads it again from a ".SQL" script found in
 * options.scriptDir, reporting through the option callbacks. Each test gets a fresh TestDatabase
 * whose program directory holds a FileSQL folder for the scripts, and every text passed to tell is
 * collected in told. script() writes the file that run() then loads for the item with the given
 * key. The tests cover a failing statement, what another connection sees during a load, the
 * default staff row, stopping mid-load, switched-off relations and which items count as reloadable
 * code lists.
 */
#include "app/Passwords.h"
#include "data/Database.h"
#include "service/Conversion.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

class ConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        database.emplace();
        // mkpath creates the folder together with any missing parents and also succeeds when the
        // folder already exists.
        scripts = QDir(database->programDir()).filePath(QStringLiteral("FileSQL"));
        QDir().mkpath(scripts);
        options.scriptDir = scripts;
        options.adminPassword = QStringLiteral("zmena");
        // Only the text is kept, in the order told, so tests can count the messages and inspect
        // the first one; the kind is ignored.
        options.tell = [this](MessageKind, const QString& text) { told << text; };
    }
    Database& db() { return database->db(); }
    void script(const char* name, const QString& text)
    {
        // The file name is the script name plus ".SQL", e.g. "PSC" gives "PSC.SQL"; Truncate lets
        // a test rewrite the same script between runs without old statements remaining.
        QFile f(QDir(scripts).filePath(QString::fromLatin1(name) + QStringLiteral(".SQL")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    int rows(const char* table)
    {
        // valueOr({}) turns a failed query into an invalid QVariant, whose toInt() is 0.
        return db().scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).valueOr({}).toInt();
    }
    // Builds count inserts with codes "10001", "10002" and so on; statement number failing names
    // column Neni instead of Misto, so that one fails. With the default 0 none fails, since i
    // starts at 1; with (7, 5) statements 1 to 4 and 6 to 7 are valid.
    static QString postalCodes(int count, int failing = 0)
    {
        QString text;
        for (int i = 1; i <= count; ++i)
            text += i == failing ? QStringLiteral("insert into PSC (PSC, Neni) values ('1000%1', 'X');\n").arg(i)
                                 : QStringLiteral("insert into PSC (PSC, Misto)\n values ('1000%1', 'Místo %1');\n").arg(i);
        return text;
    }
    // The item pointer is dereferenced unchecked, so key must name an existing Conversion item.
    Result<Conversion::ItemOutcome> run(const char* key) { return Conversion::run(db(), *Conversion::item(QString::fromLatin1(key)), options); }

    // Held in an optional so the database is only built in SetUp, after the engine check.
    std::optional<TestDatabase> database;
    QString scripts;
    Conversion::Options options;
    QStringList told;
};

TEST_F(ConversionTest, TheFifthInsertFailingLeavesFourRows)
{
    // The old row proves that the table is emptied before the script loads.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into PSC (PSC, Misto) values ('99999', 'Staré')")).ok());
    script("PSC", postalCodes(7, 5));
    auto r = run("PSC");
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    // inserts counts the statements reached, including the failing fifth one, while the result
    // itself stays ok: the error is only told.
    EXPECT_EQ(r->inserts, 5);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("Chyba v příkazu 5\n"))) << told.first().toStdString();
    EXPECT_EQ(rows("PSC"), 4) << "the old rows were emptied first, the rest of the script skipped";
}

// A group is one transaction: until it ends, every other connection (and whatever a killed conversion
// leaves) has the old table whole, never the emptied or half-loaded one.
TEST_F(ConversionTest, TheOldTableStandsUntilTheGroupEnds)
{
    ASSERT_TRUE(db().exec(QStringLiteral("insert into PSC (PSC, Misto) values ('99999', 'Staré')")).ok());
    script("PSC", postalCodes(3));
    // A second connection to the same database watches from outside the conversion's transaction.
    const auto other = database->openAnother();
    QList<int> seen;
    options.progress = [&](int) {
        seen << other->scalar(QStringLiteral("select count(*) from PSC where PSC='99999'")).valueOr({}).toInt();
    };
    auto r = run("PSC");
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    // progress fires once per insert (three here), and each time the other connection still sees
    // the old row, because the delete is not yet committed.
    EXPECT_EQ(seen, (QList<int>{1, 1, 1}));
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from PSC")).valueOr({}).toInt(), 3);
}

TEST_F(ConversionTest, StaffWithoutInsertsGetsTheAdministrator99)
{
    // Both an empty script and one holding only a comment count as a script without inserts.
    for (const QString& text : {QString(), QStringLiteral("-- nikdo;\n")}) {
        told.clear();
        script("Pracov", text);
        auto r = run("Pracovnici");
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
        auto q = db().query(QStringLiteral("select Kod, Prijmeni, Odbornost, UzP, Heslo, Barva from Pracov"));
        ASSERT_TRUE(q.ok() && q->next());
        EXPECT_EQ(q->value(0).toString(), QStringLiteral("99"));
        EXPECT_EQ(q->value(1).toString(), QStringLiteral("Administrátor"));
        EXPECT_EQ(q->value(2).toString(), QStringLiteral("918"));
        EXPECT_EQ(q->value(3).toString(), QStringLiteral("A"));
        EXPECT_TRUE(Passwords::isHash(q->value(4).toString())) << "never stored as typed";
        // The stored hash must verify against options.adminPassword, and the single message told
        // must contain that password.
        EXPECT_EQ(Passwords::verify(q->value(4).toString(), QStringLiteral("zmena")), Passwords::Verdict::Right);
        EXPECT_EQ(q->value(5).toInt(), -16777201);
        EXPECT_FALSE(q->next());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(QStringLiteral("zmena")));
    }
    // Once the script has an insert of its own, only that row is loaded and no administrator is
    // added. The item key "Pracovnici" reads the script named "Pracov".
    script("Pracov", QStringLiteral("insert into Pracov (Kod, Prijmeni, UzP) values ('05', 'Nová', 'A');\n"));
    ASSERT_TRUE(run("Pracovnici").ok());
    EXPECT_EQ(db().scalar(QStringLiteral("select Kod from Pracov")).valueOr({}).toString(), QStringLiteral("05"));
    EXPECT_EQ(rows("Pracov"), 1);
}

TEST_F(ConversionTest, StopEndsAfterTheCurrentStatement)
{
    script("PSC", postalCodes(6));
    bool stop = false;
    // Asks to stop from the second insert on; stopRequested is read after each statement, so
    // exactly two rows remain and the run still ends ok, with nothing told.
    options.progress = [&stop](int inserts) { stop = inserts >= 2; };
    options.stopRequested = [&stop] { return stop; };
    auto r = run("PSC");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->stopped);
    EXPECT_EQ(rows("PSC"), 2);
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(ConversionTest, RelationsAreSwitchedOffForTheLoadAndOnAgain)
{
    // Insurers are replaced while referrals point at them; afterwards the relation guards new rows again.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Pacienti (RC, Prijmeni, KodZP) values ('8001011234', 'A', "
                                         "'111')"))
                    .ok());
    // The patient and doctor give the referral something to point at; the referral with insurer
    // 111 is accepted before the load.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Lekari (ICZ, Prijmeni, Platnost) values ('12345678', 'B', 0)"))
                    .ok());
    auto referral = [this](const char* insurer) {
        return db().exec(QStringLiteral("insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DiagZakl) "
                                        "select IDPacienta, RC, :zp, '12345678', '12345678', 'M545' from Pacienti"),
                         {{QStringLiteral(":zp"), QString::fromLatin1(insurer)}});
    };
    ASSERT_TRUE(referral("111").ok());
    script("ZdrPoj", QStringLiteral("insert into ZdrPoj (KodZP, Zkratka, Nazev) values ('205', 'ČPZP', 'Česká "
                                    "průmyslová');\n"));
    // The script replaces 111 with 205, so afterwards the existing referral points at an insurer
    // that is gone, which the load must let through.
    auto r = run("ZdrPoj");
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    EXPECT_EQ(r->inserts, 1);
    EXPECT_EQ(rows("ZdrPoj"), 1);
    EXPECT_EQ(rows("Zadanky"), 1) << "the referral of the old insurer is kept unchecked";
    EXPECT_FALSE(referral("111").ok()) << "relation ZadZP guards again";
    EXPECT_TRUE(referral("205").ok());

    // A missing script is told and the relations still come back.
    QFile::remove(QDir(scripts).filePath(QStringLiteral("ZdrPoj.SQL")));
    told.clear();
    ASSERT_TRUE(run("ZdrPoj").ok());
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(referral("777").ok());
}

TEST_F(ConversionTest, ADatabaseWithProceduresIsInUse)
{
    EXPECT_FALSE(*Conversion::inUse(db()));
    // Procedures come before their referrals are linked: the relations are off while they load.
    script("Vykony", QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Datum, Vykon, Pocet) "
                                    "values (1, 1, '111', '2026-01-05', '21001', 1);\n"));
    // Empty scripts for VykZadUp and VykDavUp are written so the Vykony load finds them, which
    // keeps told empty.
    script("VykZadUp", {});
    script("VykDavUp", {});
    ASSERT_TRUE(run("Vykony").ok());
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    EXPECT_TRUE(*Conversion::inUse(db()));
    // Collects the keys of items with codeList set, in the order items() gives them, which must be
    // exactly these four.
    std::vector<QString> reloadable;
    for (const Conversion::Item& i : Conversion::items())
        if (i.codeList)
            reloadable.push_back(QString::fromLatin1(i.key));
    EXPECT_EQ(reloadable, (std::vector<QString>{QStringLiteral("PSC"), QStringLiteral("Odbornost"),
                                                QStringLiteral("Diagnozy"), QStringLiteral("VykZP")}));
}

} // namespace
