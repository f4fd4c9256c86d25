#include "app/ShippedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

TEST(ShippedFiles, AnInstalledProgramReadsItsShareFolderAndAnyOtherItsOwnCopies)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("usr/share/velmora")));
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    // An empty share folder is not an installation (a stray folder of that name).
    EXPECT_EQ(ShippedFiles::folderFor(bin), QStringLiteral(":/velmora"));

    QFile ini(root.filePath(QStringLiteral("usr/share/velmora/Velmora.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    EXPECT_EQ(ShippedFiles::folderFor(bin), root.filePath(QStringLiteral("usr/share/velmora")));
    EXPECT_EQ(ShippedFiles::folderFor(root.filePath(QStringLiteral("usr"))), QStringLiteral(":/velmora"));
    EXPECT_EQ(ShippedFiles::folderFor(QString()), QStringLiteral(":/velmora"));

    // The test itself runs from the build tree: the compiled-in copies, which are all there.
    EXPECT_EQ(ShippedFiles::folder(), QStringLiteral(":/velmora"));
    for (const char* name : {"Velmora.INI", "Help/dotazy.html", "Reports/Zadanka.html"})
        EXPECT_TRUE(QFile::exists(ShippedFiles::path(QString::fromLatin1(name)))) << name;
}
