/*
 * Tests the identifier checks and text helpers declared in Kontroly.h. Each check takes text, a
 * show-messages switch, a faulty flag owned by the caller and a message callback. The tests pin
 * down when the flag is set, cleared or left alone, and which messages reach the callback. The
 * single-field checks run as one parameterised suite over every combination of starting flag and
 * message switch. CheckDic and SplitAccount, which build on those checks, get table tests of their
 * own, and YearsBetween, RemoveSpaces and Pad are checked on small tables.
 */
#include "data/Kontroly.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Collects what the checks would show the user.
struct MessageLog
{
    // Messages in the order the check emitted them. Tests compare the whole list, so an extra,
    // missing or reordered message fails.
    QStringList texts;
    // The callback captures this, so the log must outlive every call made through it; each test
    // keeps both in one scope. The message kind is discarded and only the text is compared.
    MessageFn fn()
    {
        return [this](MessageKind, const QString& text) { texts << text; };
    }
};

// Shorthand that turns the UTF-8 literals in the tables into QString, needed because they hold
// Czech letters.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// What a check does with the caller's flag.
enum class Outcome
{
    // The check clears the flag to false.
    Valid,
    // The check sets the flag to true.
    Faulty,
    // The flag keeps the value the caller passed in. This covers input that was not checked at
    // all, and a valid account number, which only confirms.
    Untouched
};

using CheckFn = void (*)(const QString&, bool, bool&, const MessageFn&);

// One call of one check: the text given, what happens to the flag, and at most one expected
// message.
struct CheckCase
{
    const char* name;
    CheckFn check;
    const char* text;
    Outcome outcome;
    const char* message; // nullptr: no message at all
    // True for shape messages, which appear even with messages switched off. False for verdict
    // messages, which appear only when the caller asked for messages.
    bool messageAlwaysShown;
};

