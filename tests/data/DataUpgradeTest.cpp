/*
 * Runs DataUpgrade against hand-written fixture databases of older data versions and checks that
 * each ends with the same columns as a freshly built database, its data carried over and
 * converted. The Upgrade helper collects every text the upgrade reports, so tests compare the
 * whole message list. expectCurrentShape holds the checks every successful upgrade must pass: the
 * version, the column set, facility numbering and its unique IČZ, hashed passwords and the patient
 * history the database now keeps. The other tests cover a database already current, a failed step
 * that stops at the last completed version and resumes on the next run, a failed move of the
 * version out of Param, refused versions and a database of another program.
 */
#include "app/Passwords.h"
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/Money.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// Pairs a DataUpgrade with the texts it reports. messages is declared before upgrade, so it is
// constructed first and the lambda, which captures this, always appends to a live list.
struct Upgrade
{
    explicit Upgrade(Database& db)
        : upgrade(db, [this](MessageKind, const QString& text) { messages << text; })
    {
    }
    QStringList messages;
    DataUpgrade upgrade;
};

// ASSERT_TRUE in a void helper returns from the helper only, not from the calling test; the
// failure is still recorded, with the failing SQL and the database's message.
void exec(Database& db, const QString& sql)
{
    auto r = db.exec(sql);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.message().toStdString();
}

// On a failed query the failure is recorded and an empty QString returned, so the result is never
// dereferenced and the comparison that follows simply fails.
QString text(Database& db, const QString& sql)
{
    auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r ? r->toString() : QString();
}

// Reads the stored data version from the VerDat table. The result is dereferenced unchecked, so
// callers use it only where VerDat exists.
int version(Database& db)
{
    return db.scalar(QStringLiteral("select VerDat from VerDat"))->toInt();
}

// The columns of each table of the current shape, as the engine reports them.
QStringList shape(Database& db)
{
    QStringList columns;
    for (const Schema::Table& table : Schema::tables()) {
        // PostgreSQL folds unquoted identifiers to lower case, so the record is looked up by the
        // lowered name there. Field names are lowered for both engines, so the lists compare
        // alike.
        const QSqlRecord record = db.connection().record(
            db.engine() == Engine::PostgreSQL ? table.name.toLower() : table.name);
        for (int i = 0; i < record.count(); ++i)
            columns << table.name + QLatin1Char('.') + record.fieldName(i).toLower();
    }
    // Sorted so that two databases compare equal whatever order their columns were added in.
    columns.sort();
    return columns;
}

// Loads a hand-written database of an older data version (tests/data/fixtures) for the test engine.
// Statements end with ";" at the end of a line; lines starting with "--" are comments.
void loadFixture(Database& db, const char* version)
{
    // For example, version "17" on SQLite gives the file version17.sqlite.sql in the fixture
    // directory.
    const QString name = QStringLiteral("%1/version%2.%3.sql")
                             .arg(QStringLiteral(VELMORA_UPGRADE_FIXTURES), QString::fromLatin1(version),
                                  db.engine() == Engine::PostgreSQL ? QStringLiteral("postgresql")
                                                                    : QStringLiteral("sqlite"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QString statement;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Comment lines are dropped before they are appended, so a comment between statements
        // never becomes part of one.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + QLatin1Char('\n');
        // A statement ends at a line whose trimmed text ends in ';'. trimmed().chopped(1) removes
        // that semicolon before running it. A ';' inside a line that goes on stays in the
        // statement.
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            exec(db, statement.trimmed().chopped(1));
            statement.clear();
        }
    }
    // Text left over means the file's last statement had no closing ';'.
    ASSERT_TRUE(statement.trimmed().isEmpty()) << statement.toStdString();
}

// Returns the first column of every row, trimmed, so blank-padded char values compare with plain
// strings. If the query fails, the failure is recorded and an empty list returned.
QStringList column(Database& db, const QString& sql)
{
    QStringList values;
    auto q = db.query(sql);
    EXPECT_TRUE(q.ok()) << q.message().toStdString();
    while (q && q->next())
        values << q->value(0).toString().trimmed();
    return values;
}

