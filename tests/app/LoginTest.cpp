/*
 * Exercises Login against a TestDatabase: listing staff for each filter, Login::check for each
 * Purpose, upgrading a clear stored password to a hash, and refusing to store a password whose
 * hash cannot be computed. Staff rows are inserted directly with addStaff, and passwords are
 * either clear text or values from Passwords::hash. Each test starts with VELMORA_REQUIRE_ENGINE
 * before creating its database.
 */
#include "app/Login.h"
#include "app/Passwords.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// The first name is always 'Jana', so a row shows in the lists as "code surname Jana". A failed
// ASSERT only returns from this helper, and the calling test goes on.
void addStaff(Database& db, const char* code, const char* surname, const char* rights, const QString& password)
{
    auto r = db.exec(QStringLiteral("insert into Pracov (Kod, Prijmeni, Jmeno, UzP, Heslo) values (:k, :p, 'Jana', :u, :h)"),
                     {{QStringLiteral(":k"), QString::fromUtf8(code)},
                      {QStringLiteral(":p"), QString::fromUtf8(surname)},
                      {QStringLiteral(":u"), QString::fromUtf8(rights)},
                      {QStringLiteral(":h"), password}});
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
}

// Sets a new password with less memory than the hash needs, so that the library refuses; 0 when both
// setters refuse and the old staff password stays.
int storesWithTooLittleMemory(Database& db, const QString& old)
{
    // VmSize is the process's current virtual size in kB. std::stol skips the spaces after the
    // label and stops at " kB".
    std::ifstream status("/proc/self/status");
    long kilobytes = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            kilobytes = std::stol(line.substr(7));
    // The cap is the current size plus 24 MiB, converted to bytes. For example, 200000 kB gives
    // (200000 + 24576) * 1024 bytes. The cap applies to the whole process, which is why this runs
    // only inside the death-test child.
    const rlim_t limit = rlim_t(kilobytes + 24 * 1024) * 1024;
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    const Status staff = Login::setStaffPassword(db, QStringLiteral("01"), QStringLiteral("nove"));
    const Status facility = Login::setFacilityPassword(db, 1, QStringLiteral("nove"));
    const QString stored = db.scalar(QStringLiteral("select Heslo from Pracov"))->toString();
    // Success needs both setters to fail, the staff message to carry the not-saved text, and the
    // stored value to be unchanged.
    const bool refused = !staff && !facility && staff.message().contains(QStringLiteral("nebylo uloženo"));
    return refused && stored == old ? 0 : 1;
}

} // namespace

TEST(Login, FirstStartMakesAnEmptyFacilityRow)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    // With no Param row yet, the facility item and an empty password are accepted. A single row is
    // created, and staff code 1 is chosen.
    auto outcome = Login::check(t.db(), Login::ProgramStart, Login::kFacilityItem, QString());
    ASSERT_TRUE(outcome.ok()) << outcome.message().toStdString();
    EXPECT_TRUE(outcome->accepted);
    EXPECT_EQ(outcome->chosenStaffCode, 1);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from Param"))->toInt(), 1);
    // Once the row exists, a non-empty password no longer matches it.
    EXPECT_FALSE(Login::check(t.db(), Login::ProgramStart, Login::kFacilityItem, QStringLiteral("x"))->accepted);
}

