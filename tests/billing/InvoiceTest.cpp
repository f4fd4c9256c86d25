/*
 * Tests how invoices are created, numbered and refused, how invoice files and the admin commands
 * behave, and how the printed invoice looks. Every test starts from the database that
 * InvoiceTest::SetUp seeds with one facility and three batches. An invoice either comes from
 * invoiceRow, which inserts a row directly, or from InvoiceStore::fromBatch, which builds it from
 * a batch, followed by save. The tests then check the Faktury row, the facility counter
 * Param.Faktura, and the Faktura and CisFa marks on the batch. Files written by InvoiceFile and
 * the report output are compared byte for byte with golden files.
 */
#include "billing/InvoiceFile.h"
#include "billing/InvoiceReport.h"
#include "billing/InvoiceStore.h"
#include "data/Database.h"
#include "data/SqlValue.h"
#include "reports/engine/MemoryReportData.h"
#include "reports/engine/ReportLibrary.h"
#include "service/AdminCommands.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers check for empty content before
    // comparing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray golden(const QString& name)
{
    // The golden directory comes from a compile-time macro, joined by literal concatenation.
    return readBytes(QStringLiteral(VELMORA_BATCH_GOLDEN_DIR "/") + name);
}

// One facility with its bank account and invoice counter; batches as their creation leaves them:
//   260301 regular, insurer 111 (district 12), insurance type 7, 1050 points at 1.17 Kč;
//   260302 cancelled, insurer 205; 260303 corrective, insurer 111.
class InvoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        t.emplace();
        // Counter '000041' is the number the first new invoice takes. Per the tests below,
        // fromBatch refuses 260302 as cancelled and 260303 as not an original batch, so 260301 is
        // the only batch that can be invoiced. Its amount is 1050 points × 1.17 = 1228.50.
        const char* rows[] = {
            "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, ICO, Ucet, Faktura) values "
            "('Rehabilitace Lipová', '72004001', '72004002', '902', '471984', '19-2000145399/0800', "
            "'000041')",
            "update ZdrPoj set KodOkr='12', FaVP=null where KodZP='111'",
            "update ZdrPoj set KodOkr=null, FaVP='P' where KodZP='205'",
            "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, "
            "Faktura) "
            "values ('72004001', '260301', '111', '7', '1', '2026-03-31', 18, 0, 1050, 1.17, 0), "
            "('72004001', '260302', '205', '1', 'X', '2026-03-31', 1, 0, 40, 1.05, 0), "
            "('72004001', '260303', '111', '1', '9', '2026-03-31', 1, 0, 40, 1.17, 0)",
        };
        for (const char* sql : rows)
            ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok())
                << sql << db().lastError().text().toStdString();
    }

    Database& db() { return t->db(); }
    // This is the export folder that the invoice-file admin command writes to, as the admin test
    // checks.
    QString odeslat() const { return QDir(t->programDir()).filePath(QStringLiteral("Odeslat")); }
    QString text(const QString& sql) { return db().scalar(sql).valueOr(QVariant()).toString().trimmed(); }
    // These helpers do not assert success; count returns -1 on failure, which keeps a failed query
    // apart from a real count of 0.
    int count(const QString& sql) { return db().scalar(sql).valueOr(-1).toInt(); }
    QDate date(const QString& sql) { return dateOf(db().scalar(sql).valueOr(QVariant())); }

    // An invoice row as the window saves it.
    int invoiceRow(const char* number, const QVariant& batch, const char* insurer, const QDate& issued,
                   const QDate& due, int points, const char* pointValue, const char* amount)
    {
        // :v fills both the issue date and the send date. The point value and the amount are bound
        // as decimal strings, and Uhrada always starts at 0.
        auto id = db().scalar(
            QStringLiteral("insert into Faktury (CisFa, Davka, ICZ, KodZP, DatumVyst, DatumOdes, DatumSplat, "
                           "CelkBody, HodBodu, Celkem, Uhrada) values (:c, :d, '72004001', :zp, :v, :v, :s, "
                           ":b, :h, :k, 0) returning IDFaktury"),
            {{QStringLiteral(":c"), QString::fromLatin1(number)},
             {QStringLiteral(":d"), batch},
             {QStringLiteral(":zp"), QString::fromLatin1(insurer)},
             {QStringLiteral(":v"), issued},
             {QStringLiteral(":s"), due},
             {QStringLiteral(":b"), points},
             {QStringLiteral(":h"), QString::fromLatin1(pointValue)},
             {QStringLiteral(":k"), QString::fromLatin1(amount)}});
        EXPECT_TRUE(id.ok()) << id.message().toStdString();
        return id.valueOr(0).toInt();
    }
    int regularInvoice()
    {
        // 1050 points at 1.17 gives the amount 1228.50, the same figures as batch 260301; the due
        // date is 14 days after issue.
        return invoiceRow("000041", QStringLiteral("260301"), "111", QDate(2026, 4, 2), QDate(2026, 4, 16),
                          1050, "1.17", "1228.50");
    }

    int admin(const QStringList& arguments, QString* out, QString* err)
    {
        // Settings are written before each run, so the command reads the test's current program
        // directory.
        t->writeSettings();
        QTextStream o(out), e(err);
        AdminCommands commands(o, e);
        // Prepending --dir points the commands at this test's program directory; the return value
        // is the command's exit code.
        return commands.run(QStringList{QStringLiteral("--dir"), t->programDir()} + arguments, QString());
    }

    std::optional<TestDatabase> t;
};

