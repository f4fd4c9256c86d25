/*
 * Runs the command-line batch and batch-cancel commands through AdminCommands against the billing
 * fixture's practice folder. It checks their printed lines, their exit codes and the files they
 * leave in Davky. The fixture writes the settings and three procedures for two insurers, and every
 * call clears the captured output and error text first.
 */
#include "BillingFixture.h"

#include "billing/BatchCancellation.h"
#include "billing/BatchComputation.h"
#include "billing/BatchCreation.h"
#include "service/AdminCommands.h"

#include <QDir>
#include <QFile>

using namespace velmora;

namespace {

class AdminBatches : public billing::test::Practice
{
protected:
    // A skipped fixture returns before writing settings or procedures into a database that was not
    // prepared.
    void SetUp() override
    {
        Practice::SetUp();
        if (IsSkipped())
            return;
        t->writeSettings();
        addProcedure(vzp, QDate(2026, 3, 2), 3, 333);
        addProcedure(vzp, QDate(2026, 3, 4), 2, 50, QStringLiteral("01"), 1);
        addProcedure(cpzp, QDate(2026, 3, 6), 1, 101);
    }

    // Prepends --dir with the practice folder so the commands find its settings; returns the exit
    // code.
    int run(QStringList arguments)
    {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        return AdminCommands(o, e).run(QStringList{QStringLiteral("--dir"), t->programDir()} + arguments,
                                       QString());
    }
    int batch(const QString& extra = {})
    {
        // extra is split on single spaces, so each option and value must be separated by exactly
        // one.
        QStringList a = {QStringLiteral("batch"), QStringLiteral("--facility"), kFacility,
                         QStringLiteral("--cutoff"), QStringLiteral("2026-03-31")};
        if (!extra.isEmpty())
            a += extra.split(u' ');
        return run(a);
    }

    QString out;
    QString err;
};

TEST_F(AdminBatches, BatchPrintsEachBatchMadeThenHasNothingToBill)
{
    ASSERT_EQ(batch(QStringLiteral("--insurers 205,111 --regular")), 0) << err.toStdString();
    // The regular run bills 3 × 333 = 999 for insurer 111 and 1 × 101 for 205. The procedure added
    // with the extra arguments waits for the "--type 1" run, which bills 2 × 50 = 100 as a
    // corrective batch. A third run finds nothing left.
    EXPECT_EQ(out, QStringLiteral("260301 běžná 111 3 999 1048.95\n260302 běžná 205 1 101 98.98\n"));
    const QDir davky(t->programDir() + QStringLiteral("/Davky"));
    for (const char* name : {"260301_1.111", "260301_P.111", "260302_1.205", "260302_P.205"})
        EXPECT_TRUE(davky.exists(QString::fromLatin1(name))) << name;
    EXPECT_EQ(batch(QStringLiteral("--type 1")), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("260303 opravná 111 2 100 105.00\n"));
    EXPECT_EQ(batch(), 0);
    EXPECT_EQ(out, QStringLiteral("Celková částka je nulová.\nNejsou data pro dávku.\n"));

    // Cancelling releases the batch's procedures and marks the top of the cover file. A second
    // cancel is refused with exit 1 and leaves the cover byte for byte as it was.
    EXPECT_EQ(run({QStringLiteral("batch-cancel"), QStringLiteral("260303")}), 0) << err.toStdString();
    EXPECT_EQ(out,
              QStringLiteral("Dávka 260303 byla zrušena.\nPoložky výkonů jsou uvolněné pro jinou dávku\n"));
    QFile cover(davky.filePath(QStringLiteral("260303_P.111")));
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    const QByteArray coverBytes = cover.readAll();
    EXPECT_TRUE(coverBytes.startsWith("             !! ZRU\x8A" "ENA !!\r\n")) << coverBytes.left(40).toStdString();
    cover.close();
    EXPECT_EQ(run({QStringLiteral("batch-cancel"), QStringLiteral("260303")}), 1);
    EXPECT_EQ(err, QStringLiteral("Zrušení dávky 260303 se neprovedlo.\nDávka 260303 již byla zrušena.\n"));
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    EXPECT_EQ(cover.readAll(), coverBytes) << "a refused cancel leaves the cover as it was";
    // The released procedures are billed again under the next number, 260304.
    EXPECT_EQ(batch(QStringLiteral("--corrective")), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("260304 opravná 111 2 100 105.00\n"));
}

// What a run killed between its commits and its files leaves is finished by the next run of the date,
// and a cancellation killed after its commit is marked on the cover by the next attempt.
TEST_F(AdminBatches, TheNextRunFinishesWhatAStoppedOneLeft)
{
    // Makes the two batches directly through computation and creation, without the command's file
    // writing.
    const billing::BatchRequest request{kFacility, QDate(2026, 3, 31), QStringLiteral("1")};
    billing::BatchComputation computation(db());
    ASSERT_TRUE(computation.prepare().ok());
    ASSERT_TRUE(computation.tickAll(true, false).ok());
    ASSERT_TRUE(computation.compute(request).ok());
    const auto made = billing::BatchCreation(db(), {}).create(request);
    ASSERT_TRUE(made.ok()) << made.message().toStdString();
    ASSERT_EQ(made->created.size(), 2u);

    // The command run finds nothing new to bill, yet both batches' files exist afterwards, and no
    // procedure is left in a batch without a document number.
    ASSERT_EQ(batch(QStringLiteral("--regular")), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("Celková částka je nulová.\nNejsou data pro dávku.\n"));
    const QDir davky(t->programDir() + QStringLiteral("/Davky"));
    for (const char* name : {"260301_1.111", "260301_P.111", "260302_1.205", "260302_P.205"})
        EXPECT_TRUE(davky.exists(QString::fromLatin1(name))) << name;
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from Vykony where Davka<>'000000' and Doklad='0000000'"))
                  ->toInt(),
              0);

