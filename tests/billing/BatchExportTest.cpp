/*
 * Tests BatchExport, which copies a written batch file from Davky to the sending folder under a
 * name built from the user's choice and the insurer code. Each export remembers the choice in
 * Param.Cesta, even when the copy fails. The tests also cover deleting sent files, the admin
 * export command, and preparing a diskette through mtools programs started by a ProgramStarter.
 * The fixture seeds one facility, two batches, a non-empty file for 260301 and an empty one for
 * 260302.
 */
#include "billing/BatchExport.h"
#include "data/Database.h"
#include "service/AdminCommands.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// An empty array when the file cannot be opened, so a missing file never equals expected content.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens and every byte is written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A batch file in code page 1250 as the writer leaves it ("Š" is 0x8A there).
const QByteArray kBatchFile("D1\x8a"
                            "0\r\nE2\r\n");

TEST(BatchExportNames, DotsAreRemovedFromTheFileNameOnlyAndTheInsurerCodeIsAppended)
{
    struct Case
    {
        const char* chosen;
        const char* insurer;
        const char* path;
    };
    // Only the last path element loses its dots, so "Od.eslat" keeps its dot while "K.Da.vka."
    // becomes "KDavka". The insurer code is trimmed, so " 111" gives ".111", and a bare name stays
    // without a folder.
    for (const Case& c : {Case{"/p/Odeslat/KDavka.txt", "211", "/p/Odeslat/KDavkatxt.211"},
                          Case{"/p/Odeslat/KDavka", "111", "/p/Odeslat/KDavka.111"},
                          Case{"/p/Od.eslat/K.Da.vka.", "205", "/p/Od.eslat/KDavka.205"},
                          Case{"KDavka.x", " 111", "KDavkax.111"}})
        EXPECT_EQ(BatchExport::exportPath(QString::fromLatin1(c.chosen), QString::fromLatin1(c.insurer)),
                  QString::fromLatin1(c.path))
            << c.chosen;
}

class BatchExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // Each test starts from a new TestDatabase, whose program folder holds Davky and Odeslat.
        t.emplace();
        const char* rows[] = {
            "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura, Cesta) values "
            "('Rehabilitace Lipová', '72004001', '72004002', '902', '000001', 'C:/old')",
            "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, "
            "Faktura) "
            "values ('72004001', '260301', '111', '1', '1', '2026-03-31', 18, 0, 1050, 1.17, 0), "
            "('72004001', '260302', '205', '1', '1', '2026-03-31', 1, 0, 40, 1.05, 0)",
        };
        for (const char* sql : rows)
            ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok())
                << sql << db().lastError().text().toStdString();
        ASSERT_TRUE(QDir().mkpath(davky()));
        // Files are named number_kind.insurer; 260302's is left empty for the refusal test.
        ASSERT_TRUE(writeBytes(QDir(davky()).filePath(QStringLiteral("260301_1.111")), kBatchFile));
        ASSERT_TRUE(writeBytes(QDir(davky()).filePath(QStringLiteral("260302_1.205")), QByteArray()));
    }

    Database& db() { return t->db(); }
    QString davky() const { return QDir(t->programDir()).filePath(QStringLiteral("Davky")); }
    QString odeslat() const { return QDir(t->programDir()).filePath(QStringLiteral("Odeslat")); }
    BatchExport exporter() { return BatchExport(db(), davky(), odeslat()); }
    QString storedPath()
    {
        // An empty string when the query fails.
        return db().scalar(QStringLiteral("select Cesta from Param")).valueOr(QVariant()).toString();
    }

    std::optional<TestDatabase> t;
};

