/*
 * Table-driven tests of ReportTemplate::parse and ReportRenderer. Each RenderCase renders one
 * layout against the same in-memory fixture and compares either the HTML or part of the error
 * text. Each PageCase parses a page head and compares the resulting PageSetup. One extra test
 * renders outside a block after the current row has been moved.
 */
#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/ReportTemplate.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

MemoryReportData fixture()
{
    // Param is a single record and Pacienti has two rows of mixed value types. Dates come as QDate
    // and as ISO text, amounts as double and as text, and one date is a null QVariant. Vykony has
    // fields but no rows.
    MemoryReportData data;
    data.addRecord(QStringLiteral("Param"), {{QStringLiteral("Nazev"), QStringLiteral("Rehabilitace Hůrka")},
                                             {QStringLiteral("DodNaz"), QString()},
                                             {QStringLiteral("PDuplex"), QStringLiteral("0")}});
    data.addDataset(QStringLiteral("Pacienti"),
                    {QStringLiteral("Prijmeni"), QStringLiteral("DatNar"), QStringLiteral("Zaplaceno"),
                     QStringLiteral("Body"), QStringLiteral("Novy"), QStringLiteral("Poznamka"), QStringLiteral("Pristi")},
                    {
                        {QStringLiteral("Dvořáková"), QDate(1950, 1, 9), 1234.5, 1234567, 1, QStringLiteral("první\nřádek"),
                         QStringLiteral("2024-03-05 08:07:00")},
                        {QStringLiteral("<b>O'Brien & syn</b>"), QStringLiteral("2001-12-24"), QStringLiteral("-7.25"), 0, 0,
                         QString(), QVariant()},
                    });
    data.addDataset(QStringLiteral("Vykony"), {QStringLiteral("Vykon"), QStringLiteral("Pocet")});
    // Cisla holds -0.001, which rounds to zero, and the text "abc", which no number format can
    // take.
    data.addDataset(QStringLiteral("Cisla"), {QStringLiteral("Skoro0"), QStringLiteral("Text")},
                    {{-0.001, QStringLiteral("abc")}});
    return data;
}

