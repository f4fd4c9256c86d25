/*
 * Tests CardData, the card that links patients, their referrals and their procedures as three
 * datasets, where each lower list follows the current row above it. SetUp fills the code lists
 * (staff, doctors, a diagnosis, a procedure code, insurer limits), then adds three patients, three
 * referrals for Novák and three procedures on one referral, and only then opens the card. Message
 * boxes from the datasets are collected in `boxes`, and focus requests from the card in `focused`.
 * The tests cover list orders, search, locate, calculated fields, loading and refreshing names,
 * the rules checked when a field is left or a row is saved or deleted, and checks added from
 * outside.
 */
#include "data/Dataset.h"
#include "data/TDmVelmora.h"
#include "records/CardData.h"
#include "records/PatientRecord.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;
using velmora::test::TestDatabase;

namespace {

// Midnight of the given day, as a date-time value for the DatumZad and Datum columns.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class CardDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // Created only after the engine check, so a skipped test never builds a database.
        db.emplace();
        Database& d = db->db();
        exec("insert into Pracov (Kod, Titul, Prijmeni, Jmeno, UzP, TypF) values ('03', 'Bc.', 'Dvořáková', 'Eva', 'U', '1')");
        // The doctor with Platnost 0 shows later as VVyrOL false, and the one with Platnost 1 as
        // VVyrGL true.
        exec("insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost) values "
             "('12345678', 'MUDr.', 'Černý', 'Jan', '001', 0)");
        exec("insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost) values "
             "('87654321', 'MUDr.', 'Bílá', 'Ida', '207', 1)");
        exec("insert into Diagnozy (KodDiag, Nazev) values ('M5450', 'Bolesti v kříži')");
        exec("insert into VykUziv (Vykon, Odbornost, Minuty, Body, Popis) values "
             "('21121', '902', 30, 120, 'Kineziologický rozbor')");
        // Insurer 111 gets the limits that VKcMaxRok, VKcMaxRC and VZPHodBod read back.
        exec("update ZdrPoj set KcMaxRok='2024', KcMaxRc=1500, HodBodu=1.15 where KodZP='111'");
        novak = patient("NOVÁK", "Petr", "8501010001", day(1985, 1, 1));
        novotna = patient("NOVOTNÁ", "Jana", "8551010006", day(1985, 1, 1));
        // No birth date, so his age shows as -99 and VErrRC as "?".
        adamec = patient("ADAMEC", "Karel", "5401010010", QDateTime());
        older = referral(novak, day(2024, 3, 1));
        newer = referral(novak, day(2024, 5, 2));
        // Same day as `newer` but inserted later, so it has the higher id and is listed first.
        sameDay = referral(novak, day(2024, 5, 2));
        // Two procedures of code 21121 on the same day, with counts 2 and 1. The third has a code
        // absent from VykUziv and sits in batch "000123".
        procedure(sameDay, day(2024, 5, 3), "001", "21121", 2);
        procedure(sameDay, day(2024, 5, 3), "002", "21121", 1);
        procedure(sameDay, day(2024, 5, 10), "003", "09999", 1, "000123");
        (void)d;
        // Opened after all inserts, so the first read sees every row.
        card.emplace(db->db());
        // Boxes from all three datasets go into one list, so a test can check that nothing
        // unexpected popped up.
        for (Dataset* ds : {&card->pacienti(), &card->zadanky(), &card->vykony()})
            ds->setMessageFn([this](MessageKind, const QString& text) { boxes << text; });
        QObject::connect(&*card, &CardData::focusRequested, [this](const QString& c) { focused << c; });
        ASSERT_TRUE(card->open());
    }

    // ASSERT inside a helper only leaves the helper, and the failure is still reported for the
    // test.
    void exec(const char* sql, const SqlParams& params = {})
    {
        auto r = db->db().exec(QString::fromUtf8(sql), params);
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
    }
    int lastId(const char* table, const char* key)
    {
        // Reads the newest key as the highest one, which assumes keys only grow.
        return db->db().scalar(QStringLiteral("select max(%1) from %2").arg(QLatin1String(key), QLatin1String(table)))->toInt();
    }
    int patient(const char* surname, const char* name, const char* rc, const QDateTime& born)
    {
        exec("insert into Pacienti (Prijmeni, Jmeno, RC, DatNar, KodZP, TypPoj) values (:p, :j, :r, :d, '111', '1')",
             {{":p", QString::fromUtf8(surname)}, {":j", QString::fromUtf8(name)}, {":r", QString::fromLatin1(rc)},
              {":d", born.isValid() ? QVariant(born) : QVariant(QMetaType(QMetaType::QDateTime))}});
        return lastId("Pacienti", "IDPacienta");
    }
    int referral(int patientId, const QDateTime& issued)
    {
        exec("insert into Zadanky (PKPacienta, DatumZad, KodZP, LekarICZ, GarantICZ, KodPrac, DiagZakl) "
             "values (:p, :d, '111', '12345678', '87654321', '03', 'M5450')",
             {{":p", patientId}, {":d", issued}});
        return lastId("Zadanky", "IDZadanky");
    }
    void procedure(int referralId, const QDateTime& when, const char* order, const char* code, int count,
                   const char* batch = "000000")
    {
        // Every procedure belongs to Novák, whichever referral it is attached to.
        exec("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, "
             "RHPrac, PKDavky, Davka) values (:pac, :z, '111', :o, :d, :v, :n, 30, 120, '03', 0, :b)",
             {{":pac", novak}, {":z", referralId}, {":o", QString::fromLatin1(order)}, {":d", when},
              {":v", QString::fromLatin1(code)}, {":n", count}, {":b", QString::fromLatin1(batch)}});
    }
    // Trimmed values in the dataset's current row order.
    QStringList column(Dataset& d, const char* field)
    {
        QStringList values;
        for (int i = 0; i < d.recordCount(); ++i)
            values << d.record(i).trimmed(QString::fromLatin1(field));
        return values;
    }
    Dataset& pacienti() { return card->pacienti(); }
    void goTo(int patientId) { ASSERT_TRUE(pacienti().locateValue(QStringLiteral("IDPacienta"), patientId)); }
    // Starts a new row and sets surname, birth number and insurer, without saving it.
    void newPatient(const QString& surname, const QString& rc, const QString& insurer = QStringLiteral("111"))
    {
        ASSERT_TRUE(pacienti().insert());
        pacienti().setValue(QStringLiteral("Prijmeni"), surname);
        pacienti().setValue(QStringLiteral("RC"), rc);
        pacienti().setValue(QStringLiteral("KodZP"), insurer);
    }

    // Optional members let SetUp build the database and card only once the engine check has
    // passed.
    std::optional<TestDatabase> db;
    std::optional<CardData> card;
    QStringList boxes;
    QStringList focused;
    int novak = 0, novotna = 0, adamec = 0;
    int older = 0, newer = 0, sameDay = 0;
};

