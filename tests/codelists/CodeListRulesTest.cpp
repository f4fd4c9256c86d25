/*
 * Tests the rule functions of CodeListRules against a scratch database from TestDatabase. The
 * rules covered are the literal name filter on diagnoses, the checks run when a column of a
 * procedure in use is left, taking a pick from the distributed procedures, the points update of
 * procedures in use and of unbilled performed ones, staff rights, the first facility's fill check,
 * and captions, choices and the account check. Each test seeds its own rows through run() and
 * reads results back with scalar() or a query. The last test needs no database at all.
 */
#include "codelists/CodeListRules.h"
#include "data/Dataset.h"
#include "data/PickResult.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// Executes a statement with optional named parameters. ASSERT_TRUE inside a void helper returns
// only from this helper, so a failure is reported with the statement text while the calling test
// carries on.
void run(Database& db, const QString& sql, const SqlParams& params = {})
{
    const auto done = db.exec(sql, params);
    ASSERT_TRUE(done.ok()) << done.message().toStdString() << "\n" << sql.toStdString();
}

// Returns the first value of the query, or an invalid QVariant when it fails. toInt() reads that
// as 0, so a failed read also shows up as a wrong count in the caller.
QVariant scalar(Database& db, const QString& sql)
{
    const auto r = db.scalar(sql);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? *r : QVariant();
}

// Distributed list: 21111 only for specialty 901; in use and permitted: 901 and the private 999.
void seedProcedures(Database& db)
{
    // Clears all four procedure tables so rows from the seeded database cannot change the counts
    // and updates checked later. Both distributed rows get specialty 901 and the validity date 1
    // Jan 2026, which the points-update test relies on.
    for (const char* sql : {"delete from VykDist", "delete from VykUziv", "delete from OdborP", "delete from Vykony"})
        run(db, QString::fromLatin1(sql));
    run(db, QStringLiteral("insert into OdborP (KodOdb) values ('901')"));
    run(db, QStringLiteral("insert into OdborP (KodOdb) values ('999')"));
    run(db, QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) values "
                           "('21111', 30, 120, '901', :d, 'Kineziologický rozbor')"),
        {{QStringLiteral(":d"), QDate(2026, 1, 1)}});
    run(db, QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) values "
                           "('21113', 15, 60, '901', :d, 'LTV')"),
        {{QStringLiteral(":d"), QDate(2026, 1, 1)}});
}

// Opens the procedures in use, ordered by code, as an editable dataset, with the update table set
// before open. The unique_ptr keeps the Dataset at one address while the caller works through a
// reference.
std::unique_ptr<Dataset> inUse(Database& db)
{
    auto d = std::make_unique<Dataset>(db, QStringLiteral("select * from VykUziv order by Vykon"));
    EXPECT_TRUE(d->setUpdateTable(QStringLiteral("VykUziv")).ok());
    EXPECT_TRUE(d->open().ok());
    return d;
}

} // namespace

