/*
 * Checks the referral deadlines of ReferralLimits against fixed dates: how long after issue a
 * referral may be booked, by when therapy must start and care must end, and which rule row applies
 * to an issue date. In the procedure cases an empty warning means none, "start " plus a date means
 * the start limit, and a date alone means the care limit. The last tests read rows from a settings
 * file and show how unreadable rows are dropped.
 */
#include "app/Settings.h"
#include "records/ReferralLimits.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;

namespace {

const ReferralLimits kLimits = ReferralLimits::builtIn();

QDate d(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct BookingCase
{
    const char* issued;
    const char* today;
    const char* warning;
};

struct ProcedureCase
{
    const char* issued;
    const char* date;
    bool first;
    const char* warning;
};

const QString kCare = QStringLiteral("Péče na žádanku měla skončit nejpozději %1 !");
const QString kStart = QStringLiteral("Terapie na žádanku měla být zahájena nejpozději %1 !");

} // namespace

TEST(ReferralLimits, BookingLimitFollowsTheIssueDate)
{
    // Issued 2025-12-31, the 7-day rule applies: 7 January is day 7 and passes, while 8 January
    // warns. Issued 2026-01-01, the limit is 14 days, so 15 January passes and 16 January warns.
    const BookingCase cases[] = {
        {"2025-12-31", "2026-01-07", ""},
        {"2025-12-31", "2026-01-08", "Žádanka je starší 7 dnů !"},
        {"2025-12-31", "2026-01-14", "Žádanka je starší 7 dnů !"}, // the old rules keep their 7 days in 2026
        {"2026-01-01", "2026-01-15", ""},
        {"2026-01-01", "2026-01-16", "Žádanka je starší 14 dnů !"},
        {"2024-05-02", "2024-05-02", ""},
    };
    for (const BookingCase& c : cases)
        EXPECT_EQ(kLimits.bookingWarning(d(c.issued), d(c.today)), QString::fromUtf8(c.warning))
            << c.issued << " " << c.today;
}

TEST(ReferralLimits, ProcedureDatesAroundTheStartAndCareLimits)
{
    // Deadlines include their last day: 2026-01-01 plus 40 days is 10 February, and plus 5 months
    // is 1 June. A start past the limit warns only when first is true.
    const ProcedureCase cases[] = {
        // Issued before 2026: no start limit, care within 3 months.
        {"2025-12-31", "2026-03-31", true, ""},
        {"2025-12-31", "2026-04-01", false, "31.03.2026"},
        {"2025-11-30", "2026-02-28", false, ""}, // a shorter month ends the care on its last day
        {"2025-11-30", "2026-03-01", false, "28.02.2026"},
        // From 2026: the first therapy within 40 days, care within 5 months.
        {"2026-01-01", "2026-02-10", true, ""},
        {"2026-01-01", "2026-02-11", true, "start 10.02.2026"},
        {"2026-01-01", "2026-02-11", false, ""},
        {"2026-01-01", "2026-06-01", false, ""},
        {"2026-01-01", "2026-06-02", false, "01.06.2026"},
        {"2026-01-01", "2026-06-02", true, "01.06.2026"}, // past both: the care limit is the one told
        {"2026-01-31", "2026-06-30", false, ""},
        {"2026-01-31", "2026-07-01", false, "30.06.2026"},
    };
    for (const ProcedureCase& c : cases) {
        const QString w = QString::fromLatin1(c.warning);
        // The start text takes the date after the six-character "start " prefix.
        const QString expected = w.isEmpty()                  ? QString()
                                 : w.startsWith(u"start ") ? kStart.arg(w.mid(6))
                                                              : kCare.arg(w);
        EXPECT_EQ(kLimits.procedureWarning(d(c.issued), d(c.date), c.first), expected)
            << c.issued << " " << c.date << " first " << c.first;
    }
}

TEST(ReferralLimits, CareEndsTheDayAfterItsLimit)
{
    // A null issue date never ends care.
    EXPECT_FALSE(kLimits.careEnded(d("2026-01-01"), d("2026-06-01")));
    EXPECT_TRUE(kLimits.careEnded(d("2026-01-01"), d("2026-06-02")));
    EXPECT_TRUE(kLimits.careEnded(d("2025-12-31"), d("2026-04-01")));
    EXPECT_FALSE(kLimits.careEnded({}, d("2026-04-01")));
}

TEST(ReferralLimits, BuiltInRulesAreTheShippedSettings)
{
    const Settings shipped{QString()};
    EXPECT_EQ(ReferralLimits::fromSettings(shipped).rows(), kLimits.rows());
    ASSERT_EQ(kLimits.rows().size(), 2u);
}

TEST(ReferralLimits, APracticeSettingsFileChangesTheRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmora.INI"));
    auto write = [&](const char* text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // A third row for referrals from 2027; the two shipped rows stay as they are.
    write("[Zadanky]\nLhuty3=2027-07-01, 21, 30, 6\n");
    const ReferralLimits changed = ReferralLimits::fromSettings(Settings(path));
    ASSERT_EQ(changed.rows().size(), 3u);
    EXPECT_EQ(changed.bookingWarning(d("2027-07-01"), d("2027-07-23")), QStringLiteral("Žádanka je starší 21 dnů !"));
    // The issue date is one day before the new row, so the 14-day row still applies.
    EXPECT_EQ(changed.bookingWarning(d("2027-06-30"), d("2027-07-15")), QStringLiteral("Žádanka je starší 14 dnů !"));
    EXPECT_EQ(changed.careDeadline(d("2027-07-01")), d("2028-01-01"));

    // A row that cannot be read is left out; with none left the built-in rules apply.
    write("[Zadanky]\nLhuty1=2000-01-01, 10, 0, 4\nLhuty2=od ledna, 14, 40, 5\n");
    const ReferralLimits partly = ReferralLimits::fromSettings(Settings(path));
    ASSERT_EQ(partly.rows().size(), 1u);
    EXPECT_EQ(partly.forIssueDate(d("2026-06-01")).bookingDays, 10);
    // A booking limit of 0 and a row with only three fields are both rejected.
    write("[Zadanky]\nLhuty1=2000-01-01, 0, 0, 4\nLhuty2=2026-01-01, 14, 40\n");
    EXPECT_EQ(ReferralLimits::fromSettings(Settings(path)).rows(), kLimits.rows());
}