TEST_F(CardDataTest, ListsInTheirOrdersAndFollowTheCurrentRow)
{
    // The default order is by surname, and the birth-number order is by RC.
    EXPECT_EQ(column(pacienti(), "Prijmeni"), (QStringList{"ADAMEC", "NOVÁK", "NOVOTNÁ"}));
    ASSERT_TRUE(card->setPatientOrder(CardData::PatientOrder::BirthNumber));
    EXPECT_EQ(column(pacienti(), "RC"), (QStringList{"5401010010", "8501010001", "8551010006"}));

    goTo(novak);
    // Newest referral first; on the same day the later one.
    EXPECT_EQ(column(card->zadanky(), "IDZadanky"),
              (QStringList{QString::number(sameDay), QString::number(newer), QString::number(older)}));
    // Procedures of the current referral are listed 003 first, down to 001.
    EXPECT_EQ(column(card->vykony(), "Poradi"), (QStringList{"003", "002", "001"}));
    // A patient without referrals shows both lower lists empty.
    goTo(adamec);
    EXPECT_EQ(card->zadanky().recordCount(), 0);
    EXPECT_EQ(card->vykony().recordCount(), 0);
}

TEST_F(CardDataTest, SearchFindsTheFirstInListOrderAndKeepsThePatientOtherwise)
{
    // The search matches the start of the text in either letter case. "NOV" finds Novák because he
    // comes before Novotná in the list.
    EXPECT_TRUE(card->search(QStringLiteral("NOV")));
    EXPECT_EQ(pacienti().value(QStringLiteral("IDPacienta")).toInt(), novak);
    EXPECT_TRUE(card->search(QStringLiteral("novot")));
    EXPECT_EQ(pacienti().value(QStringLiteral("IDPacienta")).toInt(), novotna);
    EXPECT_FALSE(card->search(QStringLiteral("XYZ")));
    // A failed or blank search leaves the current patient where he was.
    EXPECT_FALSE(card->search(QStringLiteral("   ")));
    EXPECT_EQ(pacienti().value(QStringLiteral("IDPacienta")).toInt(), novotna);
    ASSERT_TRUE(card->setPatientOrder(CardData::PatientOrder::BirthNumber));
    // In birth-number order, the search matches RC instead of the surname.
    EXPECT_TRUE(card->search(QStringLiteral("54")));
    EXPECT_EQ(pacienti().value(QStringLiteral("IDPacienta")).toInt(), adamec);
}

