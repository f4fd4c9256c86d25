/*
 * Exercises the schema against a live database engine. Each test starts with
 * VELMORA_REQUIRE_ENGINE and then builds a fresh TestDatabase. The tests cover template rows, how
 * literals and bound values come back, constraint errors and their classification, Czech
 * collation, named transactions and dialect helpers. Statements go through Database::exec and
 * Database::scalar, whose results carry an ok state and a message; lastErrorKind classifies what
 * refused a failing statement.
 */
#include "data/Database.h"
#include "data/Money.h"
#include "data/SchemaBuilder.h"
#include "support/TestDatabase.h"

#include <QDate>

#include <ctime>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// Returns the scalar result as text. On failure it records a non-fatal failure carrying the driver
// message and returns an empty string, so the caller's comparison fails instead of dereferencing
// an empty result.
QString text(Database& db, const QString& sql)
{
    auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r ? r->toString() : QString();
}

} // namespace

TEST(Schema, NewDatabaseHasTemplateRows)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    // The single VerDat value must read 19, and the template tables must hold the counted rows and
    // the sample values below.
    EXPECT_EQ(t.db().scalar(QStringLiteral("select VerDat from VerDat"))->toInt(), 19);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from TypPoj"))->toInt(), 5);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from ZdrPoj"))->toInt(), 7);
    EXPECT_EQ(text(t.db(), QStringLiteral("select Nazev from StatDiag where Radek='19'")),
              QStringLiteral("Ostatní diagnózy"));
    EXPECT_EQ(text(t.db(), QStringLiteral("select DodNaz from ZdrPoj where KodZP='207'")),
              QStringLiteral("bank, pojišťoven a stavebnictví"));
    // Every diagnosis of a chapter falls inside its text bounds.
    EXPECT_EQ(text(t.db(), QStringLiteral("select Radek from StatDiag where 'M5456'>=DiagOd and 'M5456'<=DiagDo")),
              QStringLiteral("12"));
}

// Inserts values as literal SQL, the way scripts write them, then reads them back.
TEST(Schema, ScriptLiteralsKeepWidthAndExactValues)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    // Values written the way scripts write them, as literals.
    ASSERT_TRUE(db.exec(QStringLiteral("insert into ZdrPoj (KodZP, Zkratka, HodBodu, KodOkr) "
                                       "values ('7', 'X''Y', 0.85, '')"))
                    .ok());
    // KodZP is stored at a fixed width, so '7' comes back followed by two blanks. The empty KodOkr
    // comes back as four blanks.
    EXPECT_EQ(text(db, QStringLiteral("select KodZP from ZdrPoj where KodZP='7'")), QStringLiteral("7  "));
    EXPECT_EQ(text(db, QStringLiteral("select KodOkr from ZdrPoj where KodZP='7'")), QStringLiteral("    "));
    // The lookup with '7  ' finds the row stored from '7', and the doubled quote in the literal is
    // stored as a single one.
    EXPECT_EQ(text(db, QStringLiteral("select Zkratka from ZdrPoj where KodZP='7  '")), QStringLiteral("X'Y"));
    // The literal 0.85 must read back as exactly 85 haléře, with no binary-fraction drift.
    EXPECT_EQ(Money::fromVariant(*db.scalar(QStringLiteral("select HodBodu from ZdrPoj where KodZP='7'")))->halere(),
              85);
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Faktury (CisFa, Celkem, DatumVyst) "
                                       "values ('000001', 1234567.89, '2026-03-31')"))
                    .ok());
    EXPECT_EQ(Money::fromVariant(*db.scalar(QStringLiteral("select Celkem from Faktury")))->toString(),
              QStringLiteral("1234567.89"));
    // A QDate bound to a parameter must match the date written earlier as a text literal.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Faktury where DatumVyst=:d"),
                        {{QStringLiteral(":d"), QDate(2026, 3, 31)}})
                  ->toInt(),
              1);
}