TEST(CodeListRules, DiagnosesNameFilterTakesPercentAndUnderscoreLiterally)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    // Leaves only the six rows below, so every match comes from them and the final count can show
    // nothing was dropped.
    run(db, QStringLiteral("delete from Diagnozy"));
    // The rows come in pairs that differ only by the character under test: "5%" against "50", "_"
    // against a space, plus a backslash and an accented upper-case name.
    const char* names[][2] = {{"A01", "Zlomenina 5% plochy"}, {"A02", "Zlomenina 50 plochy"},
                              {"A03", "Stav po_operaci"},     {"A04", "Stav po operaci"},
                              {"A05", "Cesta \\ zpět"},        {"A06", "ČÉŠKA bederní"}};
    for (const auto& [code, name] : names)
        run(db, QStringLiteral("insert into Diagnozy (KodDiag, Nazev) values (:k, :n)"),
            {{QStringLiteral(":k"), QString::fromLatin1(code)}, {QStringLiteral(":n"), QString::fromUtf8(name)}});

    struct Case
    {
        const char* typed;
        QStringList codes;
    };
    // The expected codes are listed in order. The last case embeds a quote and a statement, which
    // must match nothing and must not run.
    const Case cases[] = {{"5%", {"A01"}},           // "%" is no wildcard: "50" does not match
                          {"o_o", {"A03"}},          // "_" is no wildcard: "o o" does not match
                          {"\\ z", {"A05"}},         // the escape character itself
                          {"PLOCHY", {"A01", "A02"}}, // letter case ignored, ordered by code
                          {"x'; drop table Diagnozy; --", {}}};
    for (const Case& c : cases) {
        // The query is built for the connection's dialect and run exactly with the sql and params
        // it returns, as a window would run it.
        const auto q = CodeListRules::diagnosesByName(db.dialect(), QString::fromUtf8(c.typed));
        auto rows = db.query(q.sql, q.params);
        ASSERT_TRUE(rows.ok()) << rows.message().toStdString();
        QStringList found;
        while (rows->next())
            found << rows->value(QStringLiteral("KodDiag")).toString().trimmed();
        EXPECT_EQ(found, c.codes) << c.typed;
    }
    // Six rows still present shows the quoted statement in the last case ran as no more than
    // search text.
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from Diagnozy")).toInt(), 6);
}

TEST(CodeListRules, ChecksOnLeavingAColumnOfTheProceduresInUse)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    seedProcedures(t.db());
    auto owned = inUse(t.db());
    Dataset& d = *owned;
    // An invalid value means only the code and specialty are set. A null message means no fault is
    // expected, a non-null one is matched as a prefix, and goTo is the column the cursor is sent
    // to, where an empty string keeps it in place.
    struct Case
    {
        const char* column;
        const char* vykon;
        const char* odbornost;
        QVariant value; // for the column, when not the specialty
        const char* message;
        const char* goTo;
    };
    // The full text expected for a bad period code, with the accepted period letters.
    const QString periods =
        QStringLiteral(" D-Den   T-Týden   M-Měsíc   C-Čtvrtletí   P-Pololetí   R-Rok   Z-Za život");
    // 21111 is distributed only for 901, so 902 fails and sends the cursor to Vykon. 88888 with
    // 999 passes with no distributed row, a blank period and R pass, KfJ 0 fails, and KfC 2
    // passes.
    const Case cases[] = {
        {"Odbornost", "21111", "902", {}, " Kombinace Výkon.Odbornost není možná.", "Vykon"},
        {"Odbornost", "21111", "901", {}, nullptr, nullptr},
        {"Odbornost", "88888", "999", {}, nullptr, nullptr}, // private: not in the distributed list
        {"Obd1", "21111", "901", QStringLiteral("X"), " D-Den", ""},
        {"Obd1", "21111", "901", QStringLiteral(" "), nullptr, nullptr},
        {"Obd2", "21111", "901", QStringLiteral("R"), nullptr, nullptr},
        {"KfJ", "21111", "901", 0, " Hodnota musí být nenulová", ""},
        {"KfC", "21111", "901", 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Every case starts a fresh inserted row, cancelled at the end of the loop, so no case
        // sees another's values and nothing is written.
        ASSERT_TRUE(d.insert().ok());
        d.setValue(QStringLiteral("Vykon"), QString::fromLatin1(c.vykon));
        d.setValue(QStringLiteral("Odbornost"), QString::fromLatin1(c.odbornost));
        const QString column = QString::fromLatin1(c.column);
        if (c.value.isValid())
            d.setValue(column, c.value);
        // Yields an empty result when the column is accepted, otherwise a fault holding the
        // message and the goTo column.
        const auto fault = CodeListRules::leavingInUseColumn(d, column);
        if (!c.message) {
            // gtest evaluates the streamed text only when the expectation fails, that is only when
            // a fault exists, so fault->message is read only then.
            EXPECT_FALSE(fault) << c.column << " " << c.odbornost << " " << fault->message.toStdString();
        } else {
            ASSERT_TRUE(fault) << c.column << " " << c.odbornost;
            EXPECT_TRUE(fault->message.startsWith(QString::fromUtf8(c.message))) << fault->message.toStdString();
            // Only the period case is compared in full; the others are matched by prefix.
            if (QLatin1String(c.message) == QLatin1String(" D-Den")) {
                EXPECT_EQ(fault->message, periods);
            }
            EXPECT_EQ(fault->goTo, QString::fromLatin1(c.goTo));
        }
        d.cancel();
    }
}