TEST_F(CardDataTest, LocatesPatientReferralAndProcedure)
{
    const int procedureId = db->db().scalar(QStringLiteral("select min(IDVykonu) from Vykony"))->toInt();
    // Locating moves all three levels. A procedure id of 0 or an unknown patient makes it fail.
    ASSERT_TRUE(card->locate(novak, sameDay, procedureId));
    EXPECT_EQ(card->zadanky().value(QStringLiteral("IDZadanky")).toInt(), sameDay);
    EXPECT_EQ(card->vykony().value(QStringLiteral("Poradi")).toString(), QStringLiteral("001"));
    EXPECT_FALSE(card->locate(999999, 0, 0));
}

TEST_F(CardDataTest, CalculatedFieldsOfTheThreeLevels)
{
    goTo(novotna);
    EXPECT_EQ(pacienti().value(QStringLiteral("VCeleJmeno")).toString(), QStringLiteral("NOVOTNÁ Jana"));
    // The RC is shown with a slash after six digits, and VErrRC is a space when the birth date
    // agrees with it.
    EXPECT_EQ(pacienti().value(QStringLiteral("VRC")).toString(), QStringLiteral("855101/0006"));
    EXPECT_EQ(pacienti().value(QStringLiteral("VZkrZP")).toString(), QStringLiteral("VZP ČR"));
    EXPECT_EQ(pacienti().value(QStringLiteral("VDatNar")).toDateTime().date(), QDate(1985, 1, 1));
    EXPECT_EQ(pacienti().value(QStringLiteral("VErrRC")).toString(), QStringLiteral(" "));
    EXPECT_EQ(pacienti().value(QStringLiteral("VKcMaxRok")).toString(), QStringLiteral("2024"));
    EXPECT_EQ(pacienti().value(QStringLiteral("VKcMaxRC")).toInt(), 1500);
    EXPECT_EQ(pacienti().value(QStringLiteral("VZPHodBod")).toString(), QStringLiteral("1.15"));
    goTo(adamec);
    // With no birth date, the age shows -99 and VErrRC shows "?".
    EXPECT_EQ(pacienti().value(QStringLiteral("VVek")).toInt(), -99);
    EXPECT_EQ(pacienti().value(QStringLiteral("VErrRC")).toString(), QStringLiteral("?")); // no DatNar entered

    goTo(novak);
    Dataset& z = card->zadanky();
    EXPECT_EQ(z.value(QStringLiteral("VJmenoOL")).toString(), QStringLiteral("MUDr. Černý Jan"));
    EXPECT_EQ(z.value(QStringLiteral("VJmenoGL")).toString(), QStringLiteral("MUDr. Bílá Ida"));
    EXPECT_EQ(z.value(QStringLiteral("VOdbOL")).toString(), QStringLiteral("001"));
    EXPECT_EQ(z.value(QStringLiteral("VOdbGL")).toString(), QStringLiteral("207"));
    // Platnost 0 gives VVyr false and 1 gives true.
    EXPECT_FALSE(z.value(QStringLiteral("VVyrOL")).toBool());
    EXPECT_TRUE(z.value(QStringLiteral("VVyrGL")).toBool());
    EXPECT_EQ(z.value(QStringLiteral("VJmenoPR")).toString(), QStringLiteral("Bc. Dvořáková Eva"));
    EXPECT_EQ(z.value(QStringLiteral("VNazZP")).toString(), QStringLiteral("Všeobecná zdravotní pojišťovna ČR"));
    EXPECT_EQ(z.value(QStringLiteral("VDiagZ")).toString(), QStringLiteral("Bolesti v kříži"));
    EXPECT_TRUE(z.value(QStringLiteral("VDiag1")).toString().isEmpty());

    Dataset& v = card->vykony();
    ASSERT_TRUE(v.first()); // 003: an unknown procedure in a batch
    // VDavka is true for a procedure in a batch other than "000000". A code missing from VykUziv
    // shows an empty VOdbor.
    EXPECT_TRUE(v.value(QStringLiteral("VDavka")).toBool());
    EXPECT_TRUE(v.value(QStringLiteral("VOdbor")).toString().isEmpty());
    ASSERT_TRUE(v.last()); // 001
    EXPECT_FALSE(v.value(QStringLiteral("VDavka")).toBool());
    EXPECT_EQ(v.value(QStringLiteral("VOdbor")).toString(), QStringLiteral("902"));
    // Totals are the unit values times Pocet: 30 minutes × 2 = 60, and 120 points × 2 = 240.
    EXPECT_EQ(v.value(QStringLiteral("VCMinuty")).toInt(), 60);
    EXPECT_EQ(v.value(QStringLiteral("VCBody")).toInt(), 240);
    EXPECT_EQ(v.value(QStringLiteral("VJmenoPR")).toString(), QStringLiteral("Bc. Dvořáková Eva"));

    EXPECT_EQ(card->doctorName(QStringLiteral("12345678")), QStringLiteral("MUDr. Černý Jan"));
    // An unknown doctor gives empty text.
    EXPECT_TRUE(card->doctorName(QStringLiteral("00000000")).isEmpty());
    EXPECT_EQ(card->procedureDescription(QStringLiteral("21121")), QStringLiteral("Kineziologický rozbor"));
}