// Check digits worked out by hand (weights in the comments):
// IČO weights 8..2 on d1..d7, check digit (11 - s mod 11) mod 10.
//   2559664x: s = 16+35+30+45+24+18+8 = 176, 176 mod 11 = 0 -> 1
//   1234567x: s = 8+14+18+20+20+18+14 = 112, 112 mod 11 = 2 -> 9
//   1000002x: s = 8+4 = 12, 12 mod 11 = 1 -> 0
//   0000123x: s = 4+6+6 = 16, 16 mod 11 = 5 -> 6, so the four digits "1236" are valid
// RČ: 8001011227 = 11 * 727364657;
//   0551011230 = 11 * 50091930: ten characters, although the number has only nine digits.
// Account prefix weights 10 5 8 4 2 1: 000019 -> 1*2 + 9*1 = 11, divisible; 000001 -> 1, not.
// Account number weights 6 3 7 9 10 5 8 4 2 1: 2000145399 -> 12+0+0+0+10+20+40+12+18+9 = 121 = 11*11;
//   2000145390 -> 112, not.
const CheckCase checkCases[] = {
    {"IcoValid", CheckIco, "25596641", Outcome::Valid, nullptr, false},
    {"IcoValidCheckDigitNine", CheckIco, "12345679", Outcome::Valid, nullptr, false},
    {"IcoRemainderOneGivesZero", CheckIco, "10000020", Outcome::Valid, nullptr, false},
    {"IcoWrongLastDigit", CheckIco, "25596648", Outcome::Faulty, "Chybné IČO", false},
    {"IcoRemainderOneOtherDigit", CheckIco, "10000021", Outcome::Faulty, "Chybné IČO", false},
    {"IcoFourDigitsPaddedValid", CheckIco, "1236", Outcome::Valid, nullptr, false},
    {"IcoFourDigitsPaddedFaulty", CheckIco, "1234", Outcome::Faulty, "Chybné IČO", false},
    {"IcoBelowThousandUnchecked", CheckIco, "999", Outcome::Untouched, nullptr, false},
    {"IcoNegativeUnchecked", CheckIco, "-5000", Outcome::Untouched, nullptr, false},
    {"IcoEmptyUnchecked", CheckIco, "", Outcome::Untouched, nullptr, false},
    {"IcoNineDigits", CheckIco, "123456789", Outcome::Untouched, "IČO je maximálně na 8 míst", true},
    {"IcoLeadingZerosCountAsLength", CheckIco, "025596641", Outcome::Untouched, "IČO je maximálně na 8 míst",
     true},
    {"IcoNotANumber", CheckIco, "2559A641", Outcome::Untouched, "Toto není tvar IČO", true},

    {"RcTenDigitsDivisible", CheckRc, "8001011227", Outcome::Valid, nullptr, false},
    {"RcTenDigitsNotDivisible", CheckRc, "8001011228", Outcome::Faulty, "Chybné RČ", false},
    {"RcBlanksIgnored", CheckRc, " 800101 1227 ", Outcome::Valid, nullptr, false},
    {"RcLeadingZeroKeepsTenDigits", CheckRc, "0551011230", Outcome::Valid, nullptr, false},
    {"RcNineDigitsYear53", CheckRc, "535101123", Outcome::Valid, nullptr, false},
    {"RcNineDigitsYear54", CheckRc, "545101123", Outcome::Faulty, "Chybné RČ", false},
    {"RcFourDigitsPass", CheckRc, "1234", Outcome::Valid, nullptr, false},
    {"RcFiveDigits", CheckRc, "12345", Outcome::Faulty, "Chybné RČ", false},
    {"RcEightDigits", CheckRc, "12345678", Outcome::Faulty, "Chybné RČ", false},
    {"RcElevenDigitsPass", CheckRc, "12345678901", Outcome::Valid, nullptr, false},
    {"RcOnlyBlanksUnchecked", CheckRc, "   ", Outcome::Untouched, nullptr, false},
    {"RcWithSlash", CheckRc, "800101/1227", Outcome::Untouched, "Toto není tvar RČ", true},
    // Before 1986 a remainder of 10 in the first nine digits gave the check digit 0.
    {"RcBefore1986CheckDigitZero", CheckRc, "8501010090", Outcome::Valid, nullptr, false},
    {"RcFirstTenDigitYearCheckDigitZero", CheckRc, "5401010000", Outcome::Valid, nullptr, false},
    {"RcWomanBefore1986CheckDigitZero", CheckRc, "8552310020", Outcome::Valid, nullptr, false},
    {"RcBefore1986RemainderTenOtherDigit", CheckRc, "8501010091", Outcome::Faulty, "Chybné RČ", false},
    {"Rc1986CheckDigitZeroFaulty", CheckRc, "8601010100", Outcome::Faulty, "Chybné RČ", false},
    {"Rc2000sCheckDigitZeroFaulty", CheckRc, "0001010010", Outcome::Faulty, "Chybné RČ", false},

    {"PrefixValid", CheckAccountPrefix, "19", Outcome::Valid, nullptr, false},
    {"PrefixValidFullWidth", CheckAccountPrefix, "000019", Outcome::Valid, nullptr, false},
    {"PrefixFaulty", CheckAccountPrefix, "1", Outcome::Faulty, "Chybné předčíslí účtu", false},
    {"PrefixEmptyUnchecked", CheckAccountPrefix, "", Outcome::Untouched, nullptr, false},
    {"PrefixNotANumber", CheckAccountPrefix, "1x", Outcome::Untouched, "Toto není tvar předúčtu", true},

    {"NumberFaulty", CheckAccountNumber, "2000145390", Outcome::Faulty, "Chybné číslo účtu", false},
    {"NumberPaddedFaulty", CheckAccountNumber, "1234", Outcome::Faulty, "Chybné číslo účtu", false},
    // A valid number only confirms; it never clears a fault found earlier.
    {"NumberValidLeavesFlag", CheckAccountNumber, "2000145399", Outcome::Untouched, nullptr, false},
    {"NumberEmptyUnchecked", CheckAccountNumber, "", Outcome::Untouched, nullptr, false},
    {"NumberNotANumber", CheckAccountNumber, "2000-145399", Outcome::Untouched, "Toto není tvar účtu", true},
};

