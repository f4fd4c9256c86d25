/*
 * Checks the static PatientRecord helpers that read a birth number: the date and mark derived from
 * it against an entered birth date, the fault check, padding of short numbers, and the Czech age
 * texts. Each test uses a fixed reference day, so results do not depend on the clock. Most tests
 * walk a table of cases and print the number and the reason when a case fails.
 */
#include "records/PatientRecord.h"

#include <gtest/gtest.h>

using namespace velmora::records;

namespace {

// One row of the birth-date table. In the rows below, the mark is a blank when there is nothing to
// report. It is '!' when the number yields no valid date and none was entered. It is '?' when the
// derived and entered dates disagree, one of them is missing, or the number fails its check.
struct BirthCase
{
    const char* rc;
    QDate entered;
    QDate expected;
    char mark;
    const char* why;
};

TEST(PatientRecordTest, BirthDateAndMarkFromBirthNumber)
{
    // Passed explicitly as today. The ten-digit row from 53 still expects 2053, a year after this
    // day.
    const QDate today(2026, 6, 15);
    // Worked row: "8551010006" has month digits 51, which are lowered by 50 to January, and year
    // digits 85, giving 1.1.1985. That matches the entered date, so the mark stays blank. Changing
    // only the last digit to 7 keeps the date but sets '?'.
    const BirthCase cases[] = {
        {"8551010006", QDate(1985, 1, 1), QDate(1985, 1, 1), ' ', "woman: month raised by 50"},
        {"0052010002", QDate(2000, 2, 1), QDate(2000, 2, 1), ' ', "first month digit 5 read as 0, year 2000"},
        {"5301010000", QDate(2053, 1, 1), QDate(2053, 1, 1), ' ', "ten digits from 53 are this century"},
        {"5401010010", QDate(1954, 1, 1), QDate(1954, 1, 1), ' ', "ten digits from 54 are the last century"},
        {"505101123", QDate(1950, 1, 1), QDate(1950, 1, 1), ' ', "nine digits are always 19xx"},
        {"8522010002", QDate(1985, 2, 1), QDate(1985, 2, 1), ' ', "extra numbers raise the month by 20"},
        {"8571010008", QDate(1985, 1, 1), QDate(1985, 1, 1), ' ', "a woman's extra number: month + 70"},
        {"8501410005", QDate(), QDate(), '!', "fifth character 4 gives no day"},
        {"8501910010", QDate(), QDate(), '!', "fifth character 9 gives no day"},
        {"8501410005", QDate(1985, 1, 1), QDate(), '?', "no day and a date of birth entered"},
        {"8513010000", QDate(), QDate(), '!', "month 13 is no date"},
        {"8551010006", QDate(), QDate(1985, 1, 1), '?', "date of birth not entered"},
        {"8551010006", QDate(1985, 1, 2), QDate(1985, 1, 1), '?', "date of birth differs"},
        {"8551010007", QDate(1985, 1, 1), QDate(1985, 1, 1), '?', "fails the check digit"},
        {"855101000", QDate(1985, 1, 1), QDate(1985, 1, 1), '?', "nine digits after 1953 fail the check"},
        {"0012", QDate(), QDate(), ' ', "a short number derives nothing"},
        {"0000", QDate(1970, 5, 5), QDate(), ' ', "no number: no mark even with a date"},
        {"", QDate(), QDate(), ' ', "empty"},
        {"85510", QDate(), QDate(), '?', "five characters: no day and a failed check"},
        {"855101/006", QDate(1985, 1, 1), QDate(1985, 1, 1), '?', "a slash is not a number"},
        {"85A101B006", QDate(), QDate(), '?', "letters: no month and a failed check"},
    };
    for (const BirthCase& c : cases) {
        // The number goes in as Latin-1 text, so slashes, letters and blanks reach the parser
        // unchanged.
        const BirthDate b = PatientRecord::birthDateFromRc(QString::fromLatin1(c.rc), c.entered, today);
        EXPECT_EQ(b.date, c.expected) << c.rc << ": " << c.why;
        EXPECT_EQ(b.mark, QLatin1Char(c.mark)) << c.rc << ": " << c.why;
    }
}

// Called without a reference day. The trailing blank from a fixed-width column must be ignored, or
// the nine-digit reading would fail.
TEST(PatientRecordTest, StoredPaddingDoesNotChangeTheReading)
{
    // char(10) keeps a nine-digit number with a trailing blank.
    const BirthDate b = PatientRecord::birthDateFromRc(QStringLiteral("505101123 "), QDate(1950, 1, 1));
    EXPECT_EQ(b.date, QDate(1950, 1, 1));
    EXPECT_EQ(b.mark, QLatin1Char(' '));
}

TEST(PatientRecordTest, BirthNumberFaults)
{
    // A blank inside the number is accepted, while a slash, letters, a sign or an eleventh digit
    // count as faults. The numbers "0000" and "12" are accepted even though they carry no date.
    const std::pair<const char*, bool> cases[] = {
        {"8551010006", false}, {"855101 0006", false}, {"505101123", false}, {"0000", false}, {"12", false},
        {"8551010007", true},  {"855101000", true},    {"85510", true},     {"85510100", true},
        {"855101/0006", true}, {"85A1010006", true},   {"85510100061", true}, {"-12", true},
    };
    for (const auto& [rc, faulty] : cases)
        EXPECT_EQ(PatientRecord::rcIsFaulty(QString::fromLatin1(rc)), faulty) << rc;
}

TEST(PatientRecordTest, ShortBirthNumbersArePadded)
{
    // A null string becomes "0000". Surrounding blanks are trimmed before left-padding with zeros
    // to four characters. Longer text is returned as it is.
    EXPECT_EQ(PatientRecord::padShortRc(QString()), QStringLiteral("0000"));
    EXPECT_EQ(PatientRecord::padShortRc(QStringLiteral("12")), QStringLiteral("0012"));
    EXPECT_EQ(PatientRecord::padShortRc(QStringLiteral("  7  ")), QStringLiteral("0007"));
    EXPECT_EQ(PatientRecord::padShortRc(QStringLiteral("12345")), QStringLiteral("12345"));
}

TEST(PatientRecordTest, AgeTextsUseCzechPluralForms)
{
    // The forms expected here are "rok" for 1, "roky" for 2 to 4, and "let" for 5 and above,
    // including 21 and 102. The value 0 takes "roků", and a negative age prints question marks.
    const std::pair<int, const char*> cases[] = {
        {0, "Věk 0 roků"}, {1, "Věk 1 rok"}, {2, "Věk 2 roky"},  {4, "Věk 4 roky"},
        {5, "Věk 5 let"},  {21, "Věk 21 let"}, {102, "Věk 102 let"}, {-1, "Věk ???"},
    };
    for (const auto& [years, text] : cases)
        EXPECT_EQ(PatientRecord::ageText(years), QString::fromUtf8(text)) << years;
}

TEST(PatientRecordTest, AgeTodayAndOnTheProcedureDay)
{
    // The birthday falls one day after the reference day, so 26 years are not yet complete and the
    // text shows 25. On the birthday itself it shows 26.
    EXPECT_EQ(PatientRecord::ageToday(QDate(2000, 6, 16), QDate(2026, 6, 15)), QStringLiteral("Věk 25 let"));
    EXPECT_EQ(PatientRecord::ageToday(QDate(2000, 6, 15), QDate(2026, 6, 15)), QStringLiteral("Věk 26 let"));
    // An empty birth date and one after the reference day both give the unknown-age text rather
    // than a negative count.
    EXPECT_EQ(PatientRecord::ageToday(QDate(), QDate(2026, 6, 15)), QStringLiteral("Věk ???"));
    EXPECT_EQ(PatientRecord::ageToday(QDate(2027, 1, 1), QDate(2026, 6, 15)), QStringLiteral("Věk ???"));
    // From 1.3.2024 to 28.2.2026 is one day short of two years, so the count stays at 1 and the
    // singular form is used.
    EXPECT_EQ(PatientRecord::ageOnDay(QDate(2024, 3, 1), QDate(2026, 2, 28)), QStringLiteral("Věk 1 rok"));
    // Without a birth date the age counts from the empty date.
    EXPECT_EQ(PatientRecord::ageOnDay(QDate(), QDate(2026, 2, 28)), QStringLiteral("Věk 126 let"));
}

} // namespace