TEST(CodeListRules, PickedDistributedProcedureGoesOnlyIntoARowBeingChanged)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    seedProcedures(t.db());
    // The row in use holds 25 minutes and 100 points, so every value taken from the pick becomes
    // visible.
    run(t.db(), QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ, Vykaz) values "
                               "('21111', '901', 25, 100, 1, 1, 'KR ')"));
    auto owned = inUse(t.db());
    Dataset& d = *owned;
    PickResult pick;
    // The five texts are code, specialty, description, minutes and points, in the order the later
    // checks read them. The minutes are "0" on purpose.
    pick.set({QStringLiteral("21111"), QStringLiteral("901"), QStringLiteral("Kineziologický rozbor"),
              QStringLiteral("0"), QStringLiteral("120")});

    // Browsing: refused, nothing changes.
    const Status browsing = CodeListRules::takeDistributedPick(d, pick);
    // A browsing dataset is refused with this message and no value changes.
    EXPECT_EQ(browsing.message(), QStringLiteral("Nutno přejít do režimu oprav.\nNelze přepsat !"));
    // Editing another procedure: refused as well.
    pick.setText(0, QStringLiteral("21113"));
    ASSERT_TRUE(d.edit().ok());
    EXPECT_FALSE(CodeListRules::takeDistributedPick(d, pick).ok());
    // Back to browsing before the next edit.
    d.cancel();
    // Editing the same procedure: points taken, minutes "0" are not.
    pick.setText(0, QStringLiteral("21111"));
    ASSERT_TRUE(d.edit().ok());
    ASSERT_TRUE(CodeListRules::takeDistributedPick(d, pick).ok());
    // Points come from the pick (120). Minutes stay 25 because the pick's "0" is not taken, and
    // the description is copied.
    EXPECT_EQ(d.value(QStringLiteral("Body")).toInt(), 120);
    EXPECT_EQ(d.value(QStringLiteral("Minuty")).toInt(), 25);
    EXPECT_EQ(d.value(QStringLiteral("Popis")).toString(), QStringLiteral("Kineziologický rozbor"));
    ASSERT_TRUE(d.post().ok());
    // Posting writes the taken points to the table.
    EXPECT_EQ(scalar(t.db(), QStringLiteral("select Body from VykUziv where Vykon='21111'")).toInt(), 120);
}

