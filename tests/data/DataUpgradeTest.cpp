#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/SchemaBuilder.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

struct Upgrade
{
    explicit Upgrade(Database& db)
        : upgrade(db, [this](MessageKind, const QString& text) { messages << text; })
    {
    }
    QStringList messages;
    DataUpgrade upgrade;
};

void exec(Database& db, const QString& sql)
{
    auto r = db.exec(sql);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.message().toStdString();
}

QString text(Database& db, const QString& sql)
{
    auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r ? r->toString() : QString();
}

int version(Database& db)
{
    return db.scalar(QStringLiteral("select VerDat from VerDat"))->toInt();
}

// The columns of each table of the current shape, as the engine reports them.
QStringList shape(Database& db)
{
    QStringList columns;
    for (const Schema::Table& table : Schema::tables()) {
        const QSqlRecord record = db.connection().record(
            db.engine() == Engine::PostgreSQL ? table.name.toLower() : table.name);
        for (int i = 0; i < record.count(); ++i)
            columns << table.name + QLatin1Char('.') + record.fieldName(i).toLower();
    }
    columns.sort();
    return columns;
}

// A database as the oldest program left it: version in Param, no IČZ of the facility on staff,
// the referring doctor in Zadanky.ICZ, procedure codes without leading zeros.
void makeLegacyDatabase(Database& db)
{
    ASSERT_TRUE(SchemaBuilder::create(db, Schema::kOldestVersion, false).ok());
    exec(db, QStringLiteral("drop table VerDat"));
    exec(db, db.engine() == Engine::SQLite ? QStringLiteral("drop index SmlZariz")
                                           : QStringLiteral("alter table Param drop constraint SmlZariz"));
    exec(db, QStringLiteral("alter table Param add VerDat integer"));
    exec(db, QStringLiteral("insert into Param (SmlZariz, Nazev, Heslo, PocetPrac, VerDat) "
                            "values ('12345678', 'Rehabilitace', 'tajne', 1.5, 2)"));
    exec(db, QStringLiteral("insert into Pracov (Kod, Prijmeni, UzP, TypF, Heslo) values ('01', 'NOVÁ', 'A', '2', 'x')"));
    exec(db, QStringLiteral("insert into Lekari (ICZ, Prijmeni) values ('87654321', 'LÉKAŘ')"));
    exec(db, QStringLiteral("insert into Pacienti (RC, Prijmeni, Telefon) values ('8501010005', 'PACIENT', '123')"));
    exec(db, QStringLiteral("insert into Zadanky (PKPacienta, ICZ, KodZP) values (1, '87654321', '111')"));
    exec(db, QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, Vykon, KodZP, Pocet) values (1, 1, '2121', '111', 1)"));
    exec(db, QStringLiteral("insert into VykUziv (Vykon, Minuty) values ('21', 30)"));
    exec(db, QStringLiteral("insert into VykOpr (IDVykonu, ICZ) values (1, '87654321')"));
    exec(db, QStringLiteral("insert into DavkyZP (Davka) values ('250101')"));
}

} // namespace

TEST(DataUpgrade, CurrentVersionRunsNothing)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Upgrade u(t.db());
    EXPECT_TRUE(u.upgrade.upgrade());
    EXPECT_TRUE(u.messages.isEmpty());
}

