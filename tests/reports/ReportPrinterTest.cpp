/*
 * Renders the shipped staff list and saves it as a PDF through ReportPrinter. The test checks the
 * file's header bytes and, when pdftotext is installed, the extracted text. A second test checks
 * that an unwritable target path gives an error Status with a message.
 */
#include "StaffFixture.h"

#include "reports/engine/ReportLibrary.h"
#include "reports/engine/ReportPrinter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The staff list as the practice gets it in a PDF: a real PDF, A4, its Czech names as text.
TEST(ReportPrinterTest, StaffListPdf)
{
    QTemporaryDir dir;
    const QString folder = ReportLibrary::folderIn(dir.path());
    ASSERT_TRUE(ReportLibrary::installDefaults(ReportLibrary::shippedFolder(), folder).ok());
    const auto report =
        ReportLibrary(folder).run(QStringLiteral("Pracovnici"), test::staffFixture(), test::fixturePrintTime());
    ASSERT_TRUE(report.ok()) << report.message().toStdString();

    ReportPrinter printer(*report);
    printer.setDuplex(true);
    // The duplex setting must read back as it was set.
    EXPECT_TRUE(printer.duplex());
    const QString pdf = dir.filePath(QStringLiteral("Pracovnici.pdf"));
    const Status saved = printer.savePdf(pdf);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF starts with the five bytes %PDF-.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    file.close();

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The PDF has already been written and checked at this point; only the text comparison is
    // skipped.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed; the text of the PDF was not checked";
    QProcess process;
    // -layout keeps the line structure, -enc UTF-8 keeps the Czech letters, and "-" sends the text
    // to standard output.
    process.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                              QStringLiteral("-")});
    // Waits up to 30 seconds for pdftotext to finish.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Nováková-Šťastná"))) << text.toStdString();
    // The markup in a surname must come out as literal characters, not as bold text.
    EXPECT_TRUE(text.contains(QStringLiteral("<b>O'Brien & syn</b>"))) << text.toStdString();
    // The three staff fit on one page, so the footer reads page 1 of 1.
    EXPECT_TRUE(text.contains(QStringLiteral("Strana 1 z 1"))) << text.toStdString();
}

TEST(ReportPrinterTest, UnwritablePdfIsAnError)
{
    // A minimal report built by hand, with default page setup and no library.
    ReportPrinter printer(RenderedReport{QStringLiteral("X"), QStringLiteral("<p>x</p>"), PageSetup()});
    const Status saved = printer.savePdf(QStringLiteral("/nonexistent-folder/x.pdf"));
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.message().contains(QStringLiteral("nelze zapsat"))) << saved.message().toStdString();
}

} // namespace
