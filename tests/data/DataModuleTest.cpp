/*
 * Tests of the TDmVelmora data module against a fresh TestDatabase seeded in SetUp. They cover
 * calculated fields on patients, procedures, selections and invoices, and look-ups re-read after
 * their table is saved. They also cover entry rules that pad typed codes, save and delete checks
 * with their exact refusal texts, defaults of new records, and the warnings that reach the
 * module's message function. Each test drives datasets through insert, edit, setValue, post and
 * cancel, often in that order. A refused post must leave the dataset editing so the test can
 * cancel it before the next case.
 */
#include "data/PickResult.h"
#include "data/TDmVelmora.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// The data module on a fresh test database with a facility, a permitted specialty and one official
// procedure.
class DataModule : public ::testing::Test
{
protected:
    // Builds one database per test, so rows inserted by a test never reach the next one. The seed
    // rows feed later cases. Facility 11223344 is the ICZ that staff checks accept. Specialty 902
    // is the only permitted one. Procedure 21111 under 902 carries 30 minutes and 100 points.
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // t is an optional so the database is only constructed after the engine check above has
        // run.
        t.emplace();
        for (const char* sql : {"insert into Param (SmlZariz, Nazev, DodNaz) values ('11223344', 'Rehabilitace', 'Jih')",
                                "insert into Odbornost (KodOdb, Nazev) values ('902', 'Fyzioterapie')",
                                "insert into OdborP (KodOdb) values ('902')",
                                "insert into VykDist (Vykon, Odbornost, Minuty, Body) values ('21111', '902', 30, 100)"})
            ASSERT_TRUE(t->db().exec(QString::fromUtf8(sql)).ok()) << sql;
        // The connection must be open before openCodeLists, which reads the seeded code lists
        // through it.
        ASSERT_TRUE(dm.spojeni().open(t->params()).ok());
        // Every message the module emits is collected as text so tests can look for a warning
        // after a save or delete.
        dm.setMessageFn([this](MessageKind, const QString& text) { messages << text; });
        ASSERT_TRUE(dm.openCodeLists().ok());
    }

    // Inserts one record and posts it, returning the first failing Status. On any failure the
    // dataset is left in insert state, which callers rely on to check isEditing and then cancel.
    Status insertWith(Dataset& d, const QVariantMap& values)
    {
        if (Status s = d.insert(); !s)
            return s;
        // Texts arrive as typed, through the fields' entry rules.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (Status s = it.value().typeId() == QMetaType::QString ? d.field(it.key())->setText(it.value().toString())
                                                                     : d.setValue(it.key(), it.value());
                !s)
                return s;
        // Reached only when insert and every field assignment succeeded; a refusal from the save
        // checks comes back here.
        return d.post();
    }

    // Empty until SetUp emplaces it.
    std::optional<TestDatabase> t;
    TDmVelmora dm;
    // Filled by the message function set in SetUp; tests clear it before the step whose messages
    // they check.
    QStringList messages;
};

} // namespace