// A name changed through the data module's code list on another connection shows at once in an
// open card, both in a calculated field and in diagnosisName.
TEST_F(CardDataTest, NamesAreReadAgainWhenTheirCodeListIsSaved)
{
    TDmVelmora dm;
    ASSERT_TRUE(dm.spojeni().open(db->params()).ok());
    ASSERT_TRUE(dm.QDiagnozy.open().ok());
    CardData shown(dm.spojeni());
    ASSERT_TRUE(shown.open());
    ASSERT_TRUE(shown.locate(novak, newer, 0));
    EXPECT_EQ(shown.zadanky().value(QStringLiteral("VDiagZ")).toString(), QStringLiteral("Bolesti v kříži"));
    EXPECT_EQ(shown.diagnosisName(QStringLiteral("M5450")), QStringLiteral("Bolesti v kříži"));

    ASSERT_TRUE(dm.QDiagnozy.locateValue(QStringLiteral("KodDiag"), QStringLiteral("M5450")));
    ASSERT_TRUE(dm.QDiagnozy.edit().ok());
    ASSERT_TRUE(dm.QDiagnozy.setValue(QStringLiteral("Nazev"), QStringLiteral("Lumbago")).ok());
    ASSERT_TRUE(dm.QDiagnozy.post().ok());
    EXPECT_EQ(shown.zadanky().value(QStringLiteral("VDiagZ")).toString(), QStringLiteral("Lumbago"));
    EXPECT_EQ(shown.diagnosisName(QStringLiteral("M5450")), QStringLiteral("Lumbago"));
}

