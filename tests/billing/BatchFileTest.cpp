/*
 * Tests BatchFile, which writes each batch's data file and cover file into Davky and numbers the
 * documents of its procedures, comparing byte for byte with golden files. write takes one request
 * per batch, and rebuild rewrites one batch from current data. The admin batch-files command does
 * the same, with the interface version taken from the settings. BatchFileRecords helpers for V
 * records, document numbers and the version field are tested at the end.
 */
#include "billing/BatchFile.h"
#include "app/Settings.h"
#include "billing/BatchFileRecords.h"
#include "data/Database.h"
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

// A fixed time, so the written files can equal the golden ones.
const QDateTime kWrittenAt(QDate(2026, 4, 1), QTime(8, 5));

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray golden(const QString& name)
{
    // The golden files' folder is fixed at build time.
    return readBytes(QStringLiteral(VELMORA_BATCH_GOLDEN_DIR "/") + name);
}

// A small practice with two batches as their creation leaves them on 31 March 2026:
//   260301, regular, insurer 111 (district 3701, 1.17 Kč/bod), batch id 12345:
//     patient 8001011234 with two referrals (the first with secondary diagnoses, a procedure of count 12),
//     patient 450101123 (nine-digit birth number) with one referral;
//   260302, corrective, insurer 205 (no district code, 1.05 Kč/bod), batch id 7, insurance type 9.
class BatchFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // emplace replaces any earlier TestDatabase, which lets the refusal test call SetUp again
        // for a fresh start.
        t.emplace();
        const char* rows[] = {
            "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura) values "
            "('Rehabilitace Lipová', '72004001', '72004002', '902', '000001')",
            "update ZdrPoj set KodOkr='3701', HodBodu=1.17 where KodZP='111'",
            "update ZdrPoj set KodOkr=null, HodBodu=1.05 where KodZP='205'",
            "insert into Lekari (ICZ, Prijmeni, Jmeno, Odbornost, Platnost) values "
            "('11223344', 'NOVÁK', 'Jan', '001', 1), ('55667788', 'ČERNÁ', 'Iva', '209', 1)",
            "insert into Pracov (Kod, Prijmeni, Jmeno, ICZ, UzP) values ('01', 'SVOBODOVÁ', 'Eva', "
            "'72004001', 'A')",
            "insert into DavkyZP (IDDavky, ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, "
            "HodBodu, "
            "Faktura) values (12345, '72004001', '260301', '111', '1', '1', '2026-03-31', 18, 0, 1050, 1.17, "
            "0), "
            "(7, '72004001', '260302', '205', '9', '9', '2026-03-31', 1, 0, 40, 1.05, 0)",
            // Left over from an earlier writing; emptied before each one.
            "insert into VykDokl (PKVykonu, Davka, Doklad) values (1, '999999', '9999999')",
        };
        for (const char* sql : rows)
            ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok())
                << sql << db().lastError().text().toStdString();

        const int first = patient("8001011234", "111", "1");
        const int second = patient("450101123", "111", "1");
        const int third = patient("9103034444", "205", "9");
        // The empty middle entry leaves Diag2 empty while Diag1 and Diag3 are set.
        const int back = referral(first, "111", "11223344", QDate(2026, 2, 2), "M545", {"M542", {}, "G552"});
        const int knee = referral(first, "111", "55667788", QDate(2026, 2, 10), "M5410", {});
        const int hip = referral(second, "111", "11223344", QDate(2026, 1, 20), "M171", {"M170"});
        const int ankle = referral(third, "205", "55667788", QDate(2026, 1, 5), "S832", {});
        // Stored out of date order, and one with the number of an earlier writing.
        procedure(first, back, "111", "21113", QDate(2026, 3, 4), 12, 60, "260301", 12345, 1, "1111001");
        procedure(first, back, "111", "21111", QDate(2026, 3, 2), 1, 100, "260301", 12345, 1);
        procedure(first, knee, "111", "21001", QDate(2026, 3, 5), 2, 40, "260301", 12345, 1);
        procedure(second, hip, "111", "21111", QDate(2026, 3, 3), 1, 100, "260301", 12345, 1);
        procedure(second, hip, "111", "21211", QDate(2026, 3, 3), 1, 50, "260301", 12345, 1);
        procedure(third, ankle, "205", "21001", QDate(2026, 2, 16), 1, 40, "260302", 7, 2);
        // Not in a batch: never numbered.
        procedure(second, hip, "111", "21111", QDate(2026, 4, 2), 1, 100, "000000", 0, 0);
    }

    Database& db() { return t->db(); }
    QString davky() const { return QDir(t->programDir()).filePath(QStringLiteral("Davky")); }
    BatchFile writer(QStringList* messages = nullptr)
    {
        // The interface version is passed directly; messages are collected only when a list is
        // given.
        return BatchFile(db(), davky(), QStringLiteral("01:6.2.44"),
                         [messages](MessageKind, const QString& text) {
                             if (messages)
                                 *messages << text;
                         });
    }
    static std::vector<BatchFileRequest> bothBatches()
    {
        // Kind and rate match the DavkyZP rows: 1.17 and 1.05 Kč per point as 117 and 105 haléře.
        return {{QStringLiteral("111"), QStringLiteral("260301"), u'1', Money::fromHalere(117)},
                {QStringLiteral("205"), QStringLiteral("260302"), u'9', Money::fromHalere(105)}};
    }

    int patient(const char* rc, const char* insurer, const char* type)
    {
        auto id =
            db().scalar(QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, TypPoj) values "
                                       "(:rc, 'TESTOVÁ', 'Jana', :zp, :tp) returning IDPacienta"),
                        {{QStringLiteral(":rc"), QString::fromLatin1(rc)},
                         {QStringLiteral(":zp"), QString::fromLatin1(insurer)},
                         {QStringLiteral(":tp"), QString::fromLatin1(type)}});
        EXPECT_TRUE(id.ok()) << id.message().toStdString();
        // 0 when the insert fails.
        return id.valueOr(0).toInt();
    }
    int referral(int patientId, const char* insurer, const char* doctor, const QDate& issued,
                 const char* diagnosis, const QStringList& secondary)
    {
        // value() gives an empty string for any missing secondary diagnosis.
        auto id = db().scalar(
            QStringLiteral(
                "insert into Zadanky (PKPacienta, Zadanka, KodZP, LekarICZ, GarantICZ, DatumZad, DiagZakl, "
                "Diag1, Diag2, Diag3, KodPrac) values (:p, '0000001', :zp, :lek, :lek, :dat, :dg, :d1, "
                ":d2, :d3, '01') returning IDZadanky"),
            {{QStringLiteral(":p"), patientId},
             {QStringLiteral(":zp"), QString::fromLatin1(insurer)},
             {QStringLiteral(":lek"), QString::fromLatin1(doctor)},
             {QStringLiteral(":dat"), issued},
             {QStringLiteral(":dg"), QString::fromLatin1(diagnosis)},
             {QStringLiteral(":d1"), secondary.value(0)},
             {QStringLiteral(":d2"), secondary.value(1)},
             {QStringLiteral(":d3"), secondary.value(2)}});
        EXPECT_TRUE(id.ok()) << id.message().toStdString();
        return id.valueOr(0).toInt();
    }
    void procedure(int patientId, int referralId, const char* insurer, const char* code, const QDate& date,
                   int count, int points, const char* batch, int batchId, int porD,
                   const char* document = "0000000")
    {
        auto r = db().exec(
            QStringLiteral(
                "insert into Vykony (PKPacienta, PKZadanky, KodZP, Zadanka, Poradi, Datum, Vykon, Pocet, "
                "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad) values (:p, :z, :zp, '0000001', "
                "'001', :dat, :vyk, :poc, 30, :body, '01', :idd, :pord, :dav, :dokl)"),
            {{QStringLiteral(":p"), patientId},
             {QStringLiteral(":z"), referralId},
             {QStringLiteral(":zp"), QString::fromLatin1(insurer)},
             {QStringLiteral(":dat"), date},
             {QStringLiteral(":vyk"), QString::fromLatin1(code)},
             {QStringLiteral(":poc"), count},
             {QStringLiteral(":body"), points},
             {QStringLiteral(":idd"), batchId},
             {QStringLiteral(":pord"), porD},
             {QStringLiteral(":dav"), QString::fromLatin1(batch)},
             {QStringLiteral(":dokl"), QString::fromLatin1(document)}});
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
    }
    // "code date document" of every procedure, in id order.
    QStringList documentNumbers()
    {
        QStringList numbers;
        auto q = db().query(QStringLiteral("select Vykon, Doklad from Vykony order by IDVykonu"));
        // The code is trimmed, so padding in Vykon does not affect comparisons.
        while (q && q->next())
            numbers << q->value(0).toString().trimmed() + u' ' + q->value(1).toString();
        return numbers;
    }
    // -1 when the query fails, so a failure never passes for a count.
    int count(const QString& sql) { return db().scalar(sql).valueOr(-1).toInt(); }

    std::optional<TestDatabase> t;
};