TEST(Login, ListsAndPurposes)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    addStaff(t.db(), "01", "NOVÁKOVÁ", "U", *Passwords::hash(QStringLiteral("jedna")));
    addStaff(t.db(), "02", "ŠŤASTNÁ", "A", *Passwords::hash(QStringLiteral("dva")));
    const QString user = QStringLiteral("01 NOVÁKOVÁ Jana");
    const QString admin = QStringLiteral("02 ŠŤASTNÁ Jana");

    // AnyStaff returns both rows, with code 01 first. AdministratorsOnly keeps only the row with
    // rights "A".
    auto everyone = Login::users(t.db(), Login::AnyStaff);
    ASSERT_EQ(everyone->size(), 2);
    EXPECT_EQ(everyone->at(0).text, user);
    auto administrators = Login::users(t.db(), Login::AdministratorsOnly);
    ASSERT_EQ(administrators->size(), 1);
    EXPECT_EQ(administrators->at(0).text, admin);

    struct Case
    {
        Login::Purpose purpose;
        QString user;
        QString password;
        bool accepted;
        int code;
        QString rights;
        int tag;
    };
    // Passwords are compared case-sensitively, and the user text must match the full listed entry.
    // For Administrator, the "U" user's correct password is accepted but no staff code is chosen.
    // StaffRecords returns a different window tag for each person.
    const Case cases[] = {
        {Login::StaffWork, user, QStringLiteral("jedna"), true, 1, QStringLiteral("U"), 0},
        {Login::StaffWork, user, QStringLiteral("JEDNA"), false, 0, {}, 0},
        {Login::StaffWork, QStringLiteral("01 NOVÁKOVÁ"), QStringLiteral("jedna"), false, 0, {}, 0},
        {Login::Administrator, user, QStringLiteral("jedna"), true, 0, {}, 0},
        {Login::Administrator, admin, QStringLiteral("dva"), true, 2, {}, 0},
        {Login::StaffRecords, admin, QStringLiteral("dva"), true, 0, {}, 102},
        {Login::StaffRecords, user, QStringLiteral("jedna"), true, 0, {}, 201},
    };
    for (const Case& c : cases) {
        auto outcome = Login::check(t.db(), c.purpose, c.user, c.password);
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome->accepted, c.accepted) << c.purpose << c.password.toStdString();
        EXPECT_EQ(outcome->chosenStaffCode, c.code) << c.purpose;
        EXPECT_EQ(outcome->chosenRights, c.rights) << c.purpose;
        EXPECT_EQ(outcome->staffWindowTag, c.tag) << c.purpose;
    }
}

TEST(Login, APasswordThatCannotBeHashedIsNeverStored)
{
    VELMORA_REQUIRE_ENGINE();
    // The child process runs the test again from its start, with its own connection and database.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestDatabase t;
    const QString old = *Passwords::hash(QStringLiteral("stare"));
    addStaff(t.db(), "01", "NOVÁKOVÁ", "A", old);
    // std::_Exit ends the child without running destructors, so only the helper's return value
    // decides the exit code.
    EXPECT_EXIT(std::_Exit(storesWithTooLittleMemory(t.db(), old)), ::testing::ExitedWithCode(0), "");
    // The parent's own row must still hold the old hash after the child has run.
    EXPECT_EQ(t.db().scalar(QStringLiteral("select Heslo from Pracov"))->toString(), old);
}

TEST(Login, ClearPasswordIsReplacedByItsHashAtLogin)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    addStaff(t.db(), "01", "NOVÁKOVÁ", "A", QStringLiteral("Heslo1"));
    const QString user = QStringLiteral("01 NOVÁKOVÁ Jana");
    // A wrong-case password is refused and the clear stored value is left as it was.
    EXPECT_FALSE(Login::check(t.db(), Login::StaffWork, user, QStringLiteral("heslo1"))->accepted);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select Heslo from Pracov"))->toString(), QStringLiteral("Heslo1"));
    EXPECT_TRUE(Login::check(t.db(), Login::StaffWork, user, QStringLiteral("Heslo1"))->accepted);
    const QString stored = t.db().scalar(QStringLiteral("select Heslo from Pracov"))->toString();
    EXPECT_TRUE(Passwords::isHash(stored));
    EXPECT_TRUE(Login::check(t.db(), Login::StaffWork, user, QStringLiteral("Heslo1"))->accepted);
    // After the upgrade, the stored hash itself is refused as a password, which shows that check
    // verifies against the hash rather than comparing strings.
    EXPECT_FALSE(Login::check(t.db(), Login::StaffWork, user, stored)->accepted);
}