TEST_F(InvoiceTest, InvoiceFilesOfARegularBatchAndWithoutBatchAreAsTheInsurersExpectThem)
{
    const int regular = regularInvoice();
    // A null QVariant leaves the invoice's batch empty; this invoice goes to insurer 205.
    const int withoutBatch =
        invoiceRow("000007", QVariant(), "205", QDate(2026, 5, 20), QDate(2026, 6, 3), 250, "1.05", "262.50");
    ASSERT_TRUE(QDir().mkpath(odeslat()));
    // Each invoice is written to Odeslat and compared with a golden file named FDavka plus its
    // insurer code.
    for (const auto& [id, name] : {std::pair{regular, "FDavka.111"}, std::pair{withoutBatch, "FDavka.205"}}) {
        const QByteArray expected = golden(QString::fromLatin1(name));
        // This stops an unreadable golden file, which reads as empty, from being compared at all.
        ASSERT_FALSE(expected.isEmpty()) << name;
        const auto path = InvoiceFile(db()).write(id, odeslat());
        ASSERT_TRUE(path.ok()) << path.message().toStdString();
        EXPECT_EQ(*path, QDir(odeslat()).filePath(QString::fromLatin1(name)));
        EXPECT_EQ(readBytes(*path), expected) << name;
    }

    // Insurance type 9 of the batch is billed as 1.
    ASSERT_TRUE(db().exec(QStringLiteral("update DavkyZP set TypPoj='9' where Davka='260301'")).ok());
    // The batch type is changed after the files were written, and the text is re-read from the
    // database.
    const auto data = InvoiceFile(db()).read(regular);
    ASSERT_TRUE(data.ok()) << data.message().toStdString();
    // The file text uses CRLF line ends; index 92 of the second line must read '1' even though the
    // batch now has type 9.
    EXPECT_EQ(InvoiceFile::text(*data).split(QStringLiteral("\r\n")).at(1).at(92), u'1');
}

TEST_F(InvoiceTest, AFacilityAccountWithoutBankCodeGivesNoFile)
{
    const int id = regularInvoice();
    // An empty account and an account with no part after a slash are both refused. The same
    // message is expected each time, and no FDavka.111 may appear in the program directory.
    for (const char* account : {"", "2000145399"}) {
        ASSERT_TRUE(db().exec(QStringLiteral("update Param set Ucet=:u"),
                              {{QStringLiteral(":u"), QString::fromLatin1(account)}})
                        .ok());
        const auto path = InvoiceFile(db()).write(id, t->programDir());
        ASSERT_FALSE(path.ok()) << account;
        EXPECT_EQ(path.message(), QStringLiteral("Souvor FDavka NEbyl vytvořen,\nprotože v parametrech není "
                                                 "vyplněno\nčíslo bankovního účtu."));
        EXPECT_FALSE(QFile::exists(QDir(t->programDir()).filePath(QStringLiteral("FDavka.111")))) << account;
    }
}