TEST(CodeListRules, PointsUpdateLeavesPrivateAndBilledProceduresAlone)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    seedProcedures(db);
    // 21111 differs from the list, the private 21113/999 must keep its own values.
    run(db, QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ) values ('21111', '901', 20, 90, 1, 1)"));
    run(db, QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, KfC, KfJ) values ('21113', '999', 40, 500, 1, 1)"));
    // Only 21111/901 has a distributed row with the same code and specialty, so exactly one row
    // changes. It takes both the points, 90 to 120, and the minutes, 20 to 30.
    ASSERT_EQ(*CodeListRules::updatePointsFromDistributed(db), 1);
    EXPECT_EQ(scalar(db, QStringLiteral("select Body from VykUziv where Vykon='21111'")).toInt(), 120);
    EXPECT_EQ(scalar(db, QStringLiteral("select Minuty from VykUziv where Vykon='21111'")).toInt(), 30);
    EXPECT_EQ(scalar(db, QStringLiteral("select Body from VykUziv where Vykon='21113'")).toInt(), 500);

    // A non-zero porD marks a row as already billed. expectedPoints is 120 for an updated row and
    // 7, the inserted value, for one that is kept.
    struct Row
    {
        int id;
        const char* insurer;
        const char* vykon;
        QDate date;
        int porD;
        int expectedPoints;
    };
    const Row rows[] = {
        {1, "111", "21111", {2026, 1, 1}, 0, 120},   // unbilled, public, on the validity date: updated
        {2, "201", "21111", {2026, 3, 5}, 0, 120},   // later: updated
        {3, "911", "21111", {2026, 3, 5}, 0, 7},     // private insurer: kept
        {4, "111", "21111", {2026, 3, 5}, 1, 7},     // already billed: kept
        {5, "111", "21111", {2025, 12, 31}, 0, 7},   // before the validity: kept
        {6, "111", "33333", {2026, 3, 5}, 0, 7},     // no longer in use: kept
    };
    // Three insurers, all with FaVP 'V'. The cases expect 911 to be treated as private.
    run(db, QStringLiteral("delete from ZdrPoj"));
    for (const char* insurer : {"111", "201", "911"})
        run(db, QStringLiteral("insert into ZdrPoj (KodZP, Zkratka, FaVP) values (:k, 'ZP', 'V')"),
            {{QStringLiteral(":k"), QString::fromLatin1(insurer)}});
    run(db, QStringLiteral("insert into Pacienti (RC, Prijmeni) values ('8001010009', 'NOVÁK')"));
    // max(IDPacienta) reads the patient just inserted; the referral's id is taken the same way.
    const int patient = scalar(db, QStringLiteral("select max(IDPacienta) from Pacienti")).toInt();
    run(db, QStringLiteral("insert into Zadanky (PKPacienta, KodZP) values (:p, '111')"), {{QStringLiteral(":p"), patient}});
    const int referral = scalar(db, QStringLiteral("select max(IDZadanky) from Zadanky")).toInt();
    // Every performed procedure starts at count 1 with 7 minutes and 7 points, so an update shows
    // as 120 points and 30 minutes.
    for (const Row& r : rows)
        run(db, QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Datum, Vykon, Pocet, JMinuty, JBody, PorD, "
                               "PKDavky, Davka) values (:pac, :zad, :zp, :d, :v, 1, 7, 7, :p, 0, '000000')"),
            {{QStringLiteral(":pac"), patient}, {QStringLiteral(":zad"), referral}, {QStringLiteral(":zp"), QString::fromLatin1(r.insurer)}, {QStringLiteral(":d"), r.date},
             {QStringLiteral(":v"), QString::fromLatin1(r.vykon)}, {QStringLiteral(":p"), r.porD}});
    // The validity date is the distributed list's PlatOd. A row dated on it (row 1) counts, and
    // one dated the day before (row 5) does not.
    EXPECT_EQ(CodeListRules::distributedValidFrom(db), QDate(2026, 1, 1));
    // Rows 1 and 2 are updated; the other four each fail one condition.
    ASSERT_EQ(*CodeListRules::updateUnbilledProcedures(db, CodeListRules::distributedValidFrom(db)), 2);
    auto q = db.query(QStringLiteral("select JBody, JMinuty from Vykony order by IDVykonu"));
    ASSERT_TRUE(q.ok());
    for (const Row& r : rows) {
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->value(0).toInt(), r.expectedPoints) << "row " << r.id;
        // Updated rows also take the 30 minutes, and kept rows keep 7.
        EXPECT_EQ(q->value(1).toInt(), r.expectedPoints == 120 ? 30 : 7) << "row " << r.id;
    }
}