// Fixture that runs every row of checkCases through the one test body below.
class IdentifierCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(IdentifierCheck, SetsFlagAndShowsMessagesByTheRules)
{
    const CheckCase& c = GetParam();
    // Both starting values are tried so that Untouched can be told apart from Valid and Faulty. A
    // check that never touched the flag would pass a single run that happened to start at the
    // expected value.
    for (const bool initial : {false, true}) {
        for (const bool showMessages : {false, true}) {
            SCOPED_TRACE(testing::Message() << "initial flag " << initial << ", messages " << showMessages);
            MessageLog log;
            bool faulty = initial;
            c.check(u8(c.text), showMessages, faulty, log.fn());

            // Valid forces false and Faulty forces true, while Untouched expects the starting
            // value back. For example, IcoEmptyUnchecked started at true must end at true.
            const bool expectedFlag = c.outcome == Outcome::Valid    ? false
                                      : c.outcome == Outcome::Faulty ? true
                                                                     : initial;
            EXPECT_EQ(faulty, expectedFlag);

            QStringList expectedMessages;
            // A verdict message such as the faulty-IČO one is expected only in the run with
            // messages on. A row with messageAlwaysShown expects its message in both runs, and a
            // row with a null message expects an empty log either way.
            if (c.message && (showMessages || c.messageAlwaysShown))
                expectedMessages << u8(c.message);
            EXPECT_EQ(log.texts, expectedMessages);
        }
    }
}

// The name generator uses each row's name field as the test name. Those names must therefore be
// unique and made only of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Kontroly, IdentifierCheck, ::testing::ValuesIn(checkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected result of one CheckDic call. The same message list is compared with messages on and
// off, so every message listed here must show regardless of the switch.
struct DicCase
{
    const char* text;
    bool faulty;
    QStringList messages;
};

// The rows show that the text after CZ goes to the IČO check when short and to the RČ check from
// nine characters on. Any verdict becomes a single faulty-DIČ message that shows even with
// messages off.
TEST(CheckDic, ChecksTheRestAfterCzAndAlwaysReportsFaults)
{
    // CZ12A45 expects the inner shape message first and the DIČ verdict second. CZ800101/1227
    // shows a shape message while the flag stays false, so a shape problem alone is not a fault
    // here.
    const DicCase cases[] = {
        {"CZ25596641", false, {}},
        {"CZ25596648", true, {u8("Chybné DIČ")}},
        // 12345 is checked as IČO 00012345 (s = 5+8+9+8 = 30, check digit 3): faulty on its own
        // and too short besides; 12343 passes the IČO check but is still too short.
        {"CZ12345", true, {u8("Chybné DIČ")}},
        {"CZ12343", true, {u8("Chybné DIČ")}},
        // Nine characters and more go to the birth-number check.
        {"CZ8001011227", false, {}},
        {"CZ8001011228", true, {u8("Chybné DIČ")}},
        {"CZ8501010090", false, {}},
        {"CZ12A45", true, {u8("Toto není tvar IČO"), u8("Chybné DIČ")}},
        {"CZ800101/1227", false, {u8("Toto není tvar RČ")}},
    };
    for (const DicCase& c : cases) {
        for (const bool showMessages : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.text << ", messages " << showMessages);
            MessageLog log;
            // Starting from false means only a fault can change the flag, so a valid DIČ shows up
            // as the flag staying false.
            bool faulty = false;
            CheckDic(u8(c.text), showMessages, faulty, log.fn());
            EXPECT_EQ(faulty, c.faulty);
            EXPECT_EQ(log.texts, c.messages);
        }
    }
}