TEST_F(CardDataTest, NamesOfAListThatOpensAreReadInOneStatementPerCodeList)
{
    // A second doctor, a guarantor and a diagnosis that no code list holds.
    exec("update Zadanky set LekarICZ='87654321', GarantICZ='55555555', DiagZakl='X9999' where IDZadanky=:z",
         {{":z", older}});
    QStringList sent;
    // Records every statement sent, leaving out prepares, while the grids paint.
    db->db().setRoundTripObserver([&sent](const QString& sql, const SqlParams&) {
        if (!sql.startsWith(QLatin1String("prepare: ")))
            sent << sql;
    });
    goTo(novak);
    // Every name the grids paint.
    QStringList names;
    // Asks for the display text of every calculated field (names starting with V) in each row of
    // both lower lists.
    for (Dataset* d : {&card->zadanky(), &card->vykony()})
        for (int i = 0; i < d->recordCount(); ++i)
            for (const Field* f : d->fields())
                if (f->name().startsWith(QLatin1Char('V')))
                    names << d->displayText(i, f);
    db->db().setRoundTripObserver({});
    // Staff and procedure codes are small lists, read whole with the card's first screen.
    for (const auto& [table, statements] : {std::pair{"Lekari", 1}, std::pair{"Diagnozy", 1}, std::pair{"Pracov", 0},
                                            std::pair{"VykUziv", 0}}) {
        SCOPED_TRACE(table);
        // Doctors and diagnoses are each read in one statement for the whole list. Staff and
        // procedure codes need none, because the card read them when it opened.
        EXPECT_EQ(sent.filter(QStringLiteral("from %1").arg(QLatin1String(table))).size(), statements)
            << sent.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_TRUE(card->zadanky().locateValue(QStringLiteral("IDZadanky"), older));
    EXPECT_EQ(card->zadanky().value(QStringLiteral("VJmenoOL")).toString(), QStringLiteral("MUDr. Bílá Ida"));
    // Codes that no code list holds show as empty text.
    EXPECT_EQ(card->zadanky().value(QStringLiteral("VJmenoGL")).toString(), QString());
    EXPECT_EQ(card->zadanky().value(QStringLiteral("VDiagZ")).toString(), QString());
    ASSERT_TRUE(card->zadanky().locateValue(QStringLiteral("IDZadanky"), newer));
    EXPECT_EQ(card->zadanky().value(QStringLiteral("VJmenoGL")).toString(), QStringLiteral("MUDr. Bílá Ida"));
    EXPECT_EQ(card->zadanky().value(QStringLiteral("VDiagZ")).toString(), QStringLiteral("Bolesti v kříži"));
}

// When text is set, codes are right-aligned with zeros to their width: "7 " becomes "07", "2121 "
// becomes "02121" and "5" becomes "05".
TEST_F(CardDataTest, StaffAndProcedureCodesGetTheirLeadingZeros)
{
    goTo(novak);
    ASSERT_TRUE(card->zadanky().edit());
    ASSERT_TRUE(card->zadanky().field(QStringLiteral("KodPrac"))->setText(QStringLiteral("7 ")));
    EXPECT_EQ(card->zadanky().value(QStringLiteral("KodPrac")).toString(), QStringLiteral("07"));
    card->zadanky().cancel();
    ASSERT_TRUE(card->vykony().edit());
    ASSERT_TRUE(card->vykony().field(QStringLiteral("Vykon"))->setText(QStringLiteral("2121 ")));
    EXPECT_EQ(card->vykony().value(QStringLiteral("Vykon")).toString(), QStringLiteral("02121"));
    ASSERT_TRUE(card->vykony().field(QStringLiteral("RHPrac"))->setText(QStringLiteral("5")));
    EXPECT_EQ(card->vykony().value(QStringLiteral("RHPrac")).toString(), QStringLiteral("05"));
}

TEST_F(CardDataTest, NewPatientStartsEmptyWithInsuranceTypeOne)
{
    goTo(novak);
    ASSERT_TRUE(pacienti().insert());
    for (const char* f : {"Titul", "Prijmeni", "Jmeno", "Ulice", "PSC", "Misto", "RC", "KodZP"})
        EXPECT_TRUE(pacienti().value(QString::fromLatin1(f)).toString().trimmed().isEmpty()) << f;
    // A new patient starts with insurance type "1" and an empty referral list.
    EXPECT_EQ(pacienti().value(QStringLiteral("TypPoj")).toString(), QStringLiteral("1"));
    EXPECT_EQ(card->zadanky().recordCount(), 0);
}

// An empty RC is stored as "0000". A second patient whose RC is only spaces would get the same
// number, so the save is refused with a box of five lines and the row stays in Insert.
TEST_F(CardDataTest, EmptyBirthNumberIsStoredAs0000AndASecondOneIsADuplicate)
{
    newPatient(QStringLiteral("PROCHÁZKA"), QString());
    ASSERT_TRUE(pacienti().post());
    EXPECT_EQ(pacienti().value(QStringLiteral("RC")).toString().trimmed(), QStringLiteral("0000"));
    EXPECT_EQ(pacienti().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("PROCHÁZKA"));

    newPatient(QStringLiteral("KUČERA"), QStringLiteral("  "));
    EXPECT_FALSE(pacienti().post());
    EXPECT_EQ(pacienti().state(), Dataset::State::Insert);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), PatientRecord::kWriteRefused);
    EXPECT_EQ(boxes.first().count(QLatin1Char('\n')), 4);
    // Given a distinct short number he can be saved.
    pacienti().setValue(QStringLiteral("RC"), QStringLiteral("1"));
    ASSERT_TRUE(pacienti().post());
    EXPECT_EQ(pacienti().value(QStringLiteral("RC")).toString().trimmed(), QStringLiteral("0001"));
}