// A new invoice takes the counter and moves it on; at the 6-digit limit the counter stays and says so.
TEST_F(InvoiceTest, ANewInvoiceIsFilledFromItsBatchAndNumberedFromTheFacilityCounter)
{
    // counter is Param.Faktura before the save, number is the invoice number fromBatch should
    // propose, counterAfter is the counter after the save, and limitMessage says whether the limit
    // warning is expected.
    struct Case
    {
        const char* counter;
        const char* number;
        const char* counterAfter;
        bool limitMessage;
    };
    // '41' gives invoice 000041 padded to six digits and moves the counter to 000042. '999999'
    // gives invoice 999999, but 1000000 would need seven digits, so the counter stays and the
    // warning is reported.
    for (const Case& c : {Case{"41", "000041", "000042", false}, Case{"999999", "999999", "999999", true}}) {
        // Each case is reset to no invoices and an uninvoiced batch, so the second case does not
        // inherit the first case's saved invoice.
        ASSERT_TRUE(db().exec(QStringLiteral("delete from Faktury")).ok());
        ASSERT_TRUE(db().exec(QStringLiteral("update DavkyZP set Faktura=0, CisFa=null")).ok());
        ASSERT_TRUE(db().exec(QStringLiteral("update Param set Faktura=:f"),
                              {{QStringLiteral(":f"), QString::fromLatin1(c.counter)}})
                        .ok());
        QStringList messages;
        // The callback gathers every message, which is then compared joined by '|'.
        InvoiceStore store(db(), [&](MessageKind, const QString& m) { messages << m; });
        auto invoice = store.fromBatch(QStringLiteral("260301"), QDate(2026, 4, 2));
        ASSERT_TRUE(invoice.ok()) << invoice.message().toStdString();
        EXPECT_EQ(invoice->number, QString::fromLatin1(c.number));
        const auto saved = store.save(*invoice);
        ASSERT_TRUE(saved.ok()) << saved.message().toStdString();

        // Joining ZdrPoj lets the insurer columns copied into the invoice be compared with their
        // source.
        auto q = db().query(QStringLiteral(
            "select f.CisFa, f.Davka, f.ICZ, f.KodZP, f.DatumVyst, f.DatumOdes, f.DatumSplat, f.CelkBody, "
            "f.HodBodu, f.Celkem, f.Polozka, f.Uhrada, f.ZkratZP, f.NazevZP, f.DodNazZP, f.UliceZP, "
            "f.MistoZP, "
            "f.PSCZP, z.Zkratka, z.Nazev, z.DodNaz, z.Ulice, z.Misto, z.PSC "
            "from Faktury f join ZdrPoj z on z.KodZP=f.KodZP"));
        ASSERT_TRUE(q.ok() && q->next());
        EXPECT_EQ(q->value(0).toString(), QString::fromLatin1(c.number));
        EXPECT_EQ(q->value(1).toString(), QStringLiteral("260301"));
        EXPECT_EQ(q->value(2).toString(), QStringLiteral("72004001"));
        EXPECT_EQ(q->value(3).toString(), QStringLiteral("111"));
        EXPECT_EQ(dateOf(q->value(4)), QDate(2026, 4, 2));
        EXPECT_EQ(dateOf(q->value(5)), QDate(2026, 4, 2));
        // With no due date given, the invoice is due 14 days after issue: 2 April plus 14 days is
        // 16 April.
        EXPECT_EQ(dateOf(q->value(6)), QDate(2026, 4, 16));
        EXPECT_EQ(q->value(7).toInt(), 1050);
        // 117 haléřů is 1.17 Kč per point, and 1050 × 117 = 122850 haléřů, which is 1228.50 Kč.
        EXPECT_EQ(Money::fromVariant(q->value(8)), Money::fromHalere(117));
        EXPECT_EQ(Money::fromVariant(q->value(9)), Money::fromHalere(122850));
        EXPECT_EQ(q->value(10).toString(),
                  QStringLiteral("Fakturováno za období : 03/2026   1050 bodů  1,17 Kč/bod"));
        EXPECT_EQ(q->value(11).toInt(), 0);
        // Columns 12 to 17 of the invoice must match columns 18 to 23 of ZdrPoj pair by pair.
        for (int i = 12; i < 18; ++i)
            EXPECT_EQ(q->value(i).toString(), q->value(i + 6).toString()) << i;
        // A non-empty insurer name keeps the comparison above from passing on two empty values.
        EXPECT_FALSE(q->value(13).toString().isEmpty());

        EXPECT_EQ(text(QStringLiteral("select Faktura from Param")), QString::fromLatin1(c.counterAfter));
        // Saving marks the batch with Faktura=1 and writes the invoice number into CisFa.
        EXPECT_EQ(text(QStringLiteral("select CisFa from DavkyZP where Davka='260301' and Faktura=1")),
                  QString::fromLatin1(c.number));
        EXPECT_EQ(messages.join(u'|'), c.limitMessage
                                           ? QStringLiteral("Následující číslo faktury\nby překročilo "
                                                            "6-místné číslo.\nUpravte číslo Fa v "
                                                            "parametrech.")
                                           : QString());
    }
}