    // The cancellation is committed directly, so the cover is not marked yet. Both command
    // attempts are refused, but the cover ends up marked exactly once.
    ASSERT_TRUE(billing::BatchCancellation::cancel(db(), QStringLiteral("260302")).ok());
    EXPECT_EQ(run({QStringLiteral("batch-cancel"), QStringLiteral("260302")}), 1);
    EXPECT_EQ(err, QStringLiteral("Zrušení dávky 260302 se neprovedlo.\nDávka 260302 již byla zrušena.\n"));
    EXPECT_EQ(run({QStringLiteral("batch-cancel"), QStringLiteral("260302")}), 1);
    QFile cover(davky.filePath(QStringLiteral("260302_P.205")));
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    const QByteArray marked = cover.readAll();
    EXPECT_TRUE(marked.startsWith("             !! ZRU\x8A" "ENA !!\r\n")) << marked.left(40).toStdString();
    EXPECT_EQ(marked.indexOf("!! ZRU\x8A" "ENA !!", 20), -1) << "marked once";
}

TEST_F(AdminBatches, BadInputIsRefusedWithoutABatch)
{
    struct Case
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{QStringLiteral("batch"), QStringLiteral("--facility"), kFacility, QStringLiteral("--cutoff"),
          QStringLiteral("2026-02-30")},
         QStringLiteral("Chybné datum 2026-02-30, zadejte skutečné datum ve tvaru RRRR-MM-DD.")},
        {{QStringLiteral("batch"), QStringLiteral("--facility"), kFacility, QStringLiteral("--cutoff"),
          QStringLiteral("31.3.2026")},
         QStringLiteral("Chybné datum 31.3.2026, zadejte skutečné datum ve tvaru RRRR-MM-DD.")},
        {{QStringLiteral("batch"), QStringLiteral("--facility"), QStringLiteral("44444444"),
          QStringLiteral("--cutoff"), QStringLiteral("2026-03-31")},
         QStringLiteral("Pracoviště IČZ 44444444 nemá parametry pracoviště.\nNelze pokračovat!\n"
                        "(Číselníky - Parametry - Smluvní kódy (IČZ/IČP))")},
        {{QStringLiteral("batch"), QStringLiteral("--facility"), kFacility, QStringLiteral("--cutoff"),
          QStringLiteral("2026-03-31"), QStringLiteral("--insurers"), QStringLiteral("111,999")},
         QStringLiteral("Zdravotní pojišťovna 999 není v číselníku.")},
        {{QStringLiteral("batch"), QStringLiteral("--cutoff"), QStringLiteral("2026-03-31"),
          QStringLiteral("--regular"), QStringLiteral("--all")},
         QStringLiteral("Neznámý přepínač --all.")},
    };
    // Every case must exit 1 with exactly its message and no output. Afterwards no DavkyZP row
    // exists and no procedure is assigned to a batch.
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), 1) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(err, c.message + u'\n');
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Davka<>'000000'")), 0);
}

} // namespace
