/*
 * Checks that pageText moves a batch cover two lines down and five columns right, turning CRLF
 * line ends into LF. It also checks that report builds an HTML page without page numbers, in
 * Courier New, titled with the batch path and with the cover text escaped.
 */
#include "billing/BatchCoverPrint.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::billing;

namespace {

TEST(BatchCoverPrint, SetsTheCoverTwoLinesDownAndFiveCharactersInUnderItsPath)
{
    const QString cover = QStringLiteral("             !! ZRUŠENA !!\r\n  PRŮVODNÍ LIST <111>\r\n\r\nIČZ 11111111");
    // Each line gains five leading spaces, so the first line's 13 spaces become 18 and the empty
    // third line becomes five spaces.
    EXPECT_EQ(BatchCoverPrint::pageText(cover),
              QStringLiteral("\n\n                  !! ZRUŠENA !!\n       PRŮVODNÍ LIST <111>\n     \n     IČZ 11111111"));

    const QTemporaryDir programDir; // no layout of its own: the shipped one
    const auto report = BatchCoverPrint::report(programDir.path(), QStringLiteral("/p/Davky/260301_P.111"), cover);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_FALSE(report->page.pageNumbers);
    EXPECT_TRUE(report->html.contains(QStringLiteral("<title>/p/Davky/260301_P.111</title>")));
    EXPECT_TRUE(report->html.contains(QStringLiteral("<br>       PRŮVODNÍ LIST &lt;111&gt;<br>")))
        << report->html.toStdString();
    EXPECT_TRUE(report->html.contains(QStringLiteral("Courier New")));
}

} // namespace