TEST_F(InvoiceTest, ANumberTheFacilityHasUsedIsRefusedAndNothingMoves)
{
    // This invoice without a batch already holds 000041, the number the counter will propose next.
    invoiceRow("000041", QVariant(), "205", QDate(2026, 3, 1), QDate(2026, 3, 15), 10, "1.05", "10.50");
    InvoiceStore store(db());
    auto invoice = store.fromBatch(QStringLiteral("260301"), QDate(2026, 4, 2));
    ASSERT_TRUE(invoice.ok()) << invoice.message().toStdString();
    const auto saved = store.save(*invoice);
    // The refused save must leave everything as it was: one invoice, the same counter, and no
    // invoiced batch.
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.message(), QStringLiteral("Duplicitní číslo faktury!"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Faktury")), 1);
    EXPECT_EQ(text(QStringLiteral("select Faktura from Param")), QStringLiteral("000041"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP where Faktura=1")), 0);

    // Editing the invoice that holds the number keeps it, and marks its batch invoiced again.
    const int id = text(QStringLiteral("select IDFaktury from Faktury")).toInt();
    // Giving the proposal the existing row's id makes save treat it as an edit of the invoice that
    // owns the number.
    invoice->id = id;
    ASSERT_TRUE(store.save(*invoice).ok());
    EXPECT_EQ(text(QStringLiteral("select Faktura from Param")), QStringLiteral("000041"));
    EXPECT_EQ(text(QStringLiteral("select CisFa from DavkyZP where Faktura=1")), QStringLiteral("000041"));
}

TEST_F(InvoiceTest, OnlyARegularBatchWithoutInvoiceIsInvoiced)
{
    InvoiceStore store(db());
    struct Case
    {
        const char* batch;
        const char* message;
    };
    // Batch 260304 is already invoiced under 000040, so it tests the third refusal.
    ASSERT_TRUE(
        db().exec(QStringLiteral("insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, "
                                 "Minuty, Body, HodBodu, Faktura, CisFa) values ('72004001', '260304', "
                                 "'111', '1', '1', '2026-03-31', 1, 0, 5, 1.17, 1, '000040')"))
            .ok());
    // The last case is a batch number that is not in DavkyZP at all.
    for (const Case& c : {Case{"260302", "Dávka 260302 je zrušená, fakturu k ní nelze vystavit."},
                          Case{"260303", "Dávka 260303 není původní dávka, fakturují se jen původní dávky."},
                          Case{"260304", "Dávka 260304 je již fakturována (faktura 000040)."},
                          Case{"260399", "Dávka 260399 neexistuje."}}) {
        const auto invoice = store.fromBatch(QString::fromLatin1(c.batch), QDate(2026, 4, 2));
        ASSERT_FALSE(invoice.ok()) << c.batch;
        EXPECT_EQ(invoice.message(), QString::fromUtf8(c.message));
    }
    // An invoice typed with the number of a cancelled batch is not saved either.
    Invoice typed;
    typed.number = QStringLiteral("000041");
    typed.facilityIcz = QStringLiteral("72004001");
    typed.insurer = QStringLiteral("205");
    typed.batch = QStringLiteral("260302");
    typed.issued = typed.sent = QDate(2026, 4, 2);
    typed.due = QDate(2026, 4, 16);
    const auto saved = store.save(typed);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.message(), QStringLiteral("Dávka 260302 je zrušená, fakturu k ní nelze vystavit."));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Faktury")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP where Davka='260302' and Faktura=1")), 0);
}