TEST_F(BatchExportTest, CopiesTheBatchFileUnchangedAndRemembersTheChosenName)
{
    // Without the sending folder the copy fails, but the chosen name is remembered all the same.
    const QString chosen = QDir(odeslat()).filePath(QStringLiteral("KDavka.txt"));
    auto path = exporter().exportBatch(QStringLiteral("260301"), chosen);
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.message(), QStringLiteral("Došlo k chybě při ukládání souboru."));
    // The dot-stripped choice is stored without the insurer extension.
    EXPECT_EQ(storedPath(), QDir(odeslat()).filePath(QStringLiteral("KDavkatxt")));

    ASSERT_TRUE(QDir().mkpath(odeslat()));
    // The proposed name is used this time, and afterwards it is exactly what Param.Cesta holds.
    path = exporter().exportBatch(QStringLiteral("260301"), exporter().proposedName());
    ASSERT_TRUE(path.ok()) << path.message().toStdString();
    EXPECT_EQ(*path, QDir(odeslat()).filePath(QStringLiteral("KDavka.111")));
    // Copied byte for byte, so the code page 1250 byte is not re-encoded.
    EXPECT_EQ(readBytes(*path), kBatchFile);
    EXPECT_EQ(storedPath(), exporter().proposedName());

    path = exporter().exportBatch(QStringLiteral("260302"), exporter().proposedName());
    ASSERT_FALSE(path.ok());
    // An empty batch file is refused before any copy is made.
    EXPECT_EQ(path.message(), QStringLiteral("Soubor dávky je prázdný."));
    EXPECT_FALSE(QFile::exists(QDir(odeslat()).filePath(QStringLiteral("KDavka.205"))));
}

TEST_F(BatchExportTest, DeletingSentFilesCountsOnlyTheInsurersFiles)
{
    ASSERT_TRUE(QDir().mkpath(odeslat()));
    // Only the two .111 files are deleted; KDavka.txt and FDavka.999 are kept, so the count is 2.
    for (const char* name : {"KDavka.111", "FDavka.111", "KDavka.txt", "FDavka.999"})
        ASSERT_TRUE(writeBytes(QDir(odeslat()).filePath(QString::fromLatin1(name)), "x"));
    const auto deleted = exporter().deleteSent();
    ASSERT_TRUE(deleted.ok()) << deleted.message().toStdString();
    EXPECT_EQ(*deleted, 2);
    EXPECT_EQ(QDir(odeslat()).entryList(QDir::Files), (QStringList{"FDavka.999", "KDavka.txt"}));
}

TEST_F(BatchExportTest, AdminExportMakesTheSendingFolderAndPrintsThePath)
{
    t->writeSettings();
    QString out, err;
    QTextStream o(&out), e(&err);
    AdminCommands commands(o, e);
    // Odeslat was never made in SetUp, so exit code 0 and the copied file show that the command
    // creates the folder.
    ASSERT_EQ(commands.run({QStringLiteral("--dir"), t->programDir(), QStringLiteral("export"),
                            QStringLiteral("260301")},
                           QString()),
              0)
        << err.toStdString();
    const QString path = QDir(odeslat()).filePath(QStringLiteral("KDavka.111"));
    EXPECT_EQ(out, path + u'\n');
    EXPECT_EQ(readBytes(path), kBatchFile);
}

TEST(BatchExportDiskette, LabelsAndClearsDriveAByMtoolsOrSaysItIsMissing)
{
    QTemporaryDir bin;
    QStringList started;
    // Instead of running anything, records each start as "program arg|arg" and reports success.
    const ProgramStarter record = [&](const QString& program, const QStringList& arguments) {
        started << program + u' ' + arguments.join(u'|');
        return true;
    };
    // The only search folder is empty, so neither program is found and nothing is started.
    Status s = BatchExport::prepareDiskette(QStringLiteral("72004001"), record, {bin.path()});
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("mtools"))) << s.message().toStdString();
    EXPECT_TRUE(started.isEmpty());

    // Small owner-executable scripts make both programs findable in that folder.
    for (const char* name : {"mlabel", "mdel"}) {
        const QString path = QDir(bin.path()).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(writeBytes(path, "#!/bin/sh\n"));
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    s = BatchExport::prepareDiskette(QStringLiteral("72004001"), record, {bin.path()});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    // mlabel labels drive A with the facility's ICZ, then mdel clears the KDavka files from it;
    // each gets a single argument.
    EXPECT_EQ(
        started,
        (QStringList{QDir(bin.path()).filePath(QStringLiteral("mlabel")) + QStringLiteral(" A:72004001"),
                     QDir(bin.path()).filePath(QStringLiteral("mdel")) + QStringLiteral(" A:KDavka.*")}));
}

} // namespace