TEST(CheckDic, OtherTextsPassWithoutTouchingTheFlag)
{
    // None of these has an upper-case CZ followed by more text: another country prefix, lower-case
    // cz, the bare prefix, a single letter, empty text, or digits alone. Each must leave the flag
    // as given and show nothing, even with messages on.
    for (const char* text : {"SK2020123456", "cz25596648", "CZ", "C", "", "25596648"}) {
        for (const bool initial : {false, true}) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" initial " << initial);
            MessageLog log;
            bool faulty = initial;
            CheckDic(u8(text), true, faulty, log.fn());
            EXPECT_EQ(faulty, initial);
            EXPECT_TRUE(log.texts.isEmpty());
        }
    }
}

// Expected result of a successful split. The prefix is padded with zeros to six characters and the
// number to ten.
struct SplitCase
{
    const char* text;
    bool faulty;
    const char* prefix;
    const char* number;
    const char* bankCode;
    QStringList messages; // with messages on
};

TEST(SplitAccount, SplitsPadsAndChecksBothParts)
{
    const SplitCase cases[] = {
        {"19-2000145399/0800", false, "000019", "2000145399", "0800", {}},
        {"  19-2000145399/0800 ", false, "000019", "2000145399", "0800", {}},
        {"2000145399/0800", false, "000000", "2000145399", "0800", {}},
        // Without a hyphen the last ten digits are the number and the rest is the prefix.
        {"192000145399/0800", false, "000019", "2000145399", "0800", {}},
        {"19-2000145390/0800", true, "000019", "2000145390", "0800", {u8("Chybné číslo účtu")}},
        {"1-2000145399/0800", true, "000001", "2000145399", "0800", {u8("Chybné předčíslí účtu")}},
        {"1-2000145390/0800",
         true,
         "000001",
         "2000145390",
         "0800",
         {u8("Chybné předčíslí účtu"), u8("Chybné číslo účtu")}},
        // A hyphen fourth from the end of the account part is dropped, not taken as a separator
        // (1234567899: 6+6+21+36+50+30+56+32+18+9 = 264 = 11*24).
        {"1234567-899/0100", false, "000000", "1234567899", "0100", {}},
        // A part that is not a number is reported, but only a check's verdict makes the account faulty.
        {"1x-2000145399/0800", false, "00001x", "2000145399", "0800", {u8("Toto není tvar předúčtu")}},
    };
    for (const SplitCase& c : cases) {
        for (const bool showMessages : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.text << ", messages " << showMessages);
            MessageLog log;
            // The flag starts at the opposite of the expected value, so every row proves that
            // SplitAccount sets or clears it. For example, the first row starts at true and must
            // end at false.
            bool faulty = !c.faulty;
            const std::optional<AccountParts> parts =
                SplitAccount(u8(c.text), showMessages, faulty, log.fn());
            ASSERT_TRUE(parts.has_value());
            EXPECT_EQ(faulty, c.faulty);
            EXPECT_EQ(parts->prefix, u8(c.prefix));
            EXPECT_EQ(parts->number, u8(c.number));
            EXPECT_EQ(parts->bankCode, u8(c.bankCode));
            QStringList expected;
            for (const QString& message : c.messages) {
                // With messages off, only the messages beginning with "Toto není tvar" are still
                // expected. This matches the always-shown rule of the single checks.
                if (showMessages || message.startsWith(u8("Toto není tvar")))
                    expected << message;
            }
            EXPECT_EQ(log.texts, expected);
        }
    }
}

TEST(SplitAccount, WrongShapeIsFaultyAndAlwaysSaysSo)
{
    // Each text is refused as a whole. The call returns no parts, sets the flag and reports the
    // shape error, even though messages are switched off.
    for (const char* text : {"1234/5678", "20001453990800", "2000145399/08000"}) {
        SCOPED_TRACE(text);
        MessageLog log;
        bool faulty = false;
        EXPECT_FALSE(SplitAccount(u8(text), false, faulty, log.fn()).has_value());
        EXPECT_TRUE(faulty);
        EXPECT_EQ(log.texts, QStringList{u8("Chybně zadaný tvar účtu")});
    }
}