TEST_F(DataModule, CalculatedFieldsOfPatientsAndProcedures)
{
    // The two birth numbers differ only in their third and fourth digits (62 against 12), and the
    // test expects that difference alone to switch the sex fields. The second patient has no birth
    // date, so its age must come out null.
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, DatNar) values "
                                            "('8562011234', 'NOVÁKOVÁ', 'Eva', '111', '1985-12-01'), "
                                            "('8512011234', 'NOVÁK', 'Jan', '205', null)"))
                    .ok());
    // The order by IDPacienta puts the 1985 patient first, so the first expectations read her row
    // before next moves on.
    ASSERT_TRUE(dm.QPacienti.requery(QStringLiteral("select * from Pacienti order by IDPacienta")).ok());
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VPohlavi")).toString(), QStringLiteral("Z"));
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VZenaMuz")).toString(), QStringLiteral("Žena"));
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VRC")).toString(), QStringLiteral("856201/1234"));
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VCeleJmeno")).toString(), QStringLiteral("NOVÁKOVÁ Eva"));
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VZkrZP")).toString(), QStringLiteral("VZP ČR"));
    EXPECT_FALSE(dm.QPacienti.value(QStringLiteral("VVek")).isNull());
    ASSERT_TRUE(dm.QPacienti.next());
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VPohlavi")).toString(), QStringLiteral("M"));
    EXPECT_EQ(dm.QPacienti.value(QStringLiteral("VZenaMuz")).toString(), QStringLiteral("Muž"));
    EXPECT_TRUE(dm.QPacienti.value(QStringLiteral("VVek")).isNull());

    // Both rows belong to patient 1 with 30 minutes each. The first has count 2, PorD 3 and
    // PKDavky 5; the second has count 1, PorD 1 and PKDavky 0.
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, Vykon, Pocet, JMinuty, JBody, PorD, PKDavky) "
                                            "values (1, null, '21111', 2, 30, 100, 3, 5), (1, null, '21111', 1, 30, 100, 1, 0)"))
                    .ok());
    ASSERT_TRUE(dm.QVykony.requery(QStringLiteral("select * from Vykony order by IDVykonu")).ok());
    struct Case
    {
        int typD;
        bool inBatch;
        int minutes;
    };
    // The expected pairs follow the rows in IDVykonu order. Minutes are count times JMinuty: 2 ×
    // 30 = 60, then 1 × 30 = 30. Only the row with a nonzero PKDavky counts as in a batch.
    for (const Case& c : {Case{9, true, 60}, Case{1, false, 30}}) {
        EXPECT_EQ(dm.QVykony.value(QStringLiteral("VTypD")).toInt(), c.typD);
        EXPECT_EQ(dm.QVykony.value(QStringLiteral("VDavka")).toBool(), c.inBatch);
        EXPECT_EQ(dm.QVykony.value(QStringLiteral("VCMinuty")).toInt(), c.minutes);
        // The birth number arrives through the PKPacienta link, unformatted here, unlike VRC of
        // the patient dataset.
        EXPECT_EQ(dm.QVykony.value(QStringLiteral("VRC")).toString(), QStringLiteral("8562011234"));
        dm.QVykony.next();
    }
    // Printed from here, written only through the datasets that run the rules of procedures.
    EXPECT_FALSE(dm.QVykony.edit().ok());
    EXPECT_FALSE(dm.QZaVykon.canModify());
    EXPECT_FALSE(dm.QZadanky.canModify());
}

TEST_F(DataModule, LookUpsAreReadAgainWhenTheirTableIsSaved)
{
    // The point value of insurer 205 is set to 1 directly in SQL, so the first VKc is 2 × 100 × 1
    // = 200.00.
    ASSERT_TRUE(t->db().exec(QStringLiteral("update ZdrPoj set HodBodu=1 where KodZP='205'")).ok());
    ASSERT_TRUE(
        t->db().exec(QStringLiteral("insert into Pacienti (RC, Prijmeni, KodZP) values ('8512011234', 'NOVÁK', '205')")).ok());
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Vykony (PKPacienta, KodZP, Vykon, Pocet, JMinuty, JBody) "
                                            "values (1, '205', '21111', 2, 30, 100)"))
                    .ok());
    ASSERT_TRUE(dm.QVykony.open().ok());
    EXPECT_EQ(dm.QVykony.value(QStringLiteral("VKc")).toString(), QStringLiteral("200.00"));

    // The update above bypassed QZdrPoj, so it is read again before the row is located and edited.
    ASSERT_TRUE(dm.QZdrPoj.refresh().ok());
    ASSERT_TRUE(dm.QZdrPoj.locateValue(QStringLiteral("KodZP"), QStringLiteral("205")));
    ASSERT_TRUE(dm.QZdrPoj.edit().ok());
    ASSERT_TRUE(dm.QZdrPoj.setValue(QStringLiteral("HodBodu"), QStringLiteral("1.25")).ok());
    // Posting QZdrPoj must make QVykony recompute without reopening it: 2 × 100 × 1.25 = 250.00.
    ASSERT_TRUE(dm.QZdrPoj.post().ok());
    EXPECT_EQ(dm.QVykony.value(QStringLiteral("VKc")).toString(), QStringLiteral("250.00"));
}