// True only when the stored value is a hash and verifies against the password. A password still
// stored as plain text fails here even if it matches.
bool passwordIs(Database& db, const QString& sql, const QString& password)
{
    const QString stored = text(db, sql);
    return Passwords::isHash(stored) && Passwords::verify(stored, password) == Passwords::Verdict::Right;
}

// What every upgraded database must show, whatever version it came from.
void expectCurrentShape(Database& db)
{
    // 19 is the version every successful upgrade in these tests must end on.
    EXPECT_EQ(version(db), 19);
    // A default TestDatabase is built at the current version (the first test shows it needs no
    // upgrade), so its columns are the reference shape.
    TestDatabase fresh;
    EXPECT_EQ(shape(db), shape(fresh.db()));
    // The facilities are numbered in the order they were stored, not by IČZ, and new ones follow.
    EXPECT_EQ(column(db, QStringLiteral("select SmlZariz from Param order by IDParam")),
              (QStringList{QStringLiteral("22222222"), QStringLiteral("11111111")}));
    EXPECT_EQ(column(db, QStringLiteral("select IDParam from Param order by IDParam")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // A new facility gets the number 3, after the two carried over, so the key's sequence
    // continues past the migrated rows.
    exec(db, QStringLiteral("insert into Param (SmlZariz) values ('33333333')"));
    EXPECT_EQ(text(db, QStringLiteral("select IDParam from Param where SmlZariz='33333333'")), QStringLiteral("3"));
    // Inserting an IČZ that is already stored must be refused by the unique constraint.
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Param (SmlZariz) values ('22222222')")).ok());
    // No password stays readable; an empty one still means "none".
    EXPECT_TRUE(passwordIs(db, QStringLiteral("select Heslo from Param where SmlZariz='22222222'"),
                           QStringLiteral("tajne")));
    EXPECT_TRUE(passwordIs(db, QStringLiteral("select Heslo from Pracov where Kod='01'"), QStringLiteral("heslo1")));
    // text() turns both NULL and '' into an empty QString, so either way of storing "no password"
    // passes.
    EXPECT_EQ(text(db, QStringLiteral("select Heslo from Pracov where Kod='02'")), QString());
    EXPECT_EQ(column(db, QStringLiteral("select FaVP from ZdrPoj order by KodZP")),
              (QStringList{QStringLiteral("V"), QStringLiteral("V")}));
    // From version 19 every change of a patient is kept in the history, by the upgraded database itself.
    const int historyBefore = text(db, QStringLiteral("select count(*) from Historie")).toInt();
    // Sets Mail to 40 'm' characters on every patient; the trigger-kept history must gain update
    // rows for Pacienti.
    EXPECT_TRUE(db.exec(QStringLiteral("update Pacienti set Mail=:m"),
                        {{QStringLiteral(":m"), QString(40, QLatin1Char('m'))}})
                    .ok());
    EXPECT_GT(text(db, QStringLiteral("select count(*) from Historie where Tabulka='Pacienti' and Akce='U'")).toInt(),
              historyBefore);
}

} // namespace

TEST(DataUpgrade, CurrentVersionRunsNothing)
{
    // A database already at the current version: upgrade() succeeds and reports nothing.
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Upgrade u(t.db());
    EXPECT_TRUE(u.upgrade.upgrade());
    EXPECT_TRUE(u.messages.isEmpty());
}

TEST(DataUpgrade, Version2DatabaseReachesCurrentShapeWithItsData)
{
    VELMORA_REQUIRE_ENGINE();
    // TestDatabase(0) yields a database with no tables (the foreign-database test relies on the
    // same), so the fixture builds everything.
    TestDatabase legacy(0);
    Database& db = legacy.db();
    loadFixture(db, "2");
    Upgrade u(db);
    ASSERT_TRUE(u.upgrade.upgrade()) << u.messages.join(QLatin1Char('\n')).toStdString();
    // However many steps run in one call, only the final completion message is reported.
    EXPECT_EQ(u.messages, QStringList{QStringLiteral("Byl proveden UpGrade dat na verzi 19.")});
    expectCurrentShape(db);
    // The relations added on the way hold.
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Zadanky (PKPacienta, LekarICZ) values (1, '00000000')")).ok());
    EXPECT_EQ(db.lastErrorKind(), SqlErrorKind::ForeignKey);

    // The old referral column named the referring doctor; staff, batches and invoices get the IČZ of the
    // facility stored first.
    EXPECT_EQ(text(db, QStringLiteral("select LekarICZ from Zadanky")), QStringLiteral("87654321"));
    EXPECT_EQ(text(db, QStringLiteral("select LekarICZ from VykOpr")), QStringLiteral("87654321"));
    EXPECT_EQ(column(db, QStringLiteral("select ICZ from Pracov order by Kod")),
              (QStringList{QStringLiteral("22222222"), QStringLiteral("22222222")}));
    EXPECT_EQ(text(db, QStringLiteral("select ICZ from DavkyZP")), QStringLiteral("22222222"));
    EXPECT_EQ(text(db, QStringLiteral("select ICZ from Faktury")), QStringLiteral("22222222"));
    // Money prints two decimals, so the invoice total must read exactly 105.00.
    EXPECT_EQ(Money::fromVariant(*db.scalar(QStringLiteral("select Celkem from Faktury")))->toString(),
              QStringLiteral("105.00"));
    // Codes get their leading zeros; an empty statistics group becomes blanks.
    EXPECT_EQ(column(db, QStringLiteral("select Vykon from Vykony order by IDVykonu")),
              (QStringList{QStringLiteral("02121"), QStringLiteral("21111")}));
    EXPECT_EQ(column(db, QStringLiteral("select Vykon from VykUziv order by Vykon")),
              (QStringList{QStringLiteral("00021"), QStringLiteral("21111")}));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from VykUziv where Vykaz is null"))->toInt(), 0);
    // Doklad is padded with zeros to seven characters, as Vykon is padded to five.
    EXPECT_EQ(text(db, QStringLiteral("select Doklad from Vykony where IDVykonu=1")), QStringLiteral("0000000"));
    // Insurance type, card layouts, duplex and invoice kinds get their starting values.
    EXPECT_EQ(text(db, QStringLiteral("select TypPoj from Pacienti")), QStringLiteral("1"));
    EXPECT_EQ(text(db, QStringLiteral("select TypPoj from DavkyZP")), QStringLiteral("1"));
    EXPECT_EQ(text(db, QStringLiteral("select TypPoj from VykOpr")), QStringLiteral("1"));
    EXPECT_EQ(column(db, QStringLiteral("select TypF from Pracov order by Kod")),
              (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    // With || the result is NULL if any part is NULL, on both engines. The third facility,
    // inserted by expectCurrentShape with only SmlZariz, therefore yields an empty string, while
    // the two migrated rows read 1, 0 and V.
    EXPECT_EQ(column(db, QStringLiteral("select TypKarty || PDuplex || FaVP from Param order by IDParam")),
              (QStringList{QStringLiteral("10V"), QStringLiteral("10V"), QString()}));
    // The TypPoj table is filled with five insurance types.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from TypPoj"))->toInt(), 5);
    EXPECT_EQ(text(db, QStringLiteral("select SHB_ICZ from UlozPar1")), QStringLiteral("00000000"));
    EXPECT_EQ(text(db, QStringLiteral("select SHB_ICZ from UlozPar2")), QStringLiteral("00000000"));
    // The yearly limit starts unset for the year the limits began.
    EXPECT_EQ(column(db, QStringLiteral("select KcMaxRc from ZdrPoj order by KodZP")),
              (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(column(db, QStringLiteral("select KcMaxRok from ZdrPoj order by KodZP")),
              (QStringList{QStringLiteral("2019"), QStringLiteral("2019")}));
    // Rows of tables that only gained columns keep their values.
    EXPECT_EQ(text(db, QStringLiteral("select RCPac from Vyber")), QStringLiteral("8501010005"));
    EXPECT_EQ(text(db, QStringLiteral("select KPrDny from Vyber")), QStringLiteral("21"));
    EXPECT_EQ(text(db, QStringLiteral("select Telefon from Pacienti")), QStringLiteral("602 111 222"));
    // halere() is in hundredths, so 150 means 1.50 carried over without loss.
    EXPECT_EQ(Money::fromVariant(*db.scalar(QStringLiteral("select PocetPrac from Param where IDParam=1")))->halere(),
              150);
}

TEST(DataUpgrade, Version17DatabaseTakesOneStep)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase legacy(0);
    Database& db = legacy.db();
    // A version 17 fixture runs the remaining steps and must pass the same shape checks as the
    // version 2 one.
    loadFixture(db, "17");
    Upgrade u(db);
    ASSERT_TRUE(u.upgrade.upgrade()) << u.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(u.messages, QStringList{QStringLiteral("Byl proveden UpGrade dat na verzi 19.")});
    expectCurrentShape(db);
    EXPECT_TRUE(passwordIs(db, QStringLiteral("select Heslo from Param where SmlZariz='11111111'"),
                           QStringLiteral("sever")));
    EXPECT_EQ(text(db, QStringLiteral("select Heslo from Pracov where Kod='03'")), QString());
    // Values of earlier steps stay as the practice set them.
    EXPECT_EQ(column(db, QStringLiteral("select KcMaxRok from ZdrPoj order by KodZP")),
              (QStringList{QStringLiteral("2024"), QStringLiteral("2019")}));
}

// A failed step reports itself and leaves the database at the last completed version with none of its
// own changes; once the cause is gone, the next run goes on from there.
TEST(DataUpgrade, FailedStepStopsAtLastVersionAndTheNextRunGoesOn)
{
    VELMORA_REQUIRE_ENGINE();
    const bool pg = velmora::test::testEngine() == Engine::PostgreSQL;
    struct Case
    {
        const char* fixture;
        QStringList obstacle; // makes the step fail after it has changed something
        // Statements that remove the obstacle before the second run.
        QStringList removal;
        // The version the failed run must leave stored, and the start of the step named in the
        // failure message.
        int stopsAt;
    };
    const Case cases[] = {
        // A stray table stops the step to 7 half-way, after it has added columns.
        {"2", {QStringLiteral("create table TypPoj (KodTP char(1))")}, {QStringLiteral("drop table TypPoj")}, 6},
        // The last step fails only when it writes its version, after every other statement has run.
        {"17",
         pg ? QStringList{QStringLiteral("create function vm_stop() returns trigger language plpgsql as "
                                         "$$ begin raise exception 'zastaveno'; end $$"),
                          QStringLiteral("create trigger vm_stop before update on VerDat for each row "
                                         "execute function vm_stop()")}
            : QStringList{QStringLiteral("create trigger vm_stop before update on VerDat "
                                         "begin select raise(abort, 'zastaveno'); end")},
         {QStringLiteral("drop trigger vm_stop") + (pg ? QStringLiteral(" on VerDat") : QString())},
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TestDatabase legacy(0);
        Database& db = legacy.db();
        loadFixture(db, c.fixture);
        for (const QString& sql : c.obstacle)
            exec(db, sql);
        Upgrade failed(db);
        EXPECT_FALSE(failed.upgrade.upgrade());
        // Exactly two messages: the failure of the step from stopsAt to stopsAt+1, then the
        // completion message for the version reached. For fixture 2 with the stray table that is a
        // failure from 6 to 7 and completion at 6.
        ASSERT_EQ(failed.messages.size(), 2) << failed.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(failed.messages.first().startsWith(
            QStringLiteral("UpGrade dat z verze %1 na verzi %2 se nezdařil: ").arg(c.stopsAt).arg(c.stopsAt + 1)))
            << failed.messages.first().toStdString();
        EXPECT_EQ(failed.messages.last(), QStringLiteral("Byl proveden UpGrade dat na verzi %1.").arg(c.stopsAt));
        EXPECT_EQ(version(db), c.stopsAt);
        // At 6, LekarICZ from an earlier completed step is present but the failed step's TypPoj is
        // not, so the columns the step had already added were undone.
        if (c.stopsAt == 6) {
            EXPECT_TRUE(db.columnExists(QStringLiteral("Zadanky"), QStringLiteral("LekarICZ")));
            EXPECT_FALSE(db.columnExists(QStringLiteral("Pacienti"), QStringLiteral("TypPoj")));
        } else {
            // At 17, the failed step left no column and no converted password: Heslo is still the
            // plain text of the fixture.
            EXPECT_FALSE(db.columnExists(QStringLiteral("ZdrPoj"), QStringLiteral("FaVP")));
            EXPECT_FALSE(db.columnExists(QStringLiteral("Param"), QStringLiteral("IDParam")));
            EXPECT_EQ(text(db, QStringLiteral("select Heslo from Pracov where Kod='01'")), QStringLiteral("heslo1"));
        }

        for (const QString& sql : c.removal)
            exec(db, sql);
        // A new DataUpgrade reads the stored version and continues from it to 19.
        Upgrade again(db);
        EXPECT_TRUE(again.upgrade.upgrade()) << again.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(again.messages, QStringList{QStringLiteral("Byl proveden UpGrade dat na verzi 19.")});
        expectCurrentShape(db);
    }
}

TEST(DataUpgrade, FailedMoveOfTheOldestVersionLeavesItInParam)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase legacy(0);
    Database& db = legacy.db();
    loadFixture(db, "2");
    // Two facilities with one IČZ cannot get the unique constraint.
    exec(db, QStringLiteral("insert into Param (Nazev, SmlZariz, VerDat) values ('Omylem', '11111111', 2)"));
    Upgrade failed(db);
    EXPECT_FALSE(failed.upgrade.upgrade());
    // One message only: the failure comes before any step, so there is no completion message.
    ASSERT_EQ(failed.messages.size(), 1);
    EXPECT_TRUE(failed.messages.first().startsWith(
        QStringLiteral("Převod verze dat z tabulky Param do tabulky VerDat se nezdařil: ")))
        << failed.messages.first().toStdString();
    // VerDat does not exist and Param still has its VerDat column, so the whole move was undone.
    EXPECT_FALSE(db.tableExists(QStringLiteral("VerDat")));
    EXPECT_TRUE(db.columnExists(QStringLiteral("Param"), QStringLiteral("VerDat")));

    exec(db, QStringLiteral("delete from Param where Nazev='Omylem'"));
    Upgrade again(db);
    EXPECT_TRUE(again.upgrade.upgrade()) << again.messages.join(QLatin1Char('\n')).toStdString();
    expectCurrentShape(db);
}

TEST(DataUpgrade, RefusedVersionsStayUntouched)
{
    VELMORA_REQUIRE_ENGINE();
    struct Case
    {
        int stored;
        QStringList messages;
    };
    const Case cases[] = {
        {20, {QStringLiteral("Data pochází z vyšší verze programu.")}},
        {1,
         {QStringLiteral("UpGrade z verze 1 na 2 není v programu implementován."),
          QStringLiteral("Byl proveden UpGrade dat na verzi 1.")}},
    };
    for (const Case& c : cases) {
        TestDatabase t;
        exec(t.db(), QStringLiteral("update VerDat set VerDat=%1").arg(c.stored));
        Upgrade u(t.db());
        EXPECT_FALSE(u.upgrade.upgrade()) << c.stored;
        EXPECT_EQ(u.messages, c.messages) << c.stored;
        // Either way the stored version is unchanged.
        EXPECT_EQ(version(t.db()), c.stored);
    }
}

TEST(DataUpgrade, ForeignDatabaseIsRefusedUntouched)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t(0);
    exec(t.db(), QStringLiteral("create table Zakaznici (Jmeno varchar(20))"));
    // Closed before reading the SQLite file, so its bytes are compared with nothing pending on the
    // connection.
    t.db().close();
    QByteArray before;
    if (t.params().engine == Engine::SQLite) {
        QFile file(t.params().sqliteFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    ASSERT_TRUE(t.db().open(t.params()).ok());
    Upgrade u(t.db());
    EXPECT_FALSE(u.upgrade.upgrade());
    ASSERT_EQ(u.messages.size(), 1);
    EXPECT_TRUE(u.messages.first().contains(QStringLiteral("není databází programu Velmora")));
    // Only the foreign table exists afterwards; lowered because PostgreSQL reports names in lower
    // case.
    EXPECT_EQ(t.db().userTables().join(QLatin1Char(',')).toLower(), QStringLiteral("zakaznici"));
    t.db().close();
    if (t.params().engine == Engine::SQLite) {
        QFile file(t.params().sqliteFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}