TEST(DataUpgrade, OldestDatabaseReachesCurrentShapeWithItsData)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase legacy(0);
    makeLegacyDatabase(legacy.db());
    Upgrade u(legacy.db());
    ASSERT_TRUE(u.upgrade.upgrade()) << u.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(u.messages, QStringList{QStringLiteral("Byl proveden UpGrade dat na verzi 18.")});
    Database& db = legacy.db();
    EXPECT_EQ(version(db), 18);

    EXPECT_EQ(text(db, QStringLiteral("select LekarICZ from Zadanky")), QStringLiteral("87654321"));
    EXPECT_EQ(text(db, QStringLiteral("select LekarICZ from VykOpr")), QStringLiteral("87654321"));
    EXPECT_EQ(text(db, QStringLiteral("select ICZ from Pracov")), QStringLiteral("12345678"));
    EXPECT_EQ(text(db, QStringLiteral("select ICZ from DavkyZP")), QStringLiteral("12345678"));
    EXPECT_EQ(text(db, QStringLiteral("select Vykon from Vykony")), QStringLiteral("02121"));
    EXPECT_EQ(text(db, QStringLiteral("select Vykon from VykUziv")), QStringLiteral("00021"));
    EXPECT_EQ(text(db, QStringLiteral("select Doklad from Vykony")), QStringLiteral("0000000"));
    EXPECT_EQ(text(db, QStringLiteral("select TypPoj from Pacienti")), QStringLiteral("1"));
    EXPECT_EQ(text(db, QStringLiteral("select TypF from Pracov")), QStringLiteral("0"));
    EXPECT_EQ(text(db, QStringLiteral("select TypKarty from Param")), QStringLiteral("1"));
    EXPECT_EQ(text(db, QStringLiteral("select Heslo from Param")), QStringLiteral("tajne"));
    EXPECT_EQ(text(db, QStringLiteral("select Telefon from Pacienti")), QStringLiteral("123"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from TypPoj"))->toInt(), 5);
    EXPECT_EQ(text(db, QStringLiteral("select KcMaxRok from ZdrPoj")), QString());

    // Same columns as a database made new, and the relations added on the way hold.
    TestDatabase fresh;
    EXPECT_EQ(shape(db), shape(fresh.db()));
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Zadanky (PKPacienta, LekarICZ) values (1, '00000000')")).ok());
    EXPECT_EQ(db.lastErrorKind(), SqlErrorKind::ForeignKey);
    EXPECT_FALSE(db.exec(QStringLiteral("insert into Param (SmlZariz) values ('12345678')")).ok());
    // Widened columns take what the new shape allows.
    EXPECT_TRUE(db.exec(QStringLiteral("update Pacienti set Mail=:m"),
                        {{QStringLiteral(":m"), QString(40, QLatin1Char('m'))}})
                    .ok());
    EXPECT_TRUE(db.exec(QStringLiteral("update Pracov set Heslo=:h"),
                        {{QStringLiteral(":h"), QString(100, QLatin1Char('h'))}})
                    .ok());
}

TEST(DataUpgrade, StepFailingHalfWayLeavesNoTrace)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t(6);
    Database& db = t.db();
    // A stray table makes the step to 7 fail after it has already added columns.
    exec(db, QStringLiteral("create table TypPoj (KodTP char(1))"));
    Upgrade u(db);
    EXPECT_FALSE(u.upgrade.upgrade());
    EXPECT_EQ(version(db), 6);
    EXPECT_FALSE(db.columnExists(QStringLiteral("Pacienti"), QStringLiteral("TypPoj")));
    EXPECT_FALSE(db.columnExists(QStringLiteral("DavkyZP"), QStringLiteral("TypPoj")));
    EXPECT_EQ(u.messages.last(), QStringLiteral("Byl proveden UpGrade dat na verzi 6."));
}

TEST(DataUpgrade, OneStepFrom17)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t(17);
    exec(t.db(), QStringLiteral("insert into Pracov (Kod, Heslo) values ('01', 'abc')"));
    Upgrade u(t.db());
    EXPECT_TRUE(u.upgrade.upgrade());
    EXPECT_EQ(u.messages, QStringList{QStringLiteral("Byl proveden UpGrade dat na verzi 18.")});
    EXPECT_EQ(text(t.db(), QStringLiteral("select FaVP from ZdrPoj where KodZP='111'")), QStringLiteral("V"));
    EXPECT_EQ(text(t.db(), QStringLiteral("select Heslo from Pracov")), QStringLiteral("abc"));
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
        {19, {QStringLiteral("Data pochází z vyšší verze programu.")}},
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
        EXPECT_EQ(version(t.db()), c.stored);
    }
}

TEST(DataUpgrade, ForeignDatabaseIsRefusedUntouched)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t(0);
    exec(t.db(), QStringLiteral("create table Zakaznici (Jmeno varchar(20))"));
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
    EXPECT_EQ(t.db().userTables().join(QLatin1Char(',')).toLower(), QStringLiteral("zakaznici"));
    t.db().close();
    if (t.params().engine == Engine::SQLite) {
        QFile file(t.params().sqliteFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}
