/*
 * Checks the overview export end to end: an OverviewEngine confirms criteria on the fixture
 * practice, OverviewExport::write turns one page's statement into an XLSX or CSV file, and the
 * file is read back and compared cell by cell or line by line. XLSX files are opened by running
 * the external unzip tool and scanning the first sheet's XML into a map keyed by cell reference.
 * The last test runs the same export through AdminCommands and checks the printed counts and sums,
 * then checks the error path for an unknown page.
 */
#include "OverviewFixture.h"

#include "reports/overview/OverviewEngine.h"
#include "reports/overview/OverviewExport.h"
#include "service/AdminCommands.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

using namespace velmora;
using velmora::test::OverviewPractice;

namespace {

// One parsed worksheet cell; a cell with no value element keeps an empty value.
struct Cell
{
    QString type;  // "inlineStr", "s", or empty for a number
    QString style; // the cell format's index, empty for none
    // Text for inline strings and the number for numeric cells; for type "s" it would hold the
    // shared-string index, not the text.
    QString value;
};

// Returns one archive member's bytes as unzip -p prints them to standard output, so the unzip tool
// must be on the PATH. Failures are only non-fatal expectations, so the caller then gets empty or
// partial bytes and its own checks fail.
QByteArray unzipped(const QString& archive, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    // Waits at most 10 seconds for the process.
    EXPECT_TRUE(unzip.waitForFinished(10000));
    EXPECT_EQ(unzip.exitCode(), 0) << member.toStdString();
    return unzip.readAllStandardOutput();
}

// The cells of the first sheet by reference ("A1").
QMap<QString, Cell> sheetCells(const QString& path)
{
    QMap<QString, Cell> cells;
    QXmlStreamReader xml(unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Reference of the latest opened c element; the v or t elements that follow are stored under
    // it.
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            cells[ref] = {xml.attributes().value(QLatin1String("t")).toString(),
                          xml.attributes().value(QLatin1String("s")).toString(), QString()};
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
            // Inline strings carry their text in a t element and numbers in a v element, and
            // either one fills the current cell's value.
            cells[ref].value = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

int excelSerial(const QDate& date)
{
    // Excel's day serials count from 1899-12-30, so 2026-01-31 gives 46053.
    return int(QDate(1899, 12, 30).daysTo(date));
}

class OverviewExportTest : public OverviewPractice
{
protected:
    // Joins a file name onto the test database's program directory.
    QString file(const char* name) const { return QDir(t->programDir()).filePath(QLatin1String(name)); }
};

TEST_F(OverviewExportTest, XlsxKeepsTitlesTextsDatesAndAmountsAsTheirKinds)
{
    OverviewEngine engine(db(), true);
    // Confirms the initial criteria so the pages have statements to export.
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    const QString path = file("davky.xlsx");
    const auto written = OverviewExport::write(db(), *engine.statement(OverviewPage::Batches),
                                               OverviewPages::columns(OverviewPage::Batches, true),
                                               OverviewPages::title(OverviewPage::Batches), OverviewExport::Format::Xlsx,
                                               path);
    ASSERT_TRUE(written.ok()) << written.message().toStdString();
    // The result counts the exported rows, which are the fixture's two batches.
    EXPECT_EQ(*written, 2);
    // No file with the .part suffix may remain beside the finished export.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    const QMap<QString, Cell> cells = sheetCells(path);
    // Titles: IČZ, Dávka, Typ, Datum, Kód ZP, TP, Výkony, Minuty, Body, Hodnota bodu, Kč, Fakturováno, Číslo faktury.
    EXPECT_EQ(cells.value(QStringLiteral("A1")).value, QStringLiteral("IČZ"));
    EXPECT_EQ(cells.value(QStringLiteral("B1")).value, QStringLiteral("Dávka"));
    EXPECT_EQ(cells.value(QStringLiteral("M1")).value, QStringLiteral("Číslo faktury"));
    // Newest batch first: 000102 (corrective, not invoiced), then 000101.
    EXPECT_EQ(cells.value(QStringLiteral("B2")).value, QStringLiteral("000102"));
    EXPECT_EQ(cells.value(QStringLiteral("B2")).type, QStringLiteral("inlineStr")); // leading zeros kept as text
    // Row 3 is batch 000101, and its date is a styled number rather than text.
    const Cell date = cells.value(QStringLiteral("D3"));
    EXPECT_TRUE(date.type.isEmpty());
    EXPECT_FALSE(date.style.isEmpty());
    EXPECT_EQ(date.value.toInt(), excelSerial(QDate(2026, 1, 31)));
    EXPECT_TRUE(cells.value(QStringLiteral("G3")).type.isEmpty());
    EXPECT_EQ(cells.value(QStringLiteral("G3")).value, QStringLiteral("5"));
    const Cell amount = cells.value(QStringLiteral("K3"));
    EXPECT_TRUE(amount.type.isEmpty());
    EXPECT_FALSE(amount.style.isEmpty());
    // 500 points times 1.05 per point gives 525.
    EXPECT_DOUBLE_EQ(amount.value.toDouble(), 525.0);
    EXPECT_DOUBLE_EQ(cells.value(QStringLiteral("J3")).value.toDouble(), 1.05);
    // The invoiced flag is A for batch 000101 and N for the uninvoiced 000102.
    EXPECT_EQ(cells.value(QStringLiteral("L3")).value, QStringLiteral("A"));
    EXPECT_EQ(cells.value(QStringLiteral("L2")).value, QStringLiteral("N"));

    const QByteArray styles = unzipped(path, QStringLiteral("xl/styles.xml"));
    // The date and money number formats must exist in the styles part.
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yyyy\""));
    EXPECT_TRUE(styles.contains("formatCode=\"0.00\""));
    const QByteArray book = unzipped(path, QStringLiteral("xl/workbook.xml"));
    // The sheet is named after the page title.
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Dávky\"").toUtf8()));
}