TEST_F(DataModule, QuarterLabelAndBatchKindOfAnInvoice)
{
    ASSERT_TRUE(dm.QVyber.open().ok());
    struct Case
    {
        QDate from, to;
        QString label;
    };
    // Only ranges running from the first to the last day of a quarter get a label. Ending on 29
    // June or starting on 2 January leaves it empty.
    const Case cases[] = {{QDate(2024, 4, 1), QDate(2024, 6, 30), QStringLiteral("II.Q/2024")},
                          {QDate(2024, 4, 1), QDate(2024, 6, 29), QString()},
                          {QDate(2024, 10, 1), QDate(2024, 12, 31), QStringLiteral("IV.Q/2024")},
                          {QDate(2024, 1, 2), QDate(2024, 3, 31), QString()}};
    // Clearing Vyber leaves exactly one row, the one inserted next, so every case edits that same
    // record.
    ASSERT_TRUE(t->db().exec(QStringLiteral("delete from Vyber")).ok());
    ASSERT_TRUE(insertWith(dm.QVyber, {{QStringLiteral("ICZ"), QString()}}).ok());
    for (const Case& c : cases) {
        ASSERT_TRUE(dm.QVyber.edit().ok());
        dm.QVyber.setValue(QStringLiteral("DatOd"), c.from);
        dm.QVyber.setValue(QStringLiteral("DatDo"), c.to);
        const Status posted = dm.QVyber.post();
        ASSERT_TRUE(posted.ok()) << posted.message().toStdString();
        // The label is checked on the row read back after the post, not on the values still in the
        // edit buffer.
        ASSERT_TRUE(dm.QVyber.refresh().ok());
        EXPECT_EQ(dm.QVyber.value(QStringLiteral("VQart")).toString(), c.label) << c.to.toString().toStdString();
    }
    // The expected kind "1" is taken only from the Davka value given here.
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Faktury (CisFa, Davka) values ('000001', '240101')")).ok());
    ASSERT_TRUE(dm.QFaktury.open().ok());
    EXPECT_EQ(dm.QFaktury.value(QStringLiteral("VDruhD")).toString(), QStringLiteral("1"));
}

TEST_F(DataModule, TypedCodesGetTheirZeros)
{
    ASSERT_TRUE(dm.QPracov.insert().ok());
    // Text goes through the field's entry rule, which trims and left-pads with zeros: "7 " becomes
    // "07" and "2121" becomes "02121".
    ASSERT_TRUE(dm.QPracov.field(QStringLiteral("Kod"))->setText(QStringLiteral("7 ")).ok());
    EXPECT_EQ(dm.QPracov.value(QStringLiteral("Kod")).toString(), QStringLiteral("07"));
    dm.QPracov.cancel();
    ASSERT_TRUE(dm.QVykU.insert().ok());
    ASSERT_TRUE(dm.QVykU.field(QStringLiteral("Vykon"))->setText(QStringLiteral("2121")).ok());
    EXPECT_EQ(dm.QVykU.value(QStringLiteral("Vykon")).toString(), QStringLiteral("02121"));
    dm.QVykU.cancel();
    // Param is checked in the database after posting, so these expectations cover what the save
    // stores. Faktura 42 is stored as "000042", TypKarty "7" as "0", and PocetPrac 0 as 1.
    ASSERT_TRUE(dm.QParam.edit().ok());
    ASSERT_TRUE(dm.QParam.setValue(QStringLiteral("Faktura"), 42).ok());
    dm.QParam.setValue(QStringLiteral("TypKarty"), QStringLiteral("7"));
    dm.QParam.setValue(QStringLiteral("PocetPrac"), 0);
    ASSERT_TRUE(dm.QParam.post().ok());
    EXPECT_EQ(t->db().scalar(QStringLiteral("select Faktura from Param"))->toString(), QStringLiteral("000042"));
    EXPECT_EQ(t->db().scalar(QStringLiteral("select TypKarty from Param"))->toString(), QStringLiteral("0"));
    EXPECT_EQ(t->db().scalar(QStringLiteral("select PocetPrac from Param"))->toDouble(), 1.0);
}