TEST(SplitAccount, EmptyTextGivesNothingAndLeavesTheFlag)
{
    for (const bool initial : {false, true}) {
        MessageLog log;
        bool faulty = initial;
        // Text made only of blanks counts as empty. It gives no parts and no message even with
        // messages on, and leaves the caller's flag as it was.
        EXPECT_FALSE(SplitAccount(u8("   "), true, faulty, log.fn()).has_value());
        EXPECT_EQ(faulty, initial);
        EXPECT_TRUE(log.texts.isEmpty());
    }
}

// YearsBetween counts completed years from the first date to the second, the way an age is
// counted.
TEST(YearsBetween, CountsCompletedYears)
{
    struct Case
    {
        QDate from;
        QDate to;
        int years;
    };
    // The rows around the anniversary show that a year counts only once the day and month of the
    // first date are reached. A first date after the second gives -1, whether it lies in the same
    // year or a later one.
    const Case cases[] = {
        {QDate(2000, 12, 10), QDate(2025, 12, 9), 24},
        {QDate(2000, 12, 10), QDate(2025, 12, 10), 25},
        {QDate(2000, 12, 10), QDate(2025, 11, 30), 24},
        {QDate(2000, 12, 10), QDate(2026, 1, 1), 25},
        // Born on 29 February: the new year of age starts on 1 March in common years.
        {QDate(2000, 2, 29), QDate(2001, 2, 28), 0},
        {QDate(2000, 2, 29), QDate(2001, 3, 1), 1},
        {QDate(2000, 2, 29), QDate(2004, 2, 29), 4},
        {QDate(2025, 1, 1), QDate(2025, 12, 31), 0},
        {QDate(2025, 5, 5), QDate(2025, 5, 5), 0},
        // A birth date after the reference date, in the same year or a later one.
        {QDate(2025, 6, 1), QDate(2025, 1, 1), -1},
        {QDate(2030, 1, 1), QDate(2025, 1, 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            qPrintable(c.from.toString(Qt::ISODate) + QStringLiteral(" -> ") + c.to.toString(Qt::ISODate)));
        EXPECT_EQ(YearsBetween(c.from, c.to), c.years);
    }
}

// Blanks are deleted everywhere, not only trimmed at the ends. Text without blanks, including
// Czech letters, comes back unchanged, and text of only blanks ends empty.
TEST(TextFunctions, RemoveSpacesDeletesEveryBlank)
{
    EXPECT_EQ(RemoveSpaces(u8(" 80 01 01  1227 ")), u8("8001011227"));
    EXPECT_EQ(RemoveSpaces(u8("Ačkoli")), u8("Ačkoli"));
    EXPECT_EQ(RemoveSpaces(u8("   ")), QString());
}

// Pad takes side L for left or P for right and repeats the fill text from its start until the
// width is reached. It never shortens text already at or beyond the width.
TEST(TextFunctions, PadFillsToWidthAndNeverCuts)
{
    struct Case
    {
        const char* side;
        const char* fill;
        const char* text;
        int width;
        const char* result;
    };
    // An empty fill returns the text unpadded. Any side other than upper-case L or P gives #, even
    // when no padding would be needed. Width counts characters, so č takes one place.
    const Case cases[] = {
        {"L", "0", "7", 3, "007"},    {"P", " ", "ABCD", 3, "ABCD"}, {"L", "0", "ABC", 3, "ABC"},
        {"P", " ", "ab", 5, "ab   "}, {"L", "0", "", 4, "0000"},     {"L", "xy", "1", 4, "xyx1"},
        {"P", "xy", "1", 4, "1xyx"},  {"L", "", "1", 4, "1"},        {"L", "0", "č", 2, "0č"},
        {"X", "0", "7", 3, "#"},      {"l", "0", "7", 3, "#"},       {"X", "0", "1234", 3, "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " '" << c.fill << "' '" << c.text << "' " << c.width);
        EXPECT_EQ(Pad(u8(c.side), u8(c.fill), u8(c.text), c.width), u8(c.result));
    }
}

} // namespace