TEST_F(InvoiceTest, AdminIssuesTheInvoiceWritesItsFileAndRefusesBadDates)
{
    QString out, err;
    // 30 February is not a real date, so the command exits with 1 and no invoice is created.
    EXPECT_EQ(admin({QStringLiteral("invoice"), QStringLiteral("--batch"), QStringLiteral("260301"),
                     QStringLiteral("--issued"), QStringLiteral("2026-02-30")},
                    &out, &err),
              1);
    EXPECT_TRUE(err.contains(QStringLiteral("Datum 2026-02-30 není platné datum ve tvaru RRRR-MM-DD.")))
        << err.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Faktury")), 0);

    err.clear();
    ASSERT_EQ(admin({QStringLiteral("invoice"), QStringLiteral("--batch"), QStringLiteral("260301"),
                     QStringLiteral("--issued"), QStringLiteral("2026-04-02")},
                    &out, &err),
              0)
        << err.toStdString();
    // The invoice command prints only the new invoice number.
    EXPECT_EQ(out, QStringLiteral("000041\n"));
    EXPECT_EQ(date(QStringLiteral("select DatumSplat from Faktury")), QDate(2026, 4, 16));

    out.clear();
    // invoice-file takes an invoice number, writes the file to Odeslat and prints its path.
    ASSERT_EQ(admin({QStringLiteral("invoice-file"), QStringLiteral("000041")}, &out, &err), 0)
        << err.toStdString();
    const QString path = QDir(odeslat()).filePath(QStringLiteral("FDavka.111"));
    EXPECT_EQ(out, path + u'\n');
    EXPECT_EQ(readBytes(path), golden(QStringLiteral("FDavka.111")));

    // A due date of its own.
    out.clear();
    // Clearing the mark lets the same batch be invoiced again; the counter has moved on, so the
    // next number is 000042.
    ASSERT_TRUE(db().exec(QStringLiteral("update DavkyZP set Faktura=0")).ok());
    ASSERT_EQ(admin({QStringLiteral("invoice"), QStringLiteral("--batch"), QStringLiteral("260301"),
                     QStringLiteral("--issued"), QStringLiteral("2026-04-02"), QStringLiteral("--due"),
                     QStringLiteral("2026-05-01")},
                    &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("000042\n"));
    EXPECT_EQ(date(QStringLiteral("select DatumSplat from Faktury where CisFa='000042'")), QDate(2026, 5, 1));
}

} // namespace

// VELMORA_UPDATE_GOLDEN=1 rewrites the golden page after a deliberate change of the layout.
TEST_F(InvoiceTest, ThePrintedInvoiceNamesSupplierCustomerAndFiguresAsTheGoldenPage)
{
    // Insurer 111 uses the FakturaZP layout and 911 uses FakturaS.
    EXPECT_EQ(billing::InvoiceReport::nameFor(QStringLiteral("111")), QStringLiteral("FakturaZP"));
    EXPECT_EQ(billing::InvoiceReport::nameFor(QStringLiteral("911")), QStringLiteral("FakturaS"));

    // These address and bank fields fill the supplier and customer blocks of the printed page.
    ASSERT_TRUE(db().exec(QStringLiteral("update Param set Ulice='Lipová 12', PSC='60200', Misto='Brno', "
                                         "Banka='Česká spořitelna', Osoba='Eva Svobodová'"))
                    .ok());
    ASSERT_TRUE(db().exec(QStringLiteral("update ZdrPoj set Nazev='Všeobecná zdravotní pojišťovna ČR', "
                                         "Ulice='Orlí 1', PSC='60200', Misto='Brno' where KodZP='111'"))
                    .ok());
    InvoiceStore store(db());
    auto invoice = store.fromBatch(QStringLiteral("260301"), QDate(2026, 4, 2));
    ASSERT_TRUE(invoice.ok()) << invoice.message().toStdString();
    auto saved = store.save(*invoice);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();

    MemoryReportData data;
    ASSERT_TRUE(billing::InvoiceReport::load(db(), saved->id, data).ok());
    // A fixed print time keeps the generated HTML identical from run to run.
    const auto report = ReportLibrary(ReportLibrary::shippedFolder())
                            .run(QStringLiteral("FakturaZP"), data, QDateTime(QDate(2026, 4, 2), QTime(9, 0)));
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    const QString path = QStringLiteral(VELMORA_BATCH_GOLDEN_DIR "/FakturaZP.html");
    // When the variable is set, the golden page is overwritten first, so the comparison below then
    // checks the new file.
    if (qEnvironmentVariableIsSet("VELMORA_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(report->html.toUtf8());
    }
    EXPECT_EQ(report->html, QString::fromUtf8(golden(QStringLiteral("FakturaZP.html"))));
}

