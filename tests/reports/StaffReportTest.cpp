/*
 * Tests StaffReport::load against a test database seeded with two facilities and two staff
 * members. It checks four things. The facility is chosen by the given code, and an unknown code
 * falls back to the first facility inserted. Staff come back ordered by code. Password columns are
 * not copied into the report data. The shipped layout renders from the loaded data without unknown
 * fields.
 */
#include "support/TestDatabase.h"

#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"
#include "reports/engine/StaffReport.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

void addFacility(Database& db, const QString& icz, const QString& name)
{
    // Heslo is filled so the test can check that it is not carried into the report data.
    const auto done = db.exec(QStringLiteral("insert into Param (Nazev, Ulice, PSC, Misto, SmlZariz, Heslo) "
                                             "values (:nazev, :ulice, :psc, :misto, :icz, :heslo)"),
                              {{QStringLiteral(":nazev"), name},
                               {QStringLiteral(":ulice"), QStringLiteral("Dlouhá 5")},
                               {QStringLiteral(":psc"), QStringLiteral("60200")},
                               {QStringLiteral(":misto"), QStringLiteral("Brno")},
                               {QStringLiteral(":icz"), icz},
                               {QStringLiteral(":heslo"), QStringLiteral("tajne")}});
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
}

void addStaff(Database& db, const QString& code, const QString& surname, const QString& rights)
{
    // Every staff member gets ICZ 22222222, the code of the second facility.
    const auto done = db.exec(QStringLiteral("insert into Pracov (Kod, Titul, Prijmeni, Jmeno, Odbornost, ICZ, UzP, Heslo) "
                                             "values (:kod, '', :prijmeni, :jmeno, '902', '22222222', :uzp, 'tajne')"),
                              {{QStringLiteral(":kod"), code},
                               {QStringLiteral(":prijmeni"), surname},
                               {QStringLiteral(":jmeno"), QStringLiteral("Řehoř")},
                               {QStringLiteral(":uzp"), rights}});
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
}

class StaffReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // A fresh database for each test; unique_ptr releases it when the fixture is destroyed.
        database = std::make_unique<test::TestDatabase>();
        Database& db = database->db();
        addFacility(db, QStringLiteral("11111111"), QStringLiteral("Hlavní pracoviště"));
        addFacility(db, QStringLiteral("22222222"), QStringLiteral("Pobočka Žabovřesky"));
        addStaff(db, QStringLiteral("07"), QStringLiteral("Zedníková"), QStringLiteral("U"));
        // Code 07 is inserted before 02, so an ordering by code is visible in the row order.
        addStaff(db, QStringLiteral("02"), QStringLiteral("O'Neill"), QStringLiteral("A"));
    }

    std::unique_ptr<test::TestDatabase> database;
};

TEST_F(StaffReportTest, ReadsFacilityOfTheLoginAndStaffByCode)
{
    MemoryReportData data;
    // Loads for the second facility's code; Param must then hold exactly that one facility.
    ASSERT_TRUE(StaffReport::load(database->db(), QStringLiteral("22222222"), data).ok());
    ASSERT_EQ(data.rowCount(QStringLiteral("Param")), 1);
    EXPECT_EQ(data.value(QStringLiteral("Param"), 0, QStringLiteral("Nazev")).toString(),
              QStringLiteral("Pobočka Žabovřesky"));
    ASSERT_EQ(data.rowCount(QStringLiteral("Pracov")), 2);
    // Row 0 is code 02, even though it was inserted second.
    EXPECT_EQ(data.value(QStringLiteral("Pracov"), 0, QStringLiteral("Prijmeni")).toString(), QStringLiteral("O'Neill"));
    EXPECT_EQ(data.value(QStringLiteral("Pracov"), 1, QStringLiteral("Prijmeni")).toString(),
              QStringLiteral("Zedníková"));
    EXPECT_FALSE(data.hasField(QStringLiteral("Pracov"), QStringLiteral("Heslo")));
    EXPECT_FALSE(data.hasField(QStringLiteral("Param"), QStringLiteral("Heslo")));

    // Every field the shipped layout names is there on this engine.
    QTemporaryDir programDir;
    const QString folder = ReportLibrary::folderIn(programDir.path());
    ASSERT_TRUE(ReportLibrary::installDefaults(ReportLibrary::shippedFolder(), folder).ok());
    const auto report = ReportLibrary(folder).run(StaffReport::name(), data);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    // The apostrophe in the surname is escaped as &#39; in the HTML.
    EXPECT_TRUE(report->html.contains(QStringLiteral("O&#39;Neill")));
    EXPECT_TRUE(report->html.contains(QStringLiteral("administrátor")));
}

TEST_F(StaffReportTest, UnknownFacilityFallsBackToTheFirst)
{
    MemoryReportData data;
    // A code that matches no facility still succeeds, with the first facility inserted.
    ASSERT_TRUE(StaffReport::load(database->db(), QStringLiteral("99999999"), data).ok());
    ASSERT_EQ(data.rowCount(QStringLiteral("Param")), 1);
    EXPECT_EQ(data.value(QStringLiteral("Param"), 0, QStringLiteral("Nazev")).toString(),
              QStringLiteral("Hlavní pracoviště"));
}

} // namespace