TEST_F(BatchFileTest, WritesBothBatchesAsTheInsurersExpectThem)
{
    QStringList messages;
    const BatchFileRun run = writer(&messages).write(bothBatches(), kWrittenAt);
    ASSERT_TRUE(run.status.ok()) << run.status.message().toStdString();
    ASSERT_EQ(run.written.size(), 2u);
    EXPECT_TRUE(messages.isEmpty());

    // Each batch gets number_kind.insurer for its data and number_P.insurer for its cover.
    for (const char* name : {"260301_1.111", "260301_P.111", "260302_9.205", "260302_P.205"}) {
        const QString file = QString::fromLatin1(name);
        const QByteArray expected = golden(file);
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_EQ(readBytes(QDir(davky()).filePath(file)), expected) << name;
    }
    const WrittenBatchFile& regular = run.written[0];
    EXPECT_EQ(regular.batchPath, QDir(davky()).filePath(QStringLiteral("260301_1.111")));
    EXPECT_EQ(regular.coverPath, QDir(davky()).filePath(QStringLiteral("260301_P.111")));
    EXPECT_EQ(regular.batchText.toUtf8(),
              QString::fromLatin1(golden(QStringLiteral("260301_1.111"))).toUtf8());
    // One document per referral: back, knee and hip.
    EXPECT_EQ(regular.documents, 3);
    // 12 × 60 + 100 + 2 × 40 + 100 + 50 = 1050 points.
    EXPECT_EQ(regular.points, 1050);
    // 1050 × 1.17 = 1228.50 Kč.
    EXPECT_EQ(regular.amount, Money::fromHalere(122850));

    // Numbers are the batch id's last four digits plus a per-referral sequence. The back
    // referral's two procedures share 2345001, knee gets 002 and hip 003, overwriting the seeded
    // 1111001. Batch 7 gives 0007001, and the unbatched procedure stays 0000000.
    EXPECT_EQ(documentNumbers(),
              (QStringList{"21113 2345001", "21111 2345001", "21001 2345002", "21111 2345003",
                           "21211 2345003", "21001 0007001", "21111 0000000"}));
    // The leftover VykDokl row was emptied out.
    EXPECT_EQ(count(QStringLiteral("select count(*) from VykDokl")), 0);
}