TEST_F(CardDataTest, SavedPatientIsFoundAgainInTheReorderedList)
{
    // Surname and first name lose their spaces on save, and "12" is stored as "0012".
    newPatient(QStringLiteral("  ZEMAN "), QStringLiteral("12"));
    pacienti().setValue(QStringLiteral("Jmeno"), QStringLiteral(" Ota "));
    ASSERT_TRUE(pacienti().post()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(pacienti().state(), Dataset::State::Browse);
    EXPECT_EQ(pacienti().value(QStringLiteral("RC")).toString().trimmed(), QStringLiteral("0012"));
    EXPECT_EQ(pacienti().value(QStringLiteral("Prijmeni")).toString(), QStringLiteral("ZEMAN"));
    EXPECT_EQ(pacienti().value(QStringLiteral("Jmeno")).toString(), QStringLiteral("Ota"));
    // Read again in order: the new patient is last by name, not appended.
    EXPECT_EQ(column(pacienti(), "Prijmeni"), (QStringList{"ADAMEC", "NOVÁK", "NOVOTNÁ", "ZEMAN"}));
    // The list is read again after the save, so the new row sits at its sorted place (index 3)
    // with the cursor on it.
    EXPECT_EQ(pacienti().recNo(), 3);

    ASSERT_TRUE(card->setPatientOrder(CardData::PatientOrder::BirthNumber));
    newPatient(QStringLiteral("ABRAHAM"), QStringLiteral("5"));
    ASSERT_TRUE(pacienti().post());
    // In birth-number order, "0005" sorts first, at index 0.
    EXPECT_EQ(pacienti().recNo(), 0);
    EXPECT_EQ(column(pacienti(), "RC").first(), QStringLiteral("0005"));
}

// The checks run in a fixed order: surname first, then birth number, then insurer. The first
// failure is shown on the message line and focuses its control, with no box and no saved row.
TEST_F(CardDataTest, SaveChecksRefuseInOrderOnTheMessageLine)
{
    struct Case
    {
        const char* surname;
        const char* rc;
        const char* insurer;
        QString message;
        const char* control;
    } cases[] = {
        {"", "8551010007", "999", PatientRecord::kNoSurname, "EdPrijmeni"},
        {"HORÁK", "8551010007", "999", PatientRecord::kBadRc, "EdRC"},
        {"HORÁK", "855101/0006", "111", PatientRecord::kBadRc, "EdRC"},
        {"HORÁK", "85O1010001", "111", PatientRecord::kBadRc, "EdRC"},
        {"HORÁK", "85510100061", "111", PatientRecord::kBadRc, "EdRC"},
        {"HORÁK", "8551010006", "999", PatientRecord::kBadInsurer, "EdKodZP"},
        {"HORÁK", "8551010006", "", PatientRecord::kBadInsurer, "EdKodZP"},
    };
    const int before = pacienti().recordCount();
    for (const Case& c : cases) {
        focused.clear();
        newPatient(QString::fromUtf8(c.surname), QString::fromLatin1(c.rc), QString::fromLatin1(c.insurer));
        EXPECT_FALSE(pacienti().post()) << c.rc;
        EXPECT_EQ(pacienti().state(), Dataset::State::Insert) << c.rc;
        EXPECT_EQ(card->message(), c.message) << c.rc;
        EXPECT_TRUE(card->hasError());
        EXPECT_EQ(focused, QStringList{QString::fromLatin1(c.control)}) << c.rc;
        pacienti().cancel();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db->db().scalar(QStringLiteral("select count(*) from Pacienti"))->toInt(), before);

    // Spaces typed through the mask are not part of the number.
    newPatient(QStringLiteral("HORÁK"), QStringLiteral("856101 0007"));
    ASSERT_TRUE(pacienti().post());
    EXPECT_EQ(pacienti().value(QStringLiteral("RC")).toString(), QStringLiteral("8561010007"));
}

// Leaving the RC field fills the birth date from it only on a new row: 8551010006 gives 1 Jan
// 1985. While editing, the stored date stays even after the RC changes, and VErrRC then shows "?"
// because the two no longer agree.
TEST_F(CardDataTest, LeavingTheBirthNumberFillsTheBirthDateOnlyForANewPatient)
{
    ASSERT_TRUE(pacienti().insert());
    pacienti().setValue(QStringLiteral("RC"), QStringLiteral("8551010006"));
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdRC")));
    EXPECT_EQ(pacienti().value(QStringLiteral("DatNar")).toDateTime().date(), QDate(1985, 1, 1));
    EXPECT_EQ(pacienti().value(QStringLiteral("VErrRC")).toString(), QStringLiteral(" "));
    pacienti().cancel();

    goTo(novak); // born 01.01.1985
    ASSERT_TRUE(pacienti().edit());
    pacienti().setValue(QStringLiteral("RC"), QStringLiteral("8551010006"));
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdRC")));
    EXPECT_EQ(pacienti().value(QStringLiteral("DatNar")).toDateTime().date(), QDate(1985, 1, 1));
    pacienti().setValue(QStringLiteral("RC"), QStringLiteral("5401010010"));
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdRC")));
    EXPECT_EQ(pacienti().value(QStringLiteral("DatNar")).toDateTime().date(), QDate(1985, 1, 1));
    EXPECT_EQ(pacienti().value(QStringLiteral("VErrRC")).toString(), QStringLiteral("?"));
}

TEST_F(CardDataTest, LeavingFieldsWarnsAndKeepsTheFocus)
{
    ASSERT_TRUE(pacienti().insert());
    // Leaving the field strips the spaces and pads the number: " 1 2" becomes "0012".
    pacienti().setValue(QStringLiteral("RC"), QStringLiteral(" 1 2"));
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdRC")));
    EXPECT_EQ(pacienti().value(QStringLiteral("RC")).toString().trimmed(), QStringLiteral("0012"));

    pacienti().setValue(QStringLiteral("RC"), QStringLiteral("8551010007"));
    // A bad RC keeps the focus on EdRC. Leaving another field afterwards clears the error.
    EXPECT_FALSE(card->leaveField(QStringLiteral("EdRC")));
    EXPECT_EQ(card->message(), PatientRecord::kBadRc);
    EXPECT_EQ(focused.last(), QStringLiteral("EdRC"));
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdPrijmeni")));
    EXPECT_FALSE(card->hasError());

    // 998 is refused and 205 accepted, so the insurer code is checked against known codes when the
    // field is left.
    pacienti().setValue(QStringLiteral("KodZP"), QStringLiteral("998"));
    EXPECT_FALSE(card->leaveField(QStringLiteral("EdKodZP")));
    EXPECT_EQ(card->message(), PatientRecord::kBadInsurer);
    pacienti().setValue(QStringLiteral("KodZP"), QStringLiteral("205"));
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdKodZP")));
}

// A patient with referrals cannot be deleted, and neither can a referral with procedures. Each
// refusal shows its own box and keeps the row.
TEST_F(CardDataTest, DeletingRefusesWhileThereIsSomethingUnder)
{
    goTo(novak);
    EXPECT_FALSE(pacienti().remove());
    EXPECT_EQ(boxes, QStringList{PatientRecord::kHasReferrals});
    EXPECT_EQ(pacienti().value(QStringLiteral("IDPacienta")).toInt(), novak);
    ASSERT_TRUE(card->zadanky().locateValue(QStringLiteral("IDZadanky"), sameDay));
    EXPECT_FALSE(card->zadanky().remove());
    EXPECT_EQ(boxes.last(), PatientRecord::kHasProcedures);
    EXPECT_EQ(db->db().scalar(QStringLiteral("select count(*) from Zadanky"))->toInt(), 3);

    // Without referrals the patient goes.
    goTo(adamec);
    // Adamec has no referrals, so his row is deleted from the database.
    EXPECT_TRUE(pacienti().remove());
    EXPECT_EQ(db->db().scalar(QStringLiteral("select count(*) from Pacienti where IDPacienta=:i"),
                              {{":i", adamec}})->toInt(), 0);
}

TEST_F(CardDataTest, PatientChangedOnAnotherWorkstationIsRefused)
{
    goTo(novotna);
    auto other = db->openAnother();
    // A second connection changes the row after the card has read it. Saving the card's edit is
    // then refused with a box, and the dataset stays in Edit.
    ASSERT_TRUE(other->exec(QStringLiteral("update Pacienti set Prijmeni='NOVOTNÁ-KRÁLOVÁ' where IDPacienta=:i"),
                            {{":i", novotna}}));
    ASSERT_TRUE(pacienti().edit());
    pacienti().setValue(QStringLiteral("Prijmeni"), QStringLiteral("NOVÁ"));
    EXPECT_FALSE(pacienti().post());
    EXPECT_EQ(boxes, QStringList{PatientRecord::kWriteRefused});
    EXPECT_EQ(pacienti().state(), Dataset::State::Edit);
    other->close();
}

TEST_F(CardDataTest, AwkwardInputIsStoredAsTypedOrRefusedCleanly)
{
    Field* surname = pacienti().field(QStringLiteral("Prijmeni"));
    Field* born = pacienti().field(QStringLiteral("DatNar"));
    newPatient(QString(), QStringLiteral("8561010007"));
    // Typed text is refused for a surname with an apostrophe or quotes, for an impossible date and
    // for commas as date separators. Each refused date leaves the field null.
    EXPECT_FALSE(surname->setText(QStringLiteral("O'BRIEN")));
    EXPECT_FALSE(surname->setText(QStringLiteral("\"X\"; drop table Pacienti")));
    EXPECT_FALSE(born->setText(QStringLiteral("31.02.2024")));
    EXPECT_FALSE(born->setText(QStringLiteral("1,1,2020")));
    EXPECT_TRUE(born->isNull());

    // Values that reach the record otherwise travel as parameters and come back unchanged.
    const QString quoted = QStringLiteral("D'ARTAGNAN \"X\"");
    const QString note = QString(10000, QLatin1Char('x')) + QStringLiteral("'; --");
    pacienti().setValue(QStringLiteral("Prijmeni"), quoted);
    pacienti().setValue(QStringLiteral("Poznamka"), note);
    ASSERT_TRUE(pacienti().post()) << boxes.join(QLatin1Char('|')).toStdString();
    auto stored = db->db().query(QStringLiteral("select Prijmeni, Poznamka from Pacienti where RC=:r"),
                                 {{":r", QStringLiteral("8561010007")}});
    ASSERT_TRUE(stored.ok());
    ASSERT_TRUE(stored->next());
    EXPECT_EQ(stored->value(0).toString(), quoted);
    EXPECT_EQ(stored->value(1).toString(), note);
    // Three patients from SetUp plus this one.
    EXPECT_EQ(db->db().scalar(QStringLiteral("select count(*) from Pacienti"))->toInt(), 4);
}

TEST_F(CardDataTest, ChecksOfOtherRulesPlugIntoSaveAndLeave)
{
    int leaves = 0;
    // The added leave check runs on every leave of EdVykPrac. It passes while browsing and refuses
    // while editing, which also focuses the control.
    card->addFieldLeave(QStringLiteral("EdVykPrac"), [&leaves](CardData& c) -> Status {
        ++leaves;
        return c.vykony().isEditing() ? Status::failure(QStringLiteral(" Chybný kód pracovníka.")) : Status();
    });
    // An added referral check uses CardData::refuse, which puts the text on the message line and
    // asks for focus without showing a box.
    card->addBeforePost(CardData::Section::Referral, [](Dataset& d) {
        return CardData::refuse(d, QStringLiteral(" Datum žádanky chybí."), QStringLiteral("EdDatumZad"));
    });
    // An added procedure check that fails shows its text in a box.
    card->addBeforePost(CardData::Section::Procedure,
                        [](Dataset&) { return Status::failure(QStringLiteral("Výkon nelze uložit.")); });
    goTo(novak);
    EXPECT_TRUE(card->leaveField(QStringLiteral("EdVykPrac")));
    ASSERT_TRUE(card->vykony().edit());
    EXPECT_FALSE(card->leaveField(QStringLiteral("EdVykPrac")));
    EXPECT_EQ(focused.last(), QStringLiteral("EdVykPrac"));
    EXPECT_EQ(leaves, 2);
    // On a procedure that the card's own rules let pass, the added check refuses after them.
    card->vykony().cancel();
    ASSERT_TRUE(card->vykony().locateValue(QStringLiteral("Poradi"), QStringLiteral("002")));
    ASSERT_TRUE(card->vykony().edit());
    card->vykony().setValue(QStringLiteral("Pocet"), 5);
    // Count 5 on procedure 002 passes the card's own rules, so only the added check refuses the
    // save.
    EXPECT_FALSE(card->vykony().post());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Výkon nelze uložit.")});
    card->vykony().cancel();

    ASSERT_TRUE(card->zadanky().edit());
    card->zadanky().setValue(QStringLiteral("KodPrac"), QStringLiteral("3"));
    EXPECT_FALSE(card->zadanky().post());
    EXPECT_EQ(card->message(), QStringLiteral(" Datum žádanky chybí."));
    EXPECT_EQ(focused.last(), QStringLiteral("EdDatumZad"));
    // The referral refusal added no box, so there is still only the one from the procedure.
    EXPECT_EQ(boxes.size(), 1);
}

} // namespace