// Stores a date-time and a date-only value under a zone east of UTC and checks that neither moves.
TEST(Schema, DateTimesKeepTheirWallClockTime)
{
    VELMORA_REQUIRE_ENGINE();
    // A zone east of UTC shows a shift to UTC at once.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Prague");
    // tzset makes the C library reread TZ; without it, local-time conversions would keep the old
    // zone.
    tzset();
    TestDatabase t;
    const QDateTime midnight(QDate(2024, 1, 5), QTime(0, 0));
    const QDateTime evening(QDate(2024, 1, 5), QTime(23, 30));
    ASSERT_TRUE(t.db()
                    .exec(QStringLiteral("insert into VykOpr (IDVykonu, Zmena, Datum) values (1, :a, :b)"),
                          {{QStringLiteral(":a"), evening}, {QStringLiteral(":b"), midnight}})
                    .ok());
    // A bound date finds the row whose midnight value was stored, so nothing shifted that value
    // into the previous day.
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from VykOpr where Datum=:d"),
                            {{QStringLiteral(":d"), QDate(2024, 1, 5)}})
                  ->toInt(),
              1);
    const QVariant stored = *t.db().scalar(QStringLiteral("select Zmena from VykOpr"));
    // The first 19 characters of the stored text are the seconds-precision wall-clock time.
    // Replacing T with a blank lets either ISO form parse, and the result must equal the evening
    // time as written.
    EXPECT_EQ(QDateTime::fromString(stored.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              evening);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

// Quotes, a percent sign, an underscore, backslashes and Czech letters must survive a bound insert
// and come back identical.
TEST(Schema, TextsRoundTripUnchanged)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    const QString tricky = QStringLiteral("O'Brien \"100 %\" _a\\b\\n Žluťoučký kůň");
    ASSERT_TRUE(t.db()
                    .exec(QStringLiteral("insert into TextKom (Poradi, Komentar) values (1, :t)"),
                          {{QStringLiteral(":t"), tricky}})
                    .ok());
    EXPECT_EQ(text(t.db(), QStringLiteral("select Komentar from TextKom")), tricky);
}

// Each statement must be refused by the server's own constraints, and lastErrorKind must name the
// rule: foreign key, duplicate key or a value too long.
TEST(Schema, ServerRefusesWhatTheRulesForbid)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Pacienti (RC, Prijmeni) values ('8501010005', 'NOVÁK')")).ok());
    // The key of the single patient inserted above is reused by both referral inserts below.
    const int patient = db.scalar(QStringLiteral("select IDPacienta from Pacienti"))->toInt();

    // A referral naming an unknown doctor.
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Zadanky (PKPacienta, LekarICZ, KodZP) values (:p, '99999999', '111')"),
                         {{QStringLiteral(":p"), patient}})
                     .ok());
    EXPECT_EQ(db.lastErrorKind(), SqlErrorKind::ForeignKey);
    // The same birth number twice.
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Pacienti (RC, Prijmeni) values ('8501010005', 'JINÝ')")).ok());
    EXPECT_EQ(db.lastErrorKind(), SqlErrorKind::DuplicateKey);
    // A code longer than its column.
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Pracov (Kod) values ('123')")).ok());
    EXPECT_EQ(db.lastErrorKind(), SqlErrorKind::ValueTooLong);
    // A second facility with the same IČZ.
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Param (SmlZariz) values ('12345678')")).ok());
    // The second identical SmlZariz insert must fail; its error kind is not checked.
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Param (SmlZariz) values ('12345678')")).ok());
    // An insurer in use cannot go.
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Lekari (ICZ) values ('11111111')")).ok());
    ASSERT_TRUE(db.exec(QStringLiteral("insert into Zadanky (PKPacienta, LekarICZ, KodZP) values (:p, '11111111', '111')"),
                        {{QStringLiteral(":p"), patient}})
                    .ok());
    // With a referral pointing at insurer 111 and doctor 11111111, neither that insurer nor the
    // doctor may be deleted.
    EXPECT_FALSE(db.exec(QStringLiteral("delete from ZdrPoj where KodZP='111'")).ok());
    EXPECT_EQ(db.lastErrorKind(), SqlErrorKind::ForeignKey);
    EXPECT_FALSE(db.exec(QStringLiteral("delete from Lekari")).ok());
}