TEST_F(DataModule, SaveChecksRefuseAndPass)
{
    struct Case
    {
        Dataset* dataset;
        QVariantMap values;
        QString refusal; // empty: saved
    };
    // Cases run in order against shared state. A refused record is cancelled, so the Pracov code
    // 01 can still be saved by the fourth case. The leading spaces and line breaks in the refusals
    // are part of the expected text.
    const Case cases[] = {
        {&dm.QPracov, {{"Kod", "00"}, {"UzP", "A"}, {"ICZ", "11223344"}}, QStringLiteral("Číslo pracovníka nesmí být 00.")},
        {&dm.QPracov, {{"Kod", "01"}, {"UzP", "X"}, {"ICZ", "11223344"}},
         QStringLiteral(" Chybně vyplněný úživatelský přístup. Nelze uložit.")},
        {&dm.QPracov, {{"Kod", "01"}, {"UzP", "U"}, {"ICZ", "99999999"}}, QStringLiteral("IČZ pracoviště není v parametrech.")},
        {&dm.QPracov, {{"Kod", "01"}, {"UzP", "U"}, {"ICZ", "11223344"}}, QString()},
        {&dm.QVykU, {{"Vykon", "21111"}, {"Odbornost", "903"}}, QStringLiteral(" Nepřípustná odbornost. Nelze uložit.")},
        {&dm.QVykU, {{"Vykon", "21112"}, {"Odbornost", "902"}},
         QStringLiteral(" Kombinace Výkon,Odbornost není možná.\n                      Nelze uložit.")},
        {&dm.QVykU, {{"Vykon", "21111"}, {"Odbornost", "902"}, {"Obd1", "X"}}, QStringLiteral(" Chybný kód období. Nelze uložit")},
        {&dm.QVykU, {{"Vykon", "21111"}, {"Odbornost", "902"}, {"KfJ", 0}}, QStringLiteral(" Hodnoty koeficientu musí být nenulové")},
        {&dm.QVykU, {{"Vykon", "21111"}, {"Odbornost", "902"}, {"Obd1", "r"}}, QString()},
        {&dm.QZdrPoj, {{"KodZP", "300"}, {"Zkratka", ""}}, QStringLiteral(" Zkratka ZP musí být vyplněna.")},
        {&dm.QZdrPoj, {{"KodZP", "301"}, {"Zkratka", "ABC"}, {"FaVP", "Q"}}, QString()},
        {&dm.QVykZ, {{"KodZP", "999"}, {"Vykon", "21111"}}, QStringLiteral(" Kód ZP není v číselníku.\n             Nelze uložit.")},
        {&dm.QVykZ, {{"KodZP", "111"}, {"Vykon", "99999"}}, QStringLiteral(" Výkon není v číselníku.\n         Nelze uložit.")},
        {&dm.QLekari, {{"ICZ", "12345678"}, {"Odbornost", "777"}},
         QStringLiteral(" Neexistující odbornost lékaře.\n               Nelze uložit.")},
    };
    for (const Case& c : cases) {
        messages.clear();
        const Status saved = insertWith(*c.dataset, c.values);
        // Every case must either be saved or refused, matching whether its expected refusal is
        // empty.
        EXPECT_EQ(saved.ok(), c.refusal.isEmpty()) << c.dataset->objectName().toStdString() << " " << saved.message().toStdString();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(saved.message(), c.refusal);
            EXPECT_TRUE(c.dataset->isEditing()) << "a refused record stays in editing";
            c.dataset->cancel();
        }
    }
    // Passed values are stored rewritten: period "r" as "R" and FaVP "Q" as "V".
    EXPECT_EQ(t->db().scalar(QStringLiteral("select Obd1 from VykUziv"))->toString(), QStringLiteral("R"));
    EXPECT_EQ(t->db().scalar(QStringLiteral("select FaVP from ZdrPoj where KodZP='301'"))->toString(), QStringLiteral("V"));
    // The insurer 111 needs its district code; the failure names the field that gets the focus.
    ASSERT_TRUE(dm.QZdrPoj.locateValue(QStringLiteral("KodZP"), QStringLiteral("111")));
    ASSERT_TRUE(dm.QZdrPoj.edit().ok());
    const Status refused = dm.QZdrPoj.post();
    EXPECT_EQ(refused.message(), QStringLiteral(" Pro VZP musí být vyplněn kód Okres!"));
    // The refusal also names the editor that should receive focus, through the dataset's focus
    // property.
    EXPECT_EQ(dm.QZdrPoj.property("focus").toString(), QStringLiteral("EdOkres"));
    dm.QZdrPoj.cancel();
}