TEST_F(BatchFileTest, RebuildAndTheAdminCommandWriteTheSameBatchFileAgain)
{
    // Clearing every document number makes rebuild assign them again.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Doklad='0000000'")).ok());
    const BatchFileRun run = writer().rebuild(QStringLiteral("260302"), kWrittenAt);
    ASSERT_TRUE(run.status.ok()) << run.status.message().toStdString();
    EXPECT_EQ(readBytes(QDir(davky()).filePath(QStringLiteral("260302_9.205"))),
              golden(QStringLiteral("260302_9.205")));
    EXPECT_EQ(readBytes(QDir(davky()).filePath(QStringLiteral("260302_P.205"))),
              golden(QStringLiteral("260302_P.205")));

    // The command reads the interface version from the settings; the folder is made when missing.
    t->writeSettings(QStringLiteral("DVDR1= 02:6.3.1 \n"));
    QString out, err;
    QTextStream o(&out), e(&err);
    AdminCommands commands(o, e);
    ASSERT_EQ(commands.run({QStringLiteral("--dir"), t->programDir(), QStringLiteral("batch-files"),
                            QStringLiteral("260301")},
                           QString()),
              0)
        << err.toStdString();
    const QString path = QDir(davky()).filePath(QStringLiteral("260301_1.111"));
    EXPECT_EQ(out, path + u'\n' + QDir(davky()).filePath(QStringLiteral("260301_P.111")) + u'\n');
    QByteArray expected = golden(QStringLiteral("260301_1.111"));
    // The version field starts at byte 61 and is 13 characters wide: " 02:6.3.1 " trimmed and
    // padded with spaces.
    expected.replace(61, 13, "02:6.3.1     ");
    EXPECT_EQ(readBytes(path), expected);
    // The command gives the same numbers that write did.
    EXPECT_EQ(documentNumbers().mid(0, 5), (QStringList{"21113 2345001", "21111 2345001", "21001 2345002",
                                                        "21111 2345003", "21211 2345003"}));

    // An unknown batch number makes the command exit with 1.
    EXPECT_EQ(commands.run({QStringLiteral("--dir"), t->programDir(), QStringLiteral("batch-files"),
                            QStringLiteral("260309")},
                           QString()),
              1);
    EXPECT_TRUE(err.contains(QStringLiteral("Dávka 260309 neexistuje."))) << err.toStdString();
}