TEST(CodeListRules, StaffRightsAndTheLastAdministrator)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    run(db, QStringLiteral("delete from Pracov"));
    // Member 01 holds 'A' (administrator) and 02 holds 'U'; both passwords are empty.
    run(db, QStringLiteral("insert into Pracov (Kod, Prijmeni, UzP, Heslo) values ('01', 'NOVÁ', 'A', '')"));
    run(db, QStringLiteral("insert into Pracov (Kod, Prijmeni, UzP, Heslo) values ('02', 'MALÁ', 'U', '')"));

    // With 202 the query returns only member 02's row. With 101 it carries no parameters, as
    // expected of the unrestricted list.
    const auto own = CodeListRules::staffList(202);
    auto rows = db.query(own.sql, own.params);
    ASSERT_TRUE(rows.ok());
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(QStringLiteral("Kod")).toString(), QStringLiteral("02"));
    EXPECT_FALSE(rows->next());
    EXPECT_TRUE(CodeListRules::staffList(101).params.isEmpty());

    EXPECT_TRUE(CodeListRules::administratorRemains(db).ok());
    // Taking 'A' from everybody makes administratorRemains fail with this message.
    run(db, QStringLiteral("update Pracov set UzP='U'"));
    EXPECT_EQ(CodeListRules::administratorRemains(db).message(),
              QStringLiteral("Alespoň jeden pracovník musí mít práva administrátora"));
    // A new database's empty list waits for its first member.
    EXPECT_FALSE(*CodeListRules::noStaffYet(db));
    run(db, QStringLiteral("delete from Pracov"));
    EXPECT_TRUE(*CodeListRules::noStaffYet(db));
    EXPECT_TRUE(CodeListRules::administratorRemains(db).ok());
}

TEST(CodeListRules, TheFirstFacilityIsFilledWhenItHasItsIcz)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    Database& db = t.db();
    // An empty Param table: with no row there is no first facility to fill.
    run(db, QStringLiteral("delete from Param"));
    EXPECT_FALSE(*CodeListRules::firstFacilityFilled(db)) << "no row yet";
    // The first row exists but has no SmlZariz.
    run(db, QStringLiteral("insert into Param (Nazev) values (null)"));
    EXPECT_FALSE(*CodeListRules::firstFacilityFilled(db)) << "the empty row of the first login";
    // Only the row with the lowest IDParam counts, so the second row's SmlZariz does not.
    run(db, QStringLiteral("insert into Param (Nazev, SmlZariz) values ('Pobočka', '87654321')"));
    EXPECT_FALSE(*CodeListRules::firstFacilityFilled(db)) << "a second facility does not fill the first";
    // Filling the lowest row's SmlZariz makes the check true.
    run(db, QStringLiteral("update Param set SmlZariz='12345678' where IDParam=(select min(IDParam) from Param)"));
    EXPECT_TRUE(*CodeListRules::firstFacilityFilled(db));
}

TEST(CodeListRules, ParameterCaptionsAndChoices)
{
    // The index is zero-based: row 1 of 2 is shown as "2/2", and a new row gets its own caption
    // without a counter.
    EXPECT_EQ(CodeListRules::parametersCaption(1, 2, false), QStringLiteral("Parametry pracoviště     2/2"));
    EXPECT_EQ(CodeListRules::parametersCaption(2, 2, true), QStringLiteral("Parametry nového pracoviště"));
    const QStringList layouts{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    // oneOf keeps a value found in the list and otherwise returns the fallback, so "3" becomes "0"
    // and "2" stays.
    EXPECT_EQ(CodeListRules::oneOf(QStringLiteral("3"), layouts, QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(CodeListRules::oneOf(QStringLiteral("2"), layouts, QStringLiteral("0")), QStringLiteral("2"));

    QStringList told;
    // Collects every text handed to the message callback, whatever its kind.
    const MessageFn collect = [&told](MessageKind, const QString& text) { told << text; };
    // A bad account yields the status-bar text as the result, and a separate message goes through
    // the callback. An empty account yields an empty result and no message.
    EXPECT_EQ(CodeListRules::accountFault(QStringLiteral("1234/0800"), collect), QStringLiteral(" Chybný bankovní účet"));
    EXPECT_EQ(told, QStringList{QStringLiteral("Chybně zadaný tvar účtu")});
    told.clear();
    EXPECT_EQ(CodeListRules::accountFault(QString(), collect), QString());
    EXPECT_TRUE(told.isEmpty());
}
