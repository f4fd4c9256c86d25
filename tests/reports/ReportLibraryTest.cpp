/*
 * Tests ReportLibrary in three ways. First, installing the shipped HTML layouts into a program's
 * report folder creates missing files but leaves edited ones alone. Second, a missing report or a
 * name that climbs out of the folder is refused. Third, the shipped staff list renders to HTML
 * equal to a stored golden file once whitespace is normalised. Small helpers read and write UTF-8
 * text.
 */
#include "StaffFixture.h"

#include "reports/engine/ReportLibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    // Returns an empty string when the file cannot be opened, so a missing golden file surfaces
    // through the isEmpty assertion.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Layout whitespace is not part of what is compared.
QString normalised(QString html)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    // Runs of whitespace become one space first, then spaces between tags disappear. Example:
    // "<p>\n  a</p>\n<p>" becomes "<p> a</p> <p>", then "<p> a</p><p>".
    return html.replace(space, QStringLiteral(" ")).replace(betweenTags, QStringLiteral("><")).trimmed();
}

TEST(ReportLibraryTest, InstallsShippedLayoutsOnlyWhereMissing)
{
    QTemporaryDir programDir;
    // The folder does not exist yet, so the first install must create it.
    const QString folder = ReportLibrary::folderIn(programDir.path());
    ASSERT_FALSE(QDir(folder).exists());

    const auto first = ReportLibrary::installDefaults(ReportLibrary::shippedFolder(), folder);
    ASSERT_TRUE(first.ok()) << first.message().toStdString();
    // The first install reports how many layouts it copied, at least one.
    EXPECT_GE(*first, 1);
    const QString staffFile = ReportLibrary(folder).fileOf(QStringLiteral("Pracovnici"));
    EXPECT_EQ(readText(staffFile), readText(QStringLiteral(":/velmora/Reports/Pracovnici.html")));
    // The installed copy must be writable, even if the shipped source is not.
    EXPECT_TRUE(QFileInfo(staffFile).isWritable()) << "the practice must be able to adapt its letterhead";

    // The practice's own letterhead survives the next start.
    writeText(staffFile, QStringLiteral("<p>Vlastní {{Param.Nazev}}</p>"));
    const auto second = ReportLibrary::installDefaults(ReportLibrary::shippedFolder(), folder);
    ASSERT_TRUE(second.ok());
    // Zero files copied on the second run. The render then uses the edited layout, with the
    // fixture's name filled in.
    EXPECT_EQ(*second, 0);
    const auto run = ReportLibrary(folder).run(QStringLiteral("Pracovnici"), test::staffFixture());
    ASSERT_TRUE(run.ok()) << run.message().toStdString();
    EXPECT_EQ(run->html, QStringLiteral("<p>Vlastní Rehabilitace Na Hůrce s.r.o.</p>"));

    // A source folder that does not exist is an error, not an install of zero files.
    EXPECT_FALSE(ReportLibrary::installDefaults(programDir.filePath(QStringLiteral("nic")), folder).ok());
}

TEST(ReportLibraryTest, MissingOrOddlyNamedReportIsAnError)
{
    QTemporaryDir folder;
    const ReportLibrary library(folder.path());
    // The library's folder is empty, so the named report is missing; the message names the file
    // that was looked for.
    const auto missing = library.run(QStringLiteral("FakturaZP"), test::staffFixture());
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.message().startsWith(QStringLiteral("Sestava „FakturaZP“ nebyla nalezena")))
        << missing.message().toStdString();
    EXPECT_TRUE(missing.message().contains(QStringLiteral("FakturaZP.html")));

    writeText(QDir(folder.path()).filePath(QStringLiteral("tajne.html")), QStringLiteral("x"));
    // The library is rooted at "sub", and "../tajne" would reach the file just written beside it;
    // the name is refused before any file is read.
    const auto path = ReportLibrary(folder.filePath(QStringLiteral("sub"))).load(QStringLiteral("../tajne"));
    ASSERT_FALSE(path.ok());
    EXPECT_TRUE(path.message().contains(QStringLiteral("Neplatný název sestavy"))) << path.message().toStdString();
}

// The shipped staff list for a small practice, compared with the reviewed HTML. Run with
// VELMORA_UPDATE_GOLDEN=1 to rewrite the golden file after a deliberate change of the layout.
TEST(ReportLibraryTest, StaffListMatchesGolden)
{
    QTemporaryDir programDir;
    const QString folder = ReportLibrary::folderIn(programDir.path());
    ASSERT_TRUE(ReportLibrary::installDefaults(ReportLibrary::shippedFolder(), folder).ok());
    // The fixed print time keeps the rendered HTML stable across runs.
    const auto report = ReportLibrary(folder).run(QStringLiteral("Pracovnici"), test::staffFixture(),
                                                  test::fixturePrintTime());
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_EQ(report->page.paper, QStringLiteral("A4"));

    // VELMORA_REPORT_GOLDEN_DIR is a string literal joined to the file name at compile time.
    const QString golden = QStringLiteral(VELMORA_REPORT_GOLDEN_DIR "/Pracovnici.html");
    // In update mode the golden file is rewritten before being read, so the comparison below then
    // always passes.
    if (qEnvironmentVariableIsSet("VELMORA_UPDATE_GOLDEN"))
        writeText(golden, report->html);
    const QString expected = readText(golden);
    ASSERT_FALSE(expected.isEmpty()) << "missing " << golden.toStdString();
    // Comparing std::string values gives gtest a readable text diff when the comparison fails.
    EXPECT_EQ(normalised(report->html).toStdString(), normalised(expected).toStdString());
}

} // namespace
