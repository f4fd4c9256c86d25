/*
 * Table-driven tests for parseProcedureScript, which reads a script of literal inserts into
 * VykDist and either returns its rows or refuses the whole text with a message. Each Case holds a
 * script, the expected row count or -1 for a refusal, optionally the expected first row, and a
 * piece of the refusal message. The parameterised test checks the count and then compares the
 * first row column by column, treating a null expectation as "must be null" regardless of type. A
 * separate test covers the two date readers of ProcedureListUpdate.
 */
#include "service/ProcedureList.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

// The statement head with all six columns in table order; most cases append one value tuple to it.
const QString kHead = QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) values ");

struct Expected
{
    QString vykon;
    // A null QVariant here stands both for a column left out of the insert and for an explicit
    // NULL, because the check only asks for isNull.
    QVariant minuty, body, odbornost, platOd, popis;
};

struct Case
{
    const char* name;
    QString text;
    int rows;                       // -1: refused
    std::optional<Expected> first;  // the first row, when it matters
    QString error = {};             // part of the refusal
};

// A default-constructed QVariant is null, which the comparison reads as "expect no value".
const QVariant kNull;

std::vector<Case> cases()
{
    // Every accepted date spelling must come out as this one day.
    const QDate d(2026, 3, 31);
    // Accepted cases show the forms the parser tolerates (any case, bracketed or schema-qualified
    // table, N prefix, doubled quotes, comments, quoted numbers, 30.00 read as 30); refusals are
    // matched only by a substring, e.g. 12.5 is refused as not whole and 2026-02-30 as no date.
    return {
        {"full row", kHead + "('00101', 30, 120, '902', '2026-03-31', 'Vyšetření');", 1,
         Expected{"00101", 30, 120, "902", d, "Vyšetření"}},
        {"no column list, no semicolon, any case", "INSERT VykDist VALUES ('21113',15,96,'902','2026-03-31','Mobilizace')",
         1, Expected{"21113", 15, 96, "902", d, "Mobilizace"}},
        {"columns in another order and partial",
         "insert into dbo.[VykDist] (Popis, Vykon) values (N'Léčebná tělesná výchova – individuální', '21022');", 1,
         Expected{"21022", kNull, kNull, kNull, kNull, QStringLiteral("Léčebná tělesná výchova – individuální")}},
        {"quotes doubled inside text", kHead + "('00101', 1, 2, '902', '2026-03-31', 'Cvičení ''na míči'', ''''');", 1,
         Expected{"00101", 1, 2, "902", d, "Cvičení 'na míči', ''"}},
        {"text with a semicolon and a dash pair",
         kHead + "('00101', 1, 2, '902', '2026-03-31', 'a; drop table VykDist -- b');", 1,
         Expected{"00101", 1, 2, "902", d, "a; drop table VykDist -- b"}},
        {"decimals with a zero fraction and numbers in quotes", kHead + "('00101', 30.00, '120', '902', '2026-03-31', '');",
         1, Expected{"00101", 30, 120, "902", d, ""}},
        {"decimal with a fraction", kHead + "('00101', 12.5, 120, '902', '2026-03-31', 'x');", -1, {},
         "není celé číslo: 12.5"},
        {"dates in three spellings",
         kHead + "('00101', 1, 1, '902', '20260331', 'a'),\n('00102', 1, 1, '902', '31.03.2026', 'b'),\n"
                 "('00103', 1, 1, '902', '2026-03-31 00:00:00', 'c');",
         3, Expected{"00101", 1, 1, "902", d, "a"}},
        {"no such day", kHead + "('00101', 1, 1, '902', '2026-02-30', 'x');", -1, {}, "není datum"},
        {"NULLs", kHead + "('00101', NULL, null, NULL, NULL, NULL);", 1,
         Expected{"00101", kNull, kNull, kNull, kNull, kNull}},
        {"NULL code", kHead + "(NULL, 1, 1, '902', '2026-03-31', 'x');", -1, {}, "nesmí být NULL"},
        {"code too long", kHead + "('001011', 1, 1, '902', '2026-03-31', 'x');", -1, {}, "1 až 5 znaků"},
        {"too few values", kHead + "('00101', 1, 1, '902', '2026-03-31');", -1, {}, "méně hodnot (5) než sloupců (6)"},
        {"too many values", kHead + "('00101', 1, 1, '902', '2026-03-31', 'x', 'y');", -1, {}, "více hodnot než sloupců"},
        {"unknown column", "insert into VykDist (Vykon, Heslo) values ('00101', 'x');", -1, {}, "nemá sloupec Heslo"},
        {"second statement on the line",
         kHead + "('00101', 1, 1, '902', '2026-03-31', 'x'); drop table VykDist;", -1, {}, "Řádek 1:"},
        {"two inserts on one line",
         kHead + "('00101', 1, 1, '902', '2026-03-31', 'x'); " + kHead + "('00102', 1, 1, '902', '2026-03-31', 'y');",
         -1, {}, "další text: insert"},
        {"comments and blank lines",
         "--31.03.2026 číselník výkonů\r\n\r\n/* vydání\r\n 2 */\r\n" + kHead +
             "('00101', 1, 1, '902', '2026-03-31', 'x'); -- první\r\n",
         1, Expected{"00101", 1, 1, "902", d, "x"}},
        {"drop table on line 3",
         "--31.03.2026\n" + kHead + "('00101', 1, 1, '902', '2026-03-31', 'x');\ndrop table VykDist;\n", -1, {},
         "Řádek 3: povolené jsou jen příkazy „insert into VykDist … values (…)“, ne: drop table VykDist;"},
        {"insert into another table", "insert into Pracov (Kod) values ('99');", -1, {}, "ne do Pracov"},
        {"insert from a select", "insert into VykDist select * from VykUziv;", -1, {}, "má být values"},
        {"a function as a value", kHead + "('00101', 1, 1, '902', getdate(), 'x');", -1, {}, "ne „getdate“"},
        {"unterminated text", kHead + "('00101', 1, 1, '902', '2026-03-31', 'x);\n", -1, {}, "neukončený text"},
        {"cut off in the middle", kHead + "('00101', 1, 1, '902', '2026-", -1, {}, "neukončený text"},
        {"cut off after a value", kHead + "('00101', 1", -1, {}, "končí uprostřed"},
        {"only comments", "--31.03.2026\n-- nic\n", -1, {}, "žádný výkon"},
    };
}

