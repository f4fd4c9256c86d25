/*
 * Brings a database's data version up to the program's schema version. dataVersion() reads the
 * version from the VerDat table, first moving it there from Param when the database has the oldest
 * shape. upgrade() then runs one step function per version. Each step shares a transaction with
 * the refresh of column rules for every table that exists at the target and with the write of the
 * new version, so a failed step leaves the database at the previous version. StepContext turns the
 * steps' table and column names into DDL through the schema description and the engine's dialect.
 */
#include "data/DataUpgrade.h"

#include "app/Passwords.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaBuilder.h"

namespace velmora {

namespace {

// What one step does, in terms of the schema description; the dialect turns it into each engine's DDL.
class StepContext
{
public:
    // m_target is the version the step moves to. Columns are looked up as described at that
    // version, so the generated DDL matches it.
    StepContext(Database& db, int target) : m_db(db), m_target(target) {}

    // Precondition: the schema describes the table, and the column at m_target. The dialect's
    // statements for the change are handed to execAll.
    Status addColumn(const char* table, const char* column)
    {
        const Schema::Table* t = Schema::table(QString::fromLatin1(table));
        return m_db.execAll(m_db.dialect().addColumn(*t, *t->column(QString::fromLatin1(column), m_target), m_target));
    }
    Status dropColumn(const char* table, const char* column)
    {
        const Schema::Table* t = Schema::table(QString::fromLatin1(table));
        return m_db.execAll(m_db.dialect().dropColumn(*t, QString::fromLatin1(column), m_target));
    }
    Status alterColumn(const char* table, const char* column)
    {
        const Schema::Table* t = Schema::table(QString::fromLatin1(table));
        return m_db.execAll(
            m_db.dialect().alterColumn(*t, *t->column(QString::fromLatin1(column), m_target), m_target));
    }
    Status createTable(const char* table)
    {
        return m_db.execAll(m_db.dialect().createTable(*Schema::table(QString::fromLatin1(table)), m_target));
    }
    Status addForeignKey(const char* name)
    {
        // Existing rows are not checked, as when the relation was first introduced.
        return m_db.execAll(m_db.dialect().addForeignKey(*Schema::foreignKey(QString::fromLatin1(name)), false));
    }
    Status exec(const QString& sql, const SqlParams& params = {}) { return m_db.exec(sql, params).status(); }
    Result<QVariant> scalar(const QString& sql) { return m_db.scalar(sql); }
    Result<QSqlQuery> query(const QString& sql) { return m_db.query(sql); }
    const SqlDialect& dialect() const { return m_db.dialect(); }
    QString facilityOrder() const { return DataUpgrade::facilityOrder(m_db); }

private:
    Database& m_db;
    int m_target;
};

using StepFn = Status (*)(StepContext&);

// Returns the failing Status from the enclosing step at once. The if with an initializer keeps s_
// scoped, so TRY can appear many times in one function and can serve as the body of a for loop.
#define TRY(expression)                                                                                      \
    if (Status s_ = (expression); !s_)                                                                       \
    return s_

Status step2to3(StepContext& c)
{
    // The old referral column ICZ held the referring doctor; staff, batches and invoices get the
    // facility's IČZ.
    auto facility = c.scalar(QStringLiteral("select SmlZariz from Param order by ") + c.facilityOrder());
    // The facility's SmlZariz is read, ordered by facilityOrder(), before any column changes. That
    // one value then fills every new ICZ column.
    if (!facility)
        return facility.status();
    const SqlParams icz{{QStringLiteral(":icz"), facility->toString()}};
    TRY(c.addColumn("Vyber", "ICZ"));
    TRY(c.addColumn("Pracov", "ICZ"));
    TRY(c.exec(QStringLiteral("update Pracov set ICZ=:icz"), icz));
    // The order add, copy, drop matters here: the old ICZ values are copied into LekarICZ before
    // ICZ is dropped.
    TRY(c.addColumn("Zadanky", "LekarICZ"));
    TRY(c.exec(QStringLiteral("update Zadanky set LekarICZ=ICZ")));
    TRY(c.dropColumn("Zadanky", "ICZ"));
    TRY(c.addColumn("DavkyZP", "ICZ"));
    TRY(c.exec(QStringLiteral("update DavkyZP set ICZ=:icz"), icz));
    TRY(c.addColumn("Faktury", "ICZ"));
    TRY(c.exec(QStringLiteral("update Faktury set ICZ=:icz"), icz));
    TRY(c.addColumn("VykOpr", "LekarICZ"));
    TRY(c.exec(QStringLiteral("update VykOpr set LekarICZ=ICZ")));
    return c.dropColumn("VykOpr", "ICZ");
}

Status step3to4(StepContext& c)
{
    TRY(c.alterColumn("Param", "PocetPrac"));
    TRY(c.addForeignKey("ZadLekar"));
    TRY(c.addForeignKey("ZadZP"));
    return c.addForeignKey("VykZP");
}

Status step4to5(StepContext& c)
{
    TRY(c.alterColumn("Lekari", "Telefon"));
    TRY(c.alterColumn("ZdrPoj", "Telefon"));
    TRY(c.alterColumn("ZdrPoj", "KontOsoba"));
    TRY(c.alterColumn("Pacienti", "Telefon"));
    return c.alterColumn("Pacienti", "Mail");
}

Status step5to6(StepContext& c)
{
    return c.exec(QStringLiteral("update VykUziv set Vykaz='   ' where Vykaz is null"));
}

Status step6to7(StepContext& c)
{
    // Existing patients, batches and corrected procedures get type 1. VykOpr.RC, Vyber.TypPoj and
    // FakDav.TypPoj are added without a value here.
    TRY(c.addColumn("Pacienti", "TypPoj"));
    TRY(c.exec(QStringLiteral("update Pacienti set TypPoj='1'")));
    TRY(c.addColumn("DavkyZP", "TypPoj"));
    TRY(c.exec(QStringLiteral("update DavkyZP set TypPoj='1'")));
    TRY(c.addColumn("VykOpr", "TypPoj"));
    TRY(c.exec(QStringLiteral("update VykOpr set TypPoj='1'")));
    TRY(c.addColumn("VykOpr", "RC"));
    TRY(c.addColumn("Vyber", "TypPoj"));
    TRY(c.addColumn("FakDav", "TypPoj"));
    TRY(c.createTable("TypPoj"));
    const std::pair<const char*, const char*> types[] = {{"1", "Veřejné zdravotní pojištění"},
                                                         {"2", "Smluvní pojištění"},
                                                         {"3", "Cestovní připojištění"},
                                                         {"4", "Pojištění EU a mezinárodní smlouvy"},
                                                         {"9", "Pro samostatnou dávku s TP=1"}};
    // The code table gets five rows. Code and name are bound as parameters.
    for (const auto& [code, name] : types)
        TRY(c.exec(QStringLiteral("insert into TypPoj (KodTP,NazevTP) values (:code,:name)"),
                   {{QStringLiteral(":code"), QString::fromUtf8(code)},
                    {QStringLiteral(":name"), QString::fromUtf8(name)}}));
    return {};
}

Status step7to8(StepContext& c)
{
    TRY(c.createTable("UlozPar1"));
    TRY(c.exec(QStringLiteral("insert into UlozPar1 (SHB_ICZ) values ('00000000')")));
    TRY(c.createTable("UlozPar2"));
    return c.exec(QStringLiteral("insert into UlozPar2 (SHB_ICZ) values ('00000000')"));
}

Status step8to9(StepContext& c)
{
    TRY(c.createTable("VykDokl"));
    // The document number comes with its default "0000000", so procedures already stored read as
    // having no document, as new ones do.
    TRY(c.addColumn("Vykony", "Doklad"));
    TRY(c.addColumn("VykOpr", "Doklad"));
    TRY(c.addColumn("VykOpr", "Kdo"));
    return c.addColumn("Vyber", "Doklad");
}

Status step9to10(StepContext& c)
{
    // Procedure codes get their leading zeros.
    for (const char* table : {"Vykony", "VykUziv"})
        TRY(c.exec(QStringLiteral("update %1 set Vykon=%2 where length(rtrim(Vykon))<5")
                       .arg(QString::fromLatin1(table), c.dialect().leftPadZeros(QStringLiteral("Vykon"), 5))));
    return {};
}

Status step10to11(StepContext& c)
{
    return c.addColumn("Vyber", "AText");
}

Status step11to12(StepContext& c)
{
    TRY(c.addColumn("Param", "TypKarty"));
    TRY(c.exec(QStringLiteral("update Param set TypKarty='1'")));
    return c.exec(QStringLiteral("update Pracov set TypF='0'"));
}

Status step12to13(StepContext& c)
{
    TRY(c.addColumn("Vyber", "Pocet"));
    return c.addColumn("Vyber", "Body");
}

Status step13to14(StepContext& c)
{
    return c.addColumn("Vyber", "Novy");
}

Status step14to15(StepContext& c)
{
    TRY(c.addColumn("ZdrPoj", "KcMaxRc"));
    TRY(c.addColumn("ZdrPoj", "KcMaxRok"));
    TRY(c.exec(QStringLiteral("update ZdrPoj set KcMaxRc=0")));
    return c.exec(QStringLiteral("update ZdrPoj set KcMaxRok='2019'"));
}

Status step15to16(StepContext& c)
{
    TRY(c.addColumn("Param", "PDuplex"));
    return c.exec(QStringLiteral("update Param set PDuplex='0'"));
}

Status step16to17(StepContext& c)
{
    TRY(c.addColumn("Param", "FaVP"));
    return c.exec(QStringLiteral("update Param set FaVP='V'"));
}

// Replaces every password stored as typed by its hash. A failed hash stops the step: storing an empty
// value would mean "no password".
Status hashClearPasswords(StepContext& c, const QString& table, const QString& key)
{
    // Rows are collected first and updated only after the whole select has been read. Empty values
    // and values that already hold a hash stay as they are.
    auto rows = c.query(QStringLiteral("select %1, Heslo from %2").arg(key, table));
    if (!rows)
        return rows.status();
    std::vector<std::pair<QVariant, QString>> clear;
    while (rows->next()) {
        const QString stored = rows->value(1).toString();
        if (!stored.isEmpty() && !Passwords::isHash(stored))
            clear.emplace_back(rows->value(0), stored);
    }
    // The key is used exactly as it was read, so each update hits the same row.
    for (const auto& [id, password] : clear) {
        const auto hashed = Passwords::hash(password);
        if (!hashed)
            return hashed.status();
        TRY(c.exec(QStringLiteral("update %1 set Heslo=:h where %2=:id").arg(table, key),
                   {{QStringLiteral(":h"), *hashed}, {QStringLiteral(":id"), id}}));
    }
    return {};
}

Status step17to18(StepContext& c)
{
    TRY(c.addColumn("ZdrPoj", "FaVP"));
    TRY(c.exec(QStringLiteral("update ZdrPoj set FaVP='V'")));
    // The facilities get their key; rows are numbered in their stored order.
    TRY(c.addColumn("Param", "IDParam"));
    // Passwords are kept as hash strings from now on; the columns must hold them, and none stays readable.
    TRY(c.alterColumn("Pracov", "Heslo"));
    TRY(c.alterColumn("Param", "Heslo"));
    // IDParam, added earlier in this step, must exist before Param is hashed, because it is used
    // as Param's key.
    TRY(hashClearPasswords(c, QStringLiteral("Pracov"), QStringLiteral("Kod")));
    return hashClearPasswords(c, QStringLiteral("Param"), QStringLiteral("IDParam"));
}

// The change history of the medical record and the billing. Its triggers come with the column rules
// that every step refreshes.
Status step18to19(StepContext& c)
{
    return c.createTable("Historie");
}

#undef TRY

// A database of the oldest shape keeps its version in Param.VerDat; all of it moves or nothing does.
Status moveVersionIntoItsTable(Database& db)
{
    // Everything runs in one transaction. VerDat is created as at the oldest version and filled
    // with Schema::kOldestVersion, whatever Param held. Then Param.VerDat is dropped, Param's
    // rules are refreshed and the SmlZariz unique is added. Any failure returns before the commit.
    const Schema::Table* param = Schema::table(QStringLiteral("Param"));
    const SqlDialect& sql = db.dialect();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    if (Status s = db.execAll(sql.createTable(*Schema::table(QStringLiteral("VerDat")), Schema::kOldestVersion)); !s)
        return s;
    if (auto r = db.exec(QStringLiteral("insert into VerDat (VerDat) values (:v)"),
                         {{QStringLiteral(":v"), Schema::kOldestVersion}});
        !r)
        return r.status();
    if (Status s = db.execAll(sql.dropColumn(*param, QStringLiteral("VerDat"), Schema::kOldestVersion)); !s)
        return s;
    if (Status s = db.execAll(sql.refreshColumnRules(*param, Schema::kOldestVersion)); !s)
        return s;
    for (const Schema::Unique& unique : Schema::uniques())
        if (unique.name == QLatin1String("SmlZariz"))
            if (Status s = db.execAll(sql.addUnique(unique)); !s)
                return s;
    return tx.commit();
}

// Step i takes the database from version i + 2 to i + 3.
constexpr StepFn kSteps[] = {step2to3,   step3to4,   step4to5,   step5to6,   step6to7,   step7to8,
                             step8to9,   step9to10,  step10to11, step11to12, step12to13, step13to14,
                             step14to15, step15to16, step16to17, step17to18, step18to19};
// One step per version from kOldestVersion to kCurrentVersion: with steps running from 2 to 19,
// there are 17.
static_assert(std::size(kSteps) == Schema::kCurrentVersion - Schema::kOldestVersion);

} // namespace

DataUpgrade::DataUpgrade(Database& db, MessageFn messages, std::function<void(bool)> busy)
    : m_db(db), m_messages(std::move(messages)), m_busy(std::move(busy))
{
}

// IDParam exists from version 18 on. Older databases fall back to the dialect's stored order.
QString DataUpgrade::facilityOrder(Database& db)
{
    return db.columnExists(QStringLiteral("Param"), QStringLiteral("IDParam")) ? QStringLiteral("IDParam")
                                                                              : db.dialect().storedOrder();
}

// On the oldest shape, with a VerDat column in Param and no VerDat table, the version is read from
// Param in facility order and nothing is moved.
Result<int> DataUpgrade::storedVersion()
{
    if (!m_db.tableExists(QStringLiteral("VerDat")) && m_db.columnExists(QStringLiteral("Param"), QStringLiteral("VerDat"))) {
        auto version = m_db.scalar(QStringLiteral("select VerDat from Param order by ") + facilityOrder(m_db));
        if (!version)
            return version.status();
        return version->toInt();
    }
    // Otherwise reading converts nothing: either the table is there or the database is refused.
    return dataVersion();
}

// A null version in VerDat fails. A database with neither the table nor the Param column is
// refused as not being a program database.
Result<int> DataUpgrade::dataVersion()
{
    if (m_db.tableExists(QStringLiteral("VerDat"))) {
        auto version = m_db.scalar(QStringLiteral("select VerDat from VerDat"));
        if (!version)
            return version.status();
        if (version->isNull())
            return Result<int>::failure(QStringLiteral("Tabulka VerDat neobsahuje verzi dat."));
        return version->toInt();
    }
    if (!m_db.columnExists(QStringLiteral("Param"), QStringLiteral("VerDat")))
        return Result<int>::failure(
            QStringLiteral("Databáze %1 není databází programu Velmora (chybí verze dat). Nebyla změněna.")
                .arg(m_db.params().database));

    // The oldest databases kept their version in Param; it moves into its own table.
    if (Status s = moveVersionIntoItsTable(m_db); !s)
        return Result<int>::failure(
            QStringLiteral("Převod verze dat z tabulky Param do tabulky VerDat se nezdařil: %1").arg(s.message()));
    // The second call finds the VerDat table that has just been created and reads it.
    return dataVersion();
}

// Returns true only when the database ends at kCurrentVersion. Data from a newer program is
// refused and left untouched. A version below kOldestVersion gets a message, the loop does not
// run, and false is returned.
bool DataUpgrade::upgrade()
{
    auto version = dataVersion();
    if (!version) {
        tell(m_messages, version.message(), MessageKind::Error);
        return false;
    }
    if (*version > Schema::kCurrentVersion) {
        tell(m_messages, QStringLiteral("Data pochází z vyšší verze programu."));
        return false;
    }
    if (*version < Schema::kCurrentVersion) {
        // m_busy brackets the whole run of steps, with true before and false after, whether or not
        // a step fails.
        if (m_busy)
            m_busy(true);
        int current = *version;
        if (current < Schema::kOldestVersion)
            tell(m_messages, QStringLiteral("UpGrade z verze %1 na %2 není v programu implementován.")
                                 .arg(current)
                                 .arg(current + 1));
        // At version 16, for example, the loop runs kSteps[14] (step16to17), then kSteps[15] and
        // kSteps[16], and ends at 19.
        while (current >= Schema::kOldestVersion && current < Schema::kCurrentVersion) {
            const int target = current + 1;
            StepContext context(m_db, target);
            Transaction tx(m_db);
            Status done = tx.status();
            if (done)
                done = kSteps[current - Schema::kOldestVersion](context);
            // Column rules are refreshed inside the same transaction for every table that exists
            // at the target. done guards each call, so the first failure skips the rest.
            for (const Schema::Table& table : Schema::tables())
                if (done && table.existsAt(target))
                    done = m_db.execAll(m_db.dialect().refreshColumnRules(table, target));
            if (done)
                done = m_db.exec(QStringLiteral("update VerDat set VerDat=:v"), {{QStringLiteral(":v"), target}})
                           .status();
            if (done)
                done = tx.commit();
            if (!done) {
                // The step's transaction is rolled back: the database stays at `current` and a later run
                // starts again with this step.
                tell(m_messages,
                     QStringLiteral("UpGrade dat z verze %1 na verzi %2 se nezdařil: %3")
                         .arg(current)
                         .arg(target)
                         .arg(done.message()),
                     MessageKind::Error);
                break;
            }
            current = target;
        }
        // Program objects are ensured only after a complete upgrade.
        if (current == Schema::kCurrentVersion)
            SchemaBuilder::ensureProgramObjects(m_db);
        if (m_busy)
            m_busy(false);
        // The message reports the version reached. After a failed step, that is the last version
        // committed.
        tell(m_messages, QStringLiteral("Byl proveden UpGrade dat na verzi %1.").arg(current));
        return current == Schema::kCurrentVersion;
    }
    // Databases made before an index was added get it now.
    if (Status s = SchemaBuilder::ensureProgramObjects(m_db); !s)
        tell(m_messages, s.message(), MessageKind::Error);
    return true;
}

} // namespace velmora