TEST_F(DataModule, NewDoctorStartsFromThePickedIcz)
{
    // PickResult is shared across the program, so it is cleared at the end; otherwise later
    // inserts would start from this ICZ.
    PickResult::shared().set({QStringLiteral("12345678")});
    ASSERT_TRUE(dm.QLekari.insert().ok());
    EXPECT_EQ(dm.QLekari.value(QStringLiteral("ICZ")).toString(), QStringLiteral("12345678"));
    // Besides the picked ICZ, a new doctor starts with the title MUDr. and Platnost unset.
    EXPECT_EQ(dm.QLekari.value(QStringLiteral("Titul")).toString(), QStringLiteral("MUDr."));
    EXPECT_FALSE(dm.QLekari.value(QStringLiteral("Platnost")).toBool());
    dm.QLekari.cancel();
    PickResult::shared().clear();
}

TEST_F(DataModule, NewStaffMemberStartsInTheButtonFaceWithEmptyTexts)
{
    ASSERT_TRUE(dm.QPracov.insert().ok());
    // The colour is checked as its numeric value; the text fields are trimmed because they may
    // start as blanks rather than empty.
    EXPECT_EQ(dm.QPracov.value(QStringLiteral("Barva")).toInt(), 0xF0F0F0);
    for (const char* field : {"Titul", "Prijmeni", "Jmeno", "Odbornost", "ICZ", "SmlPrac", "Heslo"})
        EXPECT_TRUE(dm.QPracov.value(QString::fromLatin1(field)).toString().trimmed().isEmpty()) << field;
    dm.QPracov.cancel();
}

TEST_F(DataModule, LastStaffMemberStaysAndBecomesAdministrator)
{
    // After this insert the seeded database holds one staff member, so the remove below must be
    // refused.
    ASSERT_TRUE(insertWith(dm.QPracov, {{"Kod", "05"}, {"UzP", "U"}, {"ICZ", "11223344"}}).ok());
    messages.clear();
    EXPECT_FALSE(dm.QPracov.remove().ok());
    EXPECT_TRUE(messages.contains(QStringLiteral("Musí zůstat alespoň jeden uživatel")));
    // The refused delete still leaves its mark: the one remaining member, saved as U, is now
    // stored as A.
    EXPECT_EQ(t->db().scalar(QStringLiteral("select UzP from Pracov"))->toString(), QStringLiteral("A"));
    // A staff member without a facility gets the warning after saving.
    messages.clear();
    // A second Param row with an empty facility number is what lets a member with an empty ICZ be
    // saved, with only a warning.
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Param (SmlZariz) values ('')")).ok());
    ASSERT_TRUE(insertWith(dm.QPracov, {{"Kod", "06"}, {"UzP", "U"}, {"ICZ", ""}}).ok());
    EXPECT_TRUE(messages.contains(QStringLiteral(" Pokud není u pracovníka vyplněno IČZ\n nebudou jím provedené výkony v žádné dávce.")));
}

TEST_F(DataModule, ServerRefusalsInTheProgramsWords)
{
    ASSERT_TRUE(insertWith(dm.QDiagnozy, {{"KodDiag", "M545"}, {"Nazev", "Bolest"}}).ok());
    // The second M545 is refused by the database, and the test expects the module's own Czech text
    // in place of the server error. The record stays in editing.
    const Status duplicate = insertWith(dm.QDiagnozy, {{"KodDiag", "M545"}, {"Nazev", "Znovu"}});
    EXPECT_EQ(duplicate.message(), QStringLiteral("Duplcitní neb prázdný Kód diagnózy!"));
    EXPECT_TRUE(dm.QDiagnozy.isEditing());
    dm.QDiagnozy.cancel();
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Pacienti (RC) values ('1')")).ok());
    // This procedure row references insurer 205, so deleting that insurer must be refused and the
    // row count must stay 1.
    ASSERT_TRUE(t->db().exec(QStringLiteral("insert into Vykony (PKPacienta, KodZP) values (1, '205')")).ok());
    ASSERT_TRUE(dm.QZdrPoj.locateValue(QStringLiteral("KodZP"), QStringLiteral("205")));
    EXPECT_EQ(dm.QZdrPoj.remove().message(), QStringLiteral("Kód ZP je použit.\n   Nelze smazat!"));
    EXPECT_EQ(t->db().scalar(QStringLiteral("select count(*) from ZdrPoj where KodZP='205'"))->toInt(), 1);
}