// A batch that cannot be written stops the run; the batch stays in the database unnumbered, and the
// message says how to make its files later.
TEST_F(BatchFileTest, RefusalsStopTheRunAndKeepTheBatch)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    const std::vector<Case> cases = {
        {"no procedures",
         [this] {
             ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Davka='000000', PKDavky=0")).ok());
         },
         QStringLiteral("Data pro vytvoření dávky nejsou k dispozici.")},
        {"another insurer",
         [this] {
             ASSERT_TRUE(
                 db().exec(QStringLiteral("update Vykony set KodZP='201' where Davka='260301'")).ok());
         },
         QStringLiteral("V dávce 260301 jsou data z jiné ZP než 111.\n              Nelze pokračovat !")},
        {"a later procedure of another insurer",
         [this] {
             ASSERT_TRUE(
                 db().exec(QStringLiteral(
                               "update Vykony set KodZP='201' where Davka='260301' and Vykon='21211'"))
                     .ok());
         },
         QStringLiteral("V dávce 260301 jsou data z jiné ZP než 111.")},
        {"folder not writable",
         [this] {
             // A plain file stands where the Davky folder should be.
             QFile blocker(davky());
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         QStringLiteral("Dávka 260301 zůstává v databázi, její soubory lze vytvořit znovu z aktuálních dat "
                        "(Vytvoření souboru dávky).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh SetUp, so the changes of earlier cases do not add up.
        SetUp();
        c.arrange();
        const BatchFileRun run = writer().write(bothBatches(), kWrittenAt);
        EXPECT_FALSE(run.status.ok());
        EXPECT_TRUE(run.status.message().contains(c.message)) << run.status.message().toStdString();
        EXPECT_TRUE(run.written.empty());
        // The run stops at the first batch, so the second batch's file never appears.
        EXPECT_FALSE(QFile::exists(QDir(davky()).filePath(QStringLiteral("260302_9.205"))));
        // No new document number is kept; 1111001 is the seeded one.
        EXPECT_EQ(count(QStringLiteral(
                      "select count(*) from Vykony where Doklad<>'0000000' and Doklad<>'1111001'")),
                  0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from DavkyZP")), 2);
    }
}

// A thousand documents do not fit the file: both files are still written, the user is told to cancel and
// split the batch, and the thousandth document, whose number no longer fits, keeps no number.
TEST_F(BatchFileTest, MoreThan999DocumentsAreWrittenAndReported)
{
    // A thousand extra referrals for the third patient, each with one 260302 procedure, give that
    // batch 1001 documents.
    const char* rows[] = {
        "with recursive n(i) as (select 1 union all select i+1 from n where i<1000) "
        "insert into Zadanky (PKPacienta, Zadanka, KodZP, LekarICZ, GarantICZ, DatumZad, DiagZakl, KodPrac) "
        "select p.IDPacienta, '0000999', '205', '55667788', '55667788', '2026-01-05', 'S832', '01' "
        "from n, Pacienti p where p.RC='9103034444'",
        "insert into Vykony (PKPacienta, PKZadanky, KodZP, Zadanka, Poradi, Datum, Vykon, Pocet, JMinuty, "
        "JBody, "
        "RHPrac, PKDavky, PorD, Davka, Doklad) select z.PKPacienta, z.IDZadanky, '205', '0000999', '001', "
        "'2026-02-16', '21001', 1, 10, 40, '01', 7, 2, '260302', '0000000' from Zadanky z where "
        "z.Zadanka='0000999'",
    };
    for (const char* sql : rows)
        ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok()) << sql << db().lastError().text().toStdString();

    QStringList messages;
    // Only the 205 request, so only batch 260302 is written.
    const BatchFileRun run = writer(&messages).write({bothBatches()[1]}, kWrittenAt);
    ASSERT_TRUE(run.status.ok()) << run.status.message().toStdString();
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("V dávce č. 260302 je více jak 999 dokladů.\nProtože to struktura "
                                         "souboru dávky neumožňuje,\ndávku zrušte a rozdělte výběrem "
                                         "datumu do !")});
    ASSERT_EQ(run.written.size(), 1u);
    EXPECT_EQ(run.written[0].documents, 1001);
    EXPECT_TRUE(run.written[0].batchText.contains(QStringLiteral("\r\nE00071001001001205")));
    EXPECT_TRUE(QFile::exists(run.written[0].coverPath));
    // The sequence has three digits, so the two documents past 999 stay unnumbered, and 0007999 is
    // given out once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Davka='260302' and Doklad='0000000'")),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where Doklad='0007999'")), 1);
}