Result<QString> render(const QString& layout, const ReportData& data)
{
    const auto parsed = ReportTemplate::parse(QStringLiteral("Test"), layout);
    // A layout that fails to parse returns its status, so parse errors and render errors both
    // reach the case through message().
    if (!parsed)
        return parsed.status();
    ReportRenderer renderer(data);
    // A fixed print time makes Sestava.Tisk render as 05.03.2024 14:30.
    renderer.setPrintedAt(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    return renderer.renderHtml(*parsed);
}

struct RenderCase
{
    const char* name;
    const char* layout;
    const char* expected; // nullptr: an error is expected
    const char* error;    // part of the error message
};

// A few outcomes need tracing. Grouping uses &nbsp;. The text "-7.25" under #,##0.0 becomes -7,3.
// The second row's null date renders empty. A flag format prints its first word for a nonzero
// value and its second for zero or null. A value map leaves unlisted values as they are. Unknown
// names fail even inside an empty each or a false branch, where nothing is printed. Errors carry
// the report name and the line of the offending tag.
const RenderCase renderCases[] = {
    // Values
    {"Plain", "<p>{{Param.Nazev}}</p>", "<p>Rehabilitace Hůrka</p>", nullptr},
    {"NamesIgnoreCase", "{{param.NAZEV}}", "Rehabilitace Hůrka", nullptr},
    {"SpacesInsideBraces", "{{ Param.Nazev }}", "Rehabilitace Hůrka", nullptr},
    {"OutsideEachReadsFirstRow", "{{Pacienti.Prijmeni}}", "Dvořáková", nullptr},
    {"EscapesMarkupAndQuotes", "{{#each Pacienti}}[{{Pacienti.Prijmeni}}]{{/each}}",
     "[Dvořáková][&lt;b&gt;O&#39;Brien &amp; syn&lt;/b&gt;]", nullptr},
    {"LineBreaksBecomeBr", "{{Pacienti.Poznamka}}", "první<br>řádek", nullptr},
    {"PlainDateIsCzech", "{{Pacienti.DatNar}}", "09.01.1950", nullptr},
    {"CommentsAreLeftAlone", "<!-- {{Nic.Nic}} -->{{Param.Nazev}}", "<!-- {{Nic.Nic}} -->Rehabilitace Hůrka", nullptr},
    // Formats
    {"DateFromDate", "{{Pacienti.DatNar|dd.mm.yyyy}}", "09.01.1950", nullptr},
    {"DateShort", "{{Pacienti.DatNar|d.m.yy}}", "9.1.50", nullptr},
    {"DateFromIsoText", "{{#each Pacienti}}{{Pacienti.DatNar|dd.mm.yyyy}};{{/each}}", "09.01.1950;24.12.2001;",
     nullptr},
    {"DateAndTime", "{{Pacienti.Pristi|dd.mm.yyyy hh:nn}}", "05.03.2024 08:07", nullptr},
    {"NullDateIsEmpty", "[{{#each Pacienti}}{{Pacienti.Pristi|dd.mm.yyyy}}{{/each}}]", "[05.03.2024]", nullptr},
    {"DecimalComma", "{{Pacienti.Zaplaceno|0.00}}", "1234,50", nullptr},
    {"GroupedNumber", "{{Pacienti.Body|# ##0}}", "1&nbsp;234&nbsp;567", nullptr},
    {"NumberFromText", "{{#each Pacienti}}{{Pacienti.Zaplaceno|#,##0.0}};{{Pacienti.Zaplaceno|0.00}};{{/each}}",
     "1&nbsp;234,5;1234,50;-7,3;-7,25;", nullptr},
    {"RoundedToZeroHasNoSign", "{{Cisla.Skoro0|0.00}}", "0,00", nullptr},
    {"LeadingZeros", "{{#each Pacienti}}{{Pacienti.Novy|000}};{{/each}}", "001;000;", nullptr},
    {"Money", "{{#each Pacienti}}{{Pacienti.Zaplaceno|money}};{{/each}}", "1&nbsp;234,50;-7,25;", nullptr},
    {"Flag", "{{#each Pacienti}}{{Pacienti.Novy|A;N}}{{Pacienti.Pristi|ano;ne}} {{/each}}", "Aano Nne ", nullptr},
    {"MapKeepsUnlisted", "{{#each Pacienti}}{{Pacienti.Novy|1=nový;2=starý}};{{/each}}", "nový;0;", nullptr},
    {"PrintTimeAndName", "{{Sestava.Nazev}} {{Sestava.Tisk|dd.mm.yyyy hh:nn}}", "Test 05.03.2024 14:30", nullptr},
    // Blocks
    {"EachOverEmptyDataset", "[{{#each Vykony}}{{Vykony.Vykon}}{{/each}}]", "[]", nullptr},
    {"EachSeesOtherDatasetsCurrentRow", "{{#each Pacienti}}{{Param.Nazev}};{{/each}}",
     "Rehabilitace Hůrka;Rehabilitace Hůrka;", nullptr},
    {"IfElse", "{{#each Pacienti}}{{#if Pacienti.Novy}}N{{else}}S{{/if}}{{/each}}", "NS", nullptr},
    {"IfBlankTextAndZeroTextAreFalse", "{{#if Param.DodNaz}}a{{/if}}{{#if Param.PDuplex}}b{{else}}c{{/if}}", "c",
     nullptr},
    {"IfDatasetHasRows", "{{#if Pacienti}}p{{/if}}{{#if Vykony}}v{{else}}žádné{{/if}}", "pžádné", nullptr},
    {"NestedBlocks",
     "{{#each Pacienti}}{{#if Pacienti.Poznamka}}{{#each Vykony}}x{{/each}}({{Pacienti.Prijmeni}}){{/if}}{{/each}}",
     "(Dvořáková)", nullptr},
    // Unknown names fail, also where nothing would be printed
    {"UnknownDataset", "{{Pacient.Prijmeni}}", nullptr, "Sestava „Test“, řádek 1: neznámá datová sada „Pacient“ ({{Pacient.Prijmeni}})"},
    {"UnknownField", "\n\n<td>{{Param.Nazv}}</td>", nullptr, "řádek 3: datová sada „Param“ nemá pole „Nazv“ ({{Param.Nazv}})"},
    {"UnknownFieldInEmptyEach", "{{#each Vykony}}{{Vykony.Cena}}{{/each}}", nullptr, "nemá pole „Cena“"},
    {"UnknownFieldInFalseBranch", "{{#if Vykony}}{{Vykony.Cena}}{{/if}}", nullptr, "nemá pole „Cena“"},
    {"UnknownFieldInIf", "{{#if Param.Duplex}}x{{/if}}", nullptr, "nemá pole „Duplex“"},
    {"UnknownEachDataset", "{{#each Lekari}}{{/each}}", nullptr, "neznámá datová sada „Lekari“"},
    {"UnknownReportField", "{{Sestava.Strana}}", nullptr, "sestava nemá pole „Strana“"},
    {"ValueUnfitForFormat", "{{Param.Nazev|dd.mm.yyyy}}", nullptr, "{{Param.Nazev|dd.mm.yyyy}}: hodnota „Rehabilitace Hůrka“ není datum"},
    {"TextUnderNumberFormat", "{{Cisla.Text|0.00}}", nullptr, "hodnota „abc“ není číslo"},
    {"TextUnderMoneyFormat", "{{Cisla.Text|money}}", nullptr, "hodnota „abc“ není částka"},
    // Layout mistakes
    {"Unclosed", "<p>{{Param.Nazev</p>", nullptr, "řádek 1: značka „{{“ není uzavřena"},
    {"NotDatasetDotField", "{{Nazev}}", nullptr, "„{{Nazev}}“ není ve tvaru {{Sada.Pole}}"},
    {"UnknownFormat", "{{Param.Nazev|velká}}", nullptr, "neznámý formát „velká“"},
    {"UnknownCommand", "{{#for Pacienti}}{{/for}}", nullptr, "neznámý příkaz „{{#for Pacienti}}“"},
    {"EachNotClosed", "{{#each Pacienti}}\n<tr>", nullptr, "řádek 1: k „{{#each Pacienti}}“ chybí „{{/each}}“"},
    {"WrongClosing", "{{#each Pacienti}}\n{{/if}}", nullptr, "řádek 2: „{{/if}}“ neuzavírá „{{#each Pacienti}}“ z řádku 1"},
    {"ElseInEach", "{{#each Pacienti}}{{else}}{{/each}}", nullptr, "„{{else}}“ neuzavírá"},
    {"StrayClosing", "a\n{{/each}}", nullptr, "řádek 2: „{{/each}}“ bez začátku bloku"},
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderTest : public testing::TestWithParam<RenderCase>
{
};

TEST_P(RenderTest, Renders)
{
    const RenderCase& c = GetParam();
    const MemoryReportData data = fixture();
    const auto html = render(QString::fromUtf8(c.layout), data);
    if (c.expected) {
        // In success cases the error message is printed on failure, to show why rendering failed.
        ASSERT_TRUE(html.ok()) << html.message().toStdString();
        EXPECT_EQ(html->toStdString(), c.expected);
    } else {
        ASSERT_FALSE(html.ok()) << "rendered: " << html->toStdString();
        EXPECT_TRUE(html.message().contains(QString::fromUtf8(c.error))) << html.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RenderTest, testing::ValuesIn(renderCases),
                         [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

TEST(RenderTest, PositionedRowIsReadOutsideEach)
{
    MemoryReportData data = fixture();
    // Row 1 is the second patient. A field read outside an each block uses the current row, which
    // gives -7,25.
    data.setCurrentRow(QStringLiteral("Pacienti"), 1);
    const auto html = render(QStringLiteral("{{Pacienti.Zaplaceno|money}}"), data);
    ASSERT_TRUE(html.ok()) << html.message().toStdString();
    EXPECT_EQ(*html, QStringLiteral("-7,25"));

    data.setCurrentRow(QStringLiteral("Pacienti"), 5); // past the end: nothing to show, yet no error
    // valueOr({}) turns a failed render into an empty string, so an error shows up as a mismatch.
    EXPECT_EQ(render(QStringLiteral("[{{Pacienti.Prijmeni}}]"), data).valueOr({}), QStringLiteral("[]"));
}

struct PageCase
{
    const char* name;
    const char* head;
    const char* error; // nullptr: valid
    PageSetup expected;
};

// Builds a PageSetup with every field set: paper, orientation, all four margins and page
// numbering.
PageSetup page(const char* paper, PageSetup::Orientation orientation, double t, double r, double b, double l,
               bool numbers)
{
    PageSetup p;
    p.paper = QString::fromLatin1(paper);
    p.orientation = orientation;
    p.marginTop = t;
    p.marginRight = r;
    p.marginBottom = b;
    p.marginLeft = l;
    p.pageNumbers = numbers;
    return p;
}

// A head without the velmora-page meta tag gives the default PageSetup. Paper names ignore case
// (a5 gives A5). Attribute order, quote style and tag case do not matter. A single margin value
// applies to all four sides, four values are accepted, and three values are an error.
const PageCase pageCases[] = {
    {"NoMetaGivesA4", "<title>x</title>", nullptr, PageSetup()},
    {"AllItems", "<meta name=\"velmora-page\" content=\"a5; landscape; margins=10,20,30,40; pagenumbers=no\">", nullptr,
     page("A5", PageSetup::Orientation::Landscape, 10, 20, 30, 40, false)},
    {"AttributesReversedSingleQuotes", "<META content='Letter;margins=12.5' NAME='velmora-page'>", nullptr,
     page("Letter", PageSetup::Orientation::Portrait, 12.5, 12.5, 12.5, 12.5, true)},
    {"OtherMetaIgnored", "<meta charset=\"utf-8\"><meta name=\"author\" content=\"B5\">", nullptr, PageSetup()},
    {"UnknownPaper", "<meta name=\"velmora-page\" content=\"B5\">", "Sestava „Test“: Nastavení stránky „B5“", {}},
    {"ThreeMargins", "<meta name=\"velmora-page\" content=\"margins=1,2,3\">", "„margins=1,2,3“", {}},
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageTest : public testing::TestWithParam<PageCase>
{
};

TEST_P(PageTest, ReadsPageSetup)
{
    const PageCase& c = GetParam();
    const auto parsed = ReportTemplate::parse(QStringLiteral("Test"), QString::fromUtf8(c.head));
    if (!c.error) {
        ASSERT_TRUE(parsed.ok()) << parsed.message().toStdString();
        // The whole PageSetup is compared, including the default fields.
        EXPECT_EQ(parsed->page(), c.expected);
    } else {
        ASSERT_FALSE(parsed.ok());
        EXPECT_TRUE(parsed.message().contains(QString::fromUtf8(c.error))) << parsed.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageTest, testing::ValuesIn(pageCases),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