TEST_F(OverviewExportTest, CsvIsWrittenForCzechSpreadsheets)
{
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    const QString path = file("faktury.csv");
    const auto written = OverviewExport::write(db(), *engine.statement(OverviewPage::Invoices),
                                               OverviewPages::columns(OverviewPage::Invoices, true),
                                               OverviewPages::title(OverviewPage::Invoices), OverviewExport::Format::Csv,
                                               path);
    ASSERT_TRUE(written.ok()) << written.message().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark; CRLF line ends are checked by splitting on
    // them.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The title line plus one invoice row.
    ASSERT_EQ(lines.size(), 2);
    // Semicolon separators, dd.MM.yyyy dates and decimal commas, as in 1,05 and 525,00.
    EXPECT_EQ(lines[0], QStringLiteral("IČZ;Číslo faktury;Dávka;TP;Kód ZP;Pojišťovna;Vystavena;Odeslána;Splatná;Body;"
                                       "Hodnota bodu;Celkem Kč;Úhr"));
    EXPECT_EQ(lines[1], QStringLiteral("11111111;000001;000101;1;111;VZP;01.02.2026;02.02.2026;15.02.2026;500;1,05;"
                                       "525,00;N"));
}

TEST_F(OverviewExportTest, TheAdminCommandWritesThePageAndPrintsItsCountAndSums)
{
    t->writeSettings();
    QFile criteria(file("kriteria.txt"));
    ASSERT_TRUE(criteria.open(QIODevice::WriteOnly));
    // A # line is a comment, and the two dates limit the selection to January 2026.
    criteria.write("# leden\nDatOd=2026-01-01\nDatDo=2026-01-31\n");
    criteria.close();
    auto run = [&](const QStringList& arguments, QString& out, QString& err) {
        QTextStream o(&out), e(&err);
        // Each run points the command at the test database's directory through --dir.
        return AdminCommands(o, e).run(QStringList{QStringLiteral("--dir"), t->programDir()} + arguments, QString());
    };
    QString out, err;
    ASSERT_EQ(run({QStringLiteral("overview"), QStringLiteral("--criteria"), criteria.fileName(), QStringLiteral("--page"),
                   QStringLiteral("vykony"), QStringLiteral("--xlsx"), file("vykony.xlsx")},
                  out, err),
              0)
        << err.toStdString();
    // The 3 rows, 6 procedures and 550 points agree with the January entries of 01-10, 01-12 and
    // 01-25: 2+1+3 procedures and 2x100+50+3x100 points.
    EXPECT_TRUE(out.contains(QStringLiteral("Počet vybraných záznamů: 3\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Výkonů: 6\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Bodů: 550\n"))) << out.toStdString();
    // Row 4 is the third data row under the title row.
    EXPECT_EQ(sheetCells(file("vykony.xlsx")).value(QStringLiteral("A4")).value, QStringLiteral("11111111"));

    out.clear();
    // The page is named here by its title with diacritics, while the first run used the plain form
    // vykony.
    EXPECT_EQ(run({QStringLiteral("overview"), QStringLiteral("--criteria"), criteria.fileName(), QStringLiteral("--page"),
                   QStringLiteral("Dávky"), QStringLiteral("--csv"), file("davky.csv")},
                  out, err),
              0);
    // The printed sum uses a decimal point, unlike the CSV; batch 000101 is the only batch dated
    // in January, which gives 525.00.
    EXPECT_TRUE(out.contains(QStringLiteral("Kč: 525.00\n"))) << out.toStdString();

    // The summary's figures are read for its own page (other pages do without them).
    ASSERT_TRUE(criteria.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate drops the January lines; this file sets February and Pocet=0.
    criteria.write("Pocet=0\nDatOd=2026-02-01\nDatDo=2026-02-28\n");
    criteria.close();
    out.clear();
    EXPECT_EQ(run({QStringLiteral("overview"), QStringLiteral("--criteria"), criteria.fileName(), QStringLiteral("--page"),
                   QStringLiteral("Sumář"), QStringLiteral("--csv"), file("sumar.csv")},
                  out, err),
              0);
    EXPECT_TRUE(out.contains(QStringLiteral("Pacientů: 1\n"))) << out.toStdString();

    err.clear();
    // An unknown page fails with exit code 1 and an error message, and no output file is created.
    EXPECT_EQ(run({QStringLiteral("overview"), QStringLiteral("--criteria"), criteria.fileName(), QStringLiteral("--page"),
                   QStringLiteral("Nic"), QStringLiteral("--csv"), file("x.csv")},
                  out, err),
              1);
    EXPECT_TRUE(err.contains(QStringLiteral("Stránka Nic neexistuje")));
    EXPECT_FALSE(QFile::exists(file("x.csv")));
}

} // namespace