TEST(BatchFileRecordsTest, CountsAboveNineAreSplitIntoRecordsOfAtMostNine)
{
    const struct
    {
        int count;
        QStringList records;
    } cases[] = {
        {1,
         {"V0203202621111"
          "1 "}},
        {9,
         {"V0203202621111"
          "9 "}},
        {10,
         {"V0203202621111"
          "9 ",
          "V0203202621111"
          "1 "}},
        {27,
         {"V0203202621111"
          "9 ",
          "V0203202621111"
          "9 ",
          "V0203202621111"
          "9 "}},
    };
    // A record is V, the date as ddMMyyyy, the code right-aligned in five characters, a count of 1
    // to 9 and a space. Larger counts are split into nines with the rest last, so 10 gives 9 and
    // 1, and 27 gives three records of 9.
    for (const auto& c : cases)
        EXPECT_EQ(BatchFileRecords::recordsV(QDate(2026, 3, 2), QStringLiteral("21111"), c.count), c.records)
            << c.count;
    // A one-character code is padded on the left to five.
    EXPECT_EQ(BatchFileRecords::recordsV(QDate(2026, 3, 2), QStringLiteral("9"), 1),
              QStringList{QStringLiteral("V02032026    91 ")});
}

TEST(BatchFileRecordsTest, DocumentNumberTakesTheLastFourDigitsOfTheBatchId)
{
    // 7 pads to 0007 and 12345 keeps its last four digits, 2345; the sequence always takes three
    // digits.
    EXPECT_EQ(BatchFileRecords::documentNumber(7, 1), QStringLiteral("0007001"));
    EXPECT_EQ(BatchFileRecords::documentNumber(12345, 42), QStringLiteral("2345042"));
    // The version is trimmed and then padded to 13 characters.
    EXPECT_EQ(BatchFileRecords::interfaceVersion(QStringLiteral(" 01:6.2.44 ")),
              QStringLiteral("01:6.2.44    "));
    // Without DVDR1 in the settings file the shipped version applies.
    EXPECT_EQ(BatchFile::interfaceVersion(Settings(QStringLiteral("/nonexistent/Velmora.INI"))),
              QStringLiteral("01:6.2.44    "));
}

} // namespace