// The fixture is empty; it exists only to give TEST_P its Case parameter.
class ParseProcedureScript : public ::testing::TestWithParam<Case>
{
};

TEST_P(ParseProcedureScript, AcceptsLiteralRowsOnly)
{
    const Case& c = GetParam();
    const auto parsed = parseProcedureScript(c.text);
    // A negative count means the script must be refused, and the message must contain the case's
    // error text; nothing else is checked then.
    if (c.rows < 0) {
        ASSERT_FALSE(parsed.ok()) << "accepted: " << c.text.toStdString();
        EXPECT_TRUE(parsed.message().contains(c.error)) << parsed.message().toStdString();
        return;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.message().toStdString();
    // The count is asserted first, so front() below is never called on an empty list.
    ASSERT_EQ(parsed->rows.size(), c.rows);
    // Cases without an Expected row check only that the parse succeeded with the right count.
    if (!c.first)
        return;
    const ProcedureRow& row = parsed->rows.front();
    const Expected& e = *c.first;
    EXPECT_EQ(row.vykon, e.vykon);
    // A null expectation requires a null result of any type; otherwise the values are compared
    // with QVariant equality and the actual text is printed on failure.
    auto same = [](const QVariant& actual, const QVariant& expected, const char* what) {
        if (expected.isNull())
            EXPECT_TRUE(actual.isNull()) << what << ": " << actual.toString().toStdString();
        else
            EXPECT_EQ(actual, expected) << what << ": " << actual.toString().toStdString();
    };
    same(row.minuty, e.minuty, "Minuty");
    same(row.body, e.body, "Body");
    same(row.odbornost, e.odbornost, "Odbornost");
    same(row.platOd, e.platOd, "PlatOd");
    // A non-null expected Popis is rebuilt as a QString variant so that texts are compared with
    // texts, while a null one stays null.
    same(row.popis, e.popis.isNull() ? e.popis : QVariant(e.popis.toString()), "Popis");
}

// One test instance runs per case, named by the lambda below.
INSTANTIATE_TEST_SUITE_P(Cases, ParseProcedureScript, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_', e.g. "full row" becomes "full_row".
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(ProcedureListDates, AreReadAtTheirFixedPlaces)
{
    // announcedDate reads a dd.MM.yyyy date after the fixed prefix; a trailing CRLF is fine, while
    // an ISO date or an empty text gives an invalid date.
    EXPECT_EQ(ProcedureListUpdate::announcedDate(QStringLiteral("Platnost od: 01.04.2026\r\n")), QDate(2026, 4, 1));
    EXPECT_FALSE(ProcedureListUpdate::announcedDate(QStringLiteral("Platnost od: 2026-04-01")).isValid());
    EXPECT_FALSE(ProcedureListUpdate::announcedDate(QString()).isValid());
    // scriptDateText takes the date written right after the leading "--" of the first line.
    EXPECT_EQ(ProcedureListUpdate::scriptDateText(QStringLiteral("--31.03.2026\ninsert")), QStringLiteral("31.03.2026"));
}

} // namespace