// Checks sort order and case-insensitive search with Czech letters.
TEST(Schema, CzechOrderAndCaseInsensitiveSearch)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    const QStringList names = {QStringLiteral("CHALUPA"), QStringLiteral("ČERNÝ"), QStringLiteral("HORÁK"),
                               QStringLiteral("CIBULKA"), QStringLiteral("DVOŘÁK"), QStringLiteral("ŠVEC"),
                               QStringLiteral("SVOBODA")};
    // Each patient gets a distinct RC counting up from 1001, because RC values must be unique.
    int n = 1000;
    for (const QString& name : names)
        ASSERT_TRUE(db.exec(QStringLiteral("insert into Pacienti (RC, Prijmeni) values (:rc, :name)"),
                            {{QStringLiteral(":rc"), QString::number(++n)}, {QStringLiteral(":name"), name}})
                        .ok());
    auto q = db.query(QStringLiteral("select Prijmeni from Pacienti order by Prijmeni"));
    QStringList ordered;
    while (q->next())
        ordered << q->value(0).toString();
    // Czech order puts CH after H, Č after C and Š after S, treating each as a letter of its own.
    EXPECT_EQ(ordered, (QStringList{"CIBULKA", "ČERNÝ", "DVOŘÁK", "HORÁK", "CHALUPA", "SVOBODA", "ŠVEC"}));
    // Upper-casing both the column and the pattern gives a case-insensitive LIKE; toUpper turns
    // the pattern dvoř% into DVOŘ%.
    auto found = db.scalar(QStringLiteral("select Prijmeni from Pacienti where upper(Prijmeni) like :p"),
                           {{QStringLiteral(":p"), QStringLiteral("dvoř%").toUpper()}});
    EXPECT_EQ(found->toString(), QStringLiteral("DVOŘÁK"));
    // likeIgnoringCase supplies the dialect's case-insensitive LIKE operator, so the mixed-case
    // pattern finds ČERNÝ. lower must also turn Č into č.
    auto lower = db.scalar(QStringLiteral("select lower(Prijmeni) from Pacienti where Prijmeni %1 :p").arg(db.dialect().likeIgnoringCase()),
                           {{QStringLiteral(":p"), QStringLiteral("Čer%")}});
    EXPECT_EQ(lower->toString(), QStringLiteral("černý"));
}

// beginNamed opens a transaction named Davka with a mark text. Rolling it back discards its
// insert, and committing keeps the insert, after which the mark text is found in TranZnacky.
TEST(Schema, NamedTransactionRollsBackItsMark)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    ASSERT_TRUE(db.beginNamed(QStringLiteral("Davka"), QStringLiteral("Dávky 12/2026")).ok());
    ASSERT_TRUE(db.exec(QStringLiteral("insert into DavkyZP (Davka) values ('261201')")).ok());
    ASSERT_TRUE(db.rollbackNamed(QStringLiteral("Davka")).ok());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from DavkyZP"))->toInt(), 0);
    // The same name can be begun again once the earlier transaction under that name has ended.
    ASSERT_TRUE(db.beginNamed(QStringLiteral("Davka"), QStringLiteral("Dávky 12/2026")).ok());
    ASSERT_TRUE(db.exec(QStringLiteral("insert into DavkyZP (Davka) values ('261201')")).ok());
    ASSERT_TRUE(db.commitNamed(QStringLiteral("Davka")).ok());
    EXPECT_EQ(text(db, QStringLiteral("select Znacka from TranZnacky")), QStringLiteral("Dávky 12/2026"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from DavkyZP"))->toInt(), 1);
}

// Checks the dialect helpers for temporary tables and date arithmetic, plus facts the server
// reports about itself.
TEST(Schema, TemporaryTablesAndServerFacts)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    const SqlDialect& sql = db.dialect();
    // tempTableExistsQuery must return null while the table is absent and a non-null value once it
    // has been created.
    EXPECT_TRUE(db.scalar(sql.tempTableExistsQuery(), {{QStringLiteral(":name"), QStringLiteral("VypUVx")}})
                    ->isNull());
    ASSERT_TRUE(db.exec(sql.createTempTable(QStringLiteral("VypUVx"), {{QStringLiteral("RC"), Schema::Type::Char, 10},
                                                                   {QStringLiteral("Body"), Schema::Type::Int}})).ok());
    EXPECT_FALSE(db.scalar(sql.tempTableExistsQuery(), {{QStringLiteral(":name"), QStringLiteral("VypUVx")}})
                     ->isNull());
    EXPECT_TRUE(db.userTables().contains(QStringLiteral("Vykony")));
    // userTables must list the permanent table and must not list the temporary one just created.
    EXPECT_FALSE(db.userTables().contains(QStringLiteral("VypUVx")));
    // serverIdentity must begin with the name engineName gives for the current engine.
    EXPECT_TRUE(db.serverIdentity().startsWith(engineName(db.engine())));
    // dateDiffDays across the end of February in a common year must give 2 days, not 3.
    EXPECT_EQ(db.scalar(QStringLiteral("select %1").arg(sql.dateDiffDays(QStringLiteral("'2026-02-27'"),
                                                                          QStringLiteral("'2026-03-01'"))))
                  ->toInt(),
              2);
}
