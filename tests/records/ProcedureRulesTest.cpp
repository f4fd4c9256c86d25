/*
 * Exercises ProcedureRules against the database built by the Practice fixture. The areas covered
 * are starting a procedure on a referral, numbering, frequency limits per period, the age and
 * same-day rules of particular codes, the ordered save refusals, field-leave warnings, referral
 * time limits, and the number of statements a save sends. Entries come from newEntry or editEntry,
 * stored rows from addProcedure, and every verdict is a Check whose message and focus name the
 * refused field. A refused save writes nothing, so cases inside one test stay independent of each
 * other.
 */
#include "RecordsFixture.h"

#include "records/ProcedureRules.h"

using namespace velmora;
using namespace velmora::records;
using velmora::records::test::Practice;

namespace {

// Adds a save helper and the first-period message on top of the Practice fixture's database,
// patients and referrals.
class ProcedureRulesTest : public Practice
{
protected:
    // The save verdict of `e` for the adult patient on his referral (or `r`).
    Check saveVerdict(ProcedureEntry e, const std::optional<Referral>& r = std::nullopt, int patientId = 0)
    {
        // A nonzero patientId selects that patient instead of adult. Tests for another patient
        // must therefore pass both that patient's referral and the id.
        auto saved = ProcedureRules::save(db(), e, patient(patientId ? patientId : adult),
                                          r ? *r : adultReferral, kToday);
        EXPECT_TRUE(saved.ok()) << saved.message().toStdString();
        // A database failure becomes a failing Check with its own text, so a caller's comparison
        // of message or passed() fails too instead of reading an empty verdict.
        return saved.ok() ? saved->refusal : Check::fail(QStringLiteral("database error"), {});
    }

    // The leading blank belongs to the text the rules produce, so comparisons against it must keep
    // it.
    const QString kFirstPeriod = QStringLiteral(" Příliš mnoho aplikací výkonu v 1. období");
};

TEST_F(ProcedureRulesTest, StartRefusesWithoutOpenReferralAndPrefillsFromThePrevious)
{
    // Each referral is closed a different way: an end date, a closing date or the closed flag. Any
    // one of them must make start refuse.
    Referral ended = addReferral(adult), closed = addReferral(adult), flagged = addReferral(adult);
    ended.konecReh = QDate(2026, 3, 1);
    closed.uzavDne = QDate(2026, 3, 1);
    flagged.uzavrena = true;
    const QString kEnded =
        QStringLiteral("Žádanka je již ukončena nebo uzavřena.\nPokud chcete přidat další výkon,\n"
                       "nesmí být tyto údaje na žádance vyplněny.");
    struct Case
    {
        const char* name;
        std::optional<Referral> referral;
        QString message;
    } cases[] = {
        {"no referral", std::nullopt,
         QStringLiteral("Pacient nemá žádnou žádanku.\nVýkon lze zapsat jen na žádanku.")},
        {"ended", ended, kEnded},
        {"closed", closed, kEnded},
        {"closed flag", flagged, kEnded},
    };
    for (const Case& c : cases) {
        // Staff code "01" and no previous procedure, so only the referral decides the outcome.
        auto s = ProcedureRules::start(db(), c.referral, std::nullopt, QStringLiteral("01"), kToday);
        ASSERT_TRUE(s.ok()) << c.name;
        EXPECT_EQ(s->refusal.message, c.message) << c.name;
        // These refusals are meant to be shown as a dialog rather than as a field message.
        EXPECT_TRUE(s->refusal.dialog) << c.name;
    }

    Procedure previous;
    previous.vykon = QStringLiteral("21113");
    previous.pocet = 2;
    previous.koment = QStringLiteral("cvičit doma");
    // With an open referral and a previous procedure, the code, count and comment are copied from
    // it. The number, date, payer code, staff code and batch come from the referral, today and the
    // arguments.
    auto s = ProcedureRules::start(db(), adultReferral, previous, QStringLiteral("02"), kToday);
    ASSERT_TRUE(s.ok() && s->refusal.passed());
    EXPECT_EQ(s->row.poradi, QStringLiteral("001"));
    EXPECT_EQ(s->row.vykon, QStringLiteral("21113"));
    EXPECT_EQ(s->row.pocet, 2);
    // The previous comment goes to vKoment, not into the row.
    EXPECT_EQ(s->vKoment, QStringLiteral("cvičit doma"));
    EXPECT_EQ(s->row.datum, kToday);
    EXPECT_EQ(s->row.kodZP, QStringLiteral("111"));
    EXPECT_EQ(s->row.rhPrac, QStringLiteral("02"));
    EXPECT_EQ(s->row.referralId, adultReferral.id);
    EXPECT_EQ(s->row.davka, QStringLiteral("000000"));
}

TEST_F(ProcedureRulesTest, NumberingFollowsTheHighestAndStopsAt999)
{
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 2));
    const int second = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 3));
    // The two stored rows carry 001 and 002, so the next number is 3. valueOr(0) turns a query
    // failure into a failing comparison.
    EXPECT_EQ(ProcedureRules::nextPoradi(db(), adultReferral.id).valueOr(0), 3);
    // Deleting the highest number makes it the next one again.
    ASSERT_TRUE(
        db().exec(QStringLiteral("delete from Vykony where IDVykonu=:id"), {{QStringLiteral(":id"), second}})
            .ok());
    // After 002 is deleted the highest number is 001 again, so start offers 002, zero-padded to
    // three digits.
    auto s = ProcedureRules::start(db(), adultReferral, std::nullopt, QStringLiteral("01"), kToday);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->row.poradi, QStringLiteral("002"));

    // Another workstation took the number meanwhile: the save takes the next free one.
    ProcedureEntry late = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 4));
    // The entry is prepared before the competing row exists, so it still carries 002.
    ASSERT_EQ(late.row.poradi, QStringLiteral("002"));
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 4));
    EXPECT_TRUE(saveVerdict(late).passed());
    // Exactly one row with 003 proves the save renumbered the late entry instead of duplicating
    // 002.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Vykony where PKZadanky=:z and Poradi='003'"),
                    {{QStringLiteral(":z"), adultReferral.id}}),
              1);

    // Once every row on the referral carries 999, no three-digit number remains and start must
    // refuse.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Poradi='999' where PKZadanky=:z"),
                          {{QStringLiteral(":z"), adultReferral.id}})
                    .ok());
    s = ProcedureRules::start(db(), adultReferral, std::nullopt, QStringLiteral("01"), kToday);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->refusal.message,
              QStringLiteral("Na žádance je již 999 výkonů.\nDalší výkon zapište na novou žádanku."));
}

TEST_F(ProcedureRulesTest, OncePerDayAlsoAcrossReferrals)
{
    const Referral other = addReferral(adult);
    addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 10));
    // 21111 is limited to once a day, and the limit counts the patient's rows on every referral. A
    // second one on the same day on another referral is refused with focus on the count field.
    const Check same = saveVerdict(newEntry(other, QStringLiteral("21111"), QDate(2026, 3, 10)), other);
    EXPECT_EQ(same.message, kFirstPeriod);
    EXPECT_EQ(same.focus, QStringLiteral("EdVykPocet"));
    EXPECT_TRUE(saveVerdict(newEntry(other, QStringLiteral("21111"), QDate(2026, 3, 11)), other).passed());
    // Another patient's procedure does not count.
    const int second = addPatient(QStringLiteral("7501011234"), QDate(1975, 1, 1));
    const Referral r2 = addReferral(second);
    // The same code and day for a different patient passes, so the count is per patient.
    EXPECT_TRUE(saveVerdict(newEntry(r2, QStringLiteral("21111"), QDate(2026, 3, 10)), r2, second).passed());
}

TEST_F(ProcedureRulesTest, TwicePerWeekCountsBothWindowsTouchingTheDate)
{
    addProcedure(adultReferral, QStringLiteral("21113"), QDate(2026, 3, 1));
    addProcedure(adultReferral, QStringLiteral("21113"), QDate(2026, 3, 5));
    struct Case
    {
        int day;
        bool passes;
    } cases[] = {{9, true}, {7, false}, {5, false}, {6, false}, {2, true}, {12, true}};
    for (const Case& c : cases) {
        ProcedureEntry e = newEntry(adultReferral, QStringLiteral("21113"), QDate(2026, 3, c.day));
        // kontrObdVyk returns 0 when every period passes and 1 when the first period is exceeded.
        auto chyba = ProcedureRules::kontrObdVyk(db(), e);
        ASSERT_TRUE(chyba.ok());
        EXPECT_EQ(*chyba, c.passes ? 0 : 1) << "day " << c.day;
    }
    // A count of 2 on its own fills the week.
    addProcedure(adultReferral, QStringLiteral("21113"), QDate(2026, 3, 20), 2);
    EXPECT_EQ(ProcedureRules::kontrObdVyk(
                  db(), newEntry(adultReferral, QStringLiteral("21113"), QDate(2026, 3, 24)))
                  .valueOr(-1),
              1);
}

TEST_F(ProcedureRulesTest, SecondPeriodCountsOnItsOwnAndWithTheFirst)
{
    // 21115: once a day and twice a week.
    addProcedure(adultReferral, QStringLiteral("21115"), QDate(2026, 3, 2));
    addProcedure(adultReferral, QStringLiteral("21115"), QDate(2026, 3, 4));
    struct Case
    {
        int day;
        int chyba;
    } cases[] = {{9, 0}, {6, 2}, {8, 2}, {11, 0}, {4, 3}, {2, 3}};
    for (const Case& c : cases) {
        ProcedureEntry e = newEntry(adultReferral, QStringLiteral("21115"), QDate(2026, 3, c.day));
        EXPECT_EQ(ProcedureRules::kontrObdVyk(db(), e).valueOr(-1), c.chyba) << "day " << c.day;
        // A refused save stores nothing, so the cases stay independent.
        if (c.chyba != 0) {
            // The save refusal uses the same message as frequencyMessage for that result.
            EXPECT_EQ(saveVerdict(e).message, ProcedureRules::frequencyMessage(c.chyba)) << "day " << c.day;
        }
    }
    EXPECT_EQ(ProcedureRules::frequencyMessage(2), QStringLiteral(" Příliš mnoho aplikací výkonu v 2. období"));
    // Result 3 drops the period number from the message.
    EXPECT_EQ(ProcedureRules::frequencyMessage(3), QStringLiteral(" Příliš mnoho aplikací výkonu v období"));
}

TEST_F(ProcedureRulesTest, EditingCountsTheStoredRowOnce)
{
    const int daily = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 10));
    // Saved again unchanged: its own stored count is replaced, not added.
    EXPECT_TRUE(saveVerdict(editEntry(daily)).passed());
    ProcedureEntry more = editEntry(daily);
    // Count 2 on the same day exceeds the daily limit, although only this one row is stored for
    // that day.
    more.row.pocet = 2;
    EXPECT_EQ(saveVerdict(more).message, kFirstPeriod);

    // A changed code counts its full count against the new code.
    const int weekly = addProcedure(adultReferral, QStringLiteral("21113"), QDate(2026, 3, 10));
    ProcedureEntry changed = editEntry(weekly);
    // The 21113 row becomes a second 21111 on the 10th, beside the stored daily one.
    changed.row.vykon = QStringLiteral("21111");
    EXPECT_EQ(saveVerdict(changed).message, kFirstPeriod);

    // A moved date counts against the new day, not the one it left.
    const int nextDay = addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 11));
    ProcedureEntry moved = editEntry(nextDay);
    // Moved onto the 10th, where 21111 is already stored.
    moved.row.datum = QDate(2026, 3, 10);
    EXPECT_EQ(saveVerdict(moved).message, kFirstPeriod);
}

TEST_F(ProcedureRulesTest, AgeRulesOfThe0955Codes)
{
    struct Case
    {
        QDate born;
        const char* code;
        QString message; // empty: accepted
    } cases[] = {
        {QDate(2018, 1, 10), "09556", {}},
        {QDate(2018, 1, 10), "09555", QStringLiteral(" Pro věk8roků je vyhrazen jen výkon 09556")},
        {QDate(2018, 1, 10), "09557", QStringLiteral(" Pro věk8roků je vyhrazen jen výkon 09556")},
        {QDate(2025, 1, 10), "09556", QStringLiteral(" Pro věk1roku je vyhrazen jen výkon 09555")},
        {QDate(2022, 1, 10), "09555", {}},
        {QDate(2012, 1, 10), "09557", {}},
        {QDate(2006, 1, 10), "09555", QStringLiteral(" Pro věk20roků nelze tento výkon použít")},
        {QDate(2006, 1, 10), "09556", QStringLiteral(" Pro věk20roků nelze tento výkon použít")},
        {QDate(2006, 1, 10), "09557", QStringLiteral(" Pro věk20roků nelze tento výkon použít")},
        // Each band ends on the day before the birthday that opens the next (procedures on 2.3.2026).
        {QDate(2024, 3, 2), "09556", QStringLiteral(" Pro věk2roků je vyhrazen jen výkon 09555")},
        {QDate(2020, 3, 3), "09555", {}},
        {QDate(2020, 3, 2), "09555", QStringLiteral(" Pro věk6roků je vyhrazen jen výkon 09556")},
        {QDate(2020, 3, 2), "09556", {}},
        {QDate(2014, 3, 3), "09556", {}},
        {QDate(2014, 3, 2), "09556", QStringLiteral(" Pro věk12roků je vyhrazen jen výkon 09557")},
        {QDate(2014, 3, 2), "09557", {}},
        {QDate(2008, 3, 3), "09557", {}},
        {QDate(2008, 3, 2), "09557", QStringLiteral(" Pro věk18roků nelze tento výkon použít")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own patient, with "99" followed by an eight-digit running number, so
        // no case sees another case's procedures.
        const int id = addPatient(QStringLiteral("99%1").arg(++n, 8, 10, QLatin1Char('0')), c.born);
        const Referral r = addReferral(id);
        const Check v = saveVerdict(newEntry(r, QString::fromLatin1(c.code), QDate(2026, 3, 2)), r, id);
        EXPECT_EQ(v.message, c.message) << c.code << " born " << c.born.toString().toStdString();
        if (!c.message.isEmpty()) {
            // Every age refusal points at the code field.
            EXPECT_EQ(v.focus, QStringLiteral("EdVykVykon"));
        }
    }
}

TEST_F(ProcedureRulesTest, SameDayRulesCountEveryPatient)
{
    const int child = addPatient(QStringLiteral("1801101234"), QDate(2018, 1, 10));
    const Referral childReferral = addReferral(child);
    addProcedure(adultReferral, QStringLiteral("21211"), QDate(2026, 3, 10));
    addProcedure(childReferral, QStringLiteral("09556"), QDate(2026, 3, 12));

    // The 21211 on the 10th belongs to the adult, yet it still blocks the child's 09556 that day.
    // The same-day rule counts every patient's rows.
    EXPECT_EQ(saveVerdict(newEntry(childReferral, QStringLiteral("09556"), QDate(2026, 3, 10)), childReferral,
                          child)
                  .message,
              QStringLiteral(
                  " Pro tento den byl již použit některý z výkonů 21211, 21213, 21215, 21217 a nelze tak "
                  "použít 0955?"));
    // In the other direction, the child's 09556 on the 12th blocks the adult's 21215.
    EXPECT_EQ(saveVerdict(newEntry(adultReferral, QStringLiteral("21215"), QDate(2026, 3, 12))).message,
              QStringLiteral(
                  " Pro tento den byl již použit některý z výkonů 0955_ a nelze tak již použít výkon 21215"));
    // The 11th has neither group stored, so 21213 passes.
    EXPECT_TRUE(saveVerdict(newEntry(adultReferral, QStringLiteral("21213"), QDate(2026, 3, 11))).passed());
}

TEST_F(ProcedureRulesTest, LtvExerciseBeside21215)
{
    addProcedure(adultReferral, QStringLiteral("21215"), QDate(2026, 3, 10));
    addProcedure(adultReferral, QStringLiteral("21221"), QDate(2026, 3, 11));
    addProcedure(adultReferral, QStringLiteral("21219"), QDate(2026, 3, 10));
    const QString kLtv = QStringLiteral(" Další výkony LTV nelze v jeden den kombinovat s výkonem 21215");
    struct Case
    {
        const char* code;
        int day;
        int count;
        int chyba;
    } cases[] = {
        {"21221", 10, 1, 4},                      // another LTV beside 21215
        {"21215", 10, 1, 4},                      // 21215 twice a day
        {"21215", 11, 1, 4},                      // 21215 beside another LTV
        {"21215", 12, 2, 4},                      // 21215 with a count of 2
        {"21215", 12, 1, 0}, {"21111", 10, 1, 0}, // not in the group
        {"21219", 10, 1, 1},                      // its own daily limit is breached: that is the message
        {"21219", 11, 1, 0},                      // once that day, and no 21215
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcedureRules::kontrObdVyk(db(), newEntry(adultReferral, QString::fromLatin1(c.code),
                                                             QDate(2026, 3, c.day), c.count))
                      .valueOr(-1),
                  c.chyba)
            << c.code << " on " << c.day;
    // A save refused with result 4 shows the LTV combination text.
    EXPECT_EQ(saveVerdict(newEntry(adultReferral, QStringLiteral("21221"), QDate(2026, 3, 10))).message,
              kLtv);
    EXPECT_EQ(ProcedureRules::frequencyMessage(3), QStringLiteral(" Příliš mnoho aplikací výkonu v období"));
}

TEST_F(ProcedureRulesTest, SaveRefusalsInOrder)
{
    // The payer codes are passed explicitly. A code from 900 accepts only private procedures. 205
    // is the payer for which 21001 is forbidden in the fixture's data.
    const Referral privatePayer = addReferral(adult, QStringLiteral("900"));
    const Referral forbidding = addReferral(adult, QStringLiteral("205"));
    // The date is passed as given, including an empty QDate, and the staff code can be replaced.
    auto with = [&](const Referral& r, const char* code, QDate date, int count = 1,
                    const char* staff = "01") {
        ProcedureEntry e = newEntry(r, QString::fromLatin1(code), date, count);
        e.row.rhPrac = QString::fromLatin1(staff);
        return e;
    };
    struct Case
    {
        const char* name;
        ProcedureEntry entry;
        Referral referral;
        QString message;
        QString focus;
    } cases[] = {
        {"private on 111", with(adultReferral, "99999", QDate(2026, 3, 2)), adultReferral,
         QStringLiteral(" Soukromé výkony jen pro kód ZP od 900 (Poukaz na vyšetření)."),
         QStringLiteral("EdVykVykon")},
        {"public on 900", with(privatePayer, "21001", QDate(2026, 3, 2)), privatePayer,
         QStringLiteral(" Pro kód ZP od 900 pouze soukromé výkony (Poukaz na vyšetření)."),
         QStringLiteral("EdVykVykon")},
        {"private on 900", with(privatePayer, "99999", QDate(2026, 3, 2)), privatePayer, {}, {}},
        {"no date", with(adultReferral, "21001", QDate()), adultReferral,
         QStringLiteral(" Není vyplněno datum provedení výkonu."), QStringLiteral("EdVykDatum")},
        {"before birth", with(adultReferral, "21001", QDate(1979, 12, 31)), adultReferral,
         QStringLiteral(" Vždyť se ještě ani nenarodil."), QStringLiteral("EdVykDatum")},
        {"before referral", with(adultReferral, "21001", QDate(2026, 1, 1)), adultReferral,
         QStringLiteral(" Datum provedení výkonu je nižší než datum vystavení žádanky."),
         QStringLiteral("EdVykDatum")},
        {"32 days ahead", with(adultReferral, "21001", kToday.addDays(32)), adultReferral,
         QStringLiteral(" Datum provedení výkonu je více než měsíc dopředu."), QStringLiteral("EdVykDatum")},
        {"31 days ahead", with(adultReferral, "21001", kToday.addDays(31)), adultReferral, {}, {}},
        {"unknown staff", with(adultReferral, "21001", QDate(2026, 3, 2), 1, "07"), adultReferral,
         QStringLiteral(" Chybný kód pracovníka."), QStringLiteral("EdVykPrac")},
        {"not in use", with(adultReferral, "12345", QDate(2026, 3, 2)), adultReferral,
         QStringLiteral(" Výkon není zařazen do užívání."), QStringLiteral("EdVykVykon")},
        {"forbidden", with(forbidding, "21001", QDate(2026, 3, 2)), forbidding,
         QStringLiteral(" Zakázaný výkon pro ZP"), QStringLiteral("EdVykVykon")},
        {"count 0", with(adultReferral, "21001", QDate(2026, 3, 2), 0), adultReferral,
         QStringLiteral(" Počet výkonů musí být větší než nula."), QStringLiteral("EdVykPocet")},
    };
    for (const Case& c : cases) {
        // The focus names the widget the user is sent back to.
        const Check v = saveVerdict(c.entry, c.referral);
        EXPECT_EQ(v.message, c.message) << c.name;
        EXPECT_EQ(v.focus, c.focus) << c.name;
    }
}

TEST_F(ProcedureRulesTest, SaveCopiesMinutesAndPointsAndMovesTheReferralStart)
{
    ProcedureEntry e = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 4), 2);
    auto saved = ProcedureRules::save(db(), e, patient(adult), adultReferral, kToday);
    ASSERT_TRUE(saved.ok() && saved->refusal.passed()) << saved.message().toStdString();
    // The patient's age on 4.3.2026 is returned with the saved id.
    EXPECT_EQ(saved->ageAtProcedure, 46);
    auto stored = loadProcedure(db(), saved->id);
    ASSERT_TRUE(stored.ok());
    // Minutes and points are copied from the code list into the stored row at save time.
    EXPECT_EQ(stored->jMinuty, 10);
    EXPECT_EQ(stored->jBody, 40);
    EXPECT_EQ(stored->poradi, QStringLiteral("001"));
    EXPECT_EQ(stored->porD, 0);
    EXPECT_EQ(stored->doklad, QStringLiteral("0000000"));
    // The first procedure on the referral sets the referral's start date to its own date.
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->zacatekReh, QDate(2026, 3, 4));

    // The current list is copied at every save: a changed list reaches an edited procedure.
    ASSERT_TRUE(db().exec(QStringLiteral("update VykUziv set Body=120 where Vykon='21001'")).ok());
    ProcedureEntry edit = editEntry(saved->id);
    edit.row.datum = QDate(2026, 3, 6);
    ASSERT_TRUE(ProcedureRules::save(db(), edit, patient(adult), adultReferral, kToday).ok());
    // The edit reads the changed points value from the list, not the value stored in the row.
    EXPECT_EQ(loadProcedure(db(), saved->id)->jBody, 120);
    // Moving the only procedure moves the referral start with it.
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->zacatekReh, QDate(2026, 3, 6));

    // The second procedure leaves the start alone.
    ProcedureEntry second = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 9));
    ASSERT_TRUE(ProcedureRules::save(db(), second, patient(adult), adultReferral, kToday).ok());
    EXPECT_EQ(second.row.poradi, QStringLiteral("002"));
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->zacatekReh, QDate(2026, 3, 6));
}

TEST_F(ProcedureRulesTest, LeavingFieldsOnlyWarns)
{
    QStringList told;
    // Collects every text passed to the warning callback, whatever its kind.
    MessageFn tell = [&](MessageKind, const QString& text) { told << text; };
    ProcedureEntry e = newEntry(adultReferral, QStringLiteral("21111"), QDate(2026, 1, 2));
    e.row.datum = QDate(2100, 1, 1);
    Referral farFuture = adultReferral;
    // The date lies outside the accepted range. The returned Check stays empty and only the
    // callback reports it.
    EXPECT_EQ(ProcedureRules::leaveDatum(e, patient(adult), farFuture, QDate(2099, 12, 20), tell).message,
              QString());
    EXPECT_EQ(told, QStringList{QStringLiteral("Datum provedení výkonu je mimo rozsah.")});

    addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 10));
    ProcedureEntry twice = newEntry(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 10));
    // On leaving the count field, the first-period breach is reported without focus, so the cursor
    // is not moved.
    auto c = ProcedureRules::leavePocet(db(), twice);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->message, kFirstPeriod);
    EXPECT_TRUE(c->focus.isEmpty());
    // Leaving the code while inserting skips the frequency check; while editing it runs.
    EXPECT_TRUE(ProcedureRules::leaveVykon(db(), twice, patient(adult), adultReferral)->passed());
    twice.mode = EntryMode::Edit;
    EXPECT_EQ(ProcedureRules::leaveVykon(db(), twice, patient(adult), adultReferral)->message, kFirstPeriod);
    // The private rule runs in any state.
    ProcedureEntry browse = twice;
    browse.mode = EntryMode::Browse;
    browse.row.vykon = QStringLiteral("99999");
    // The private code on the adult's referral is refused even in browse mode, with focus on the
    // code field.
    EXPECT_EQ(ProcedureRules::leaveVykon(db(), browse, patient(adult), adultReferral)->focus,
              QStringLiteral("EdVykVykon"));
}

TEST_F(ProcedureRulesTest, PeriodLengths)
{
    struct Case
    {
        int count;
        const char* letter;
        int days;
    } cases[] = {{1, "D", 1},     {2, "T", 14}, {1, "M", 28}, {1, "C", 94}, {1, "P", 190}, {1, "R", 380},
                 {1, "Z", 50000}, {0, "T", 0},  {0, "", 1},   {0, "X", 1},  {3, "", 0},    {1, "t", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ProcedureRules::periodDays(c.count, QString::fromLatin1(c.letter)), c.days)
            << c.count << c.letter;
}

} // namespace

TEST_F(ProcedureRulesTest, ReferralLimitsWarnAboutALateFirstTherapyAndCareAfterTheLimit)
{
    // adultReferral is issued on 2.1.2026: the first therapy by 11.2., care by 2.6.
    const ReferralLimits limits = ReferralLimits::builtIn();
    QStringList told;
    const MessageFn tell = [&](MessageKind, const QString& text) { told << text; };
    const QString lateStart = QStringLiteral("Terapie na žádanku měla být zahájena nejpozději 11.02.2026 !");

    // 12.2. is the day after the last allowed first-therapy day, and no procedure is stored on the
    // referral yet.
    ProcedureEntry first = newEntry(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 12));
    // Only a database failure makes the result fail. Warnings arrive through tell.
    ASSERT_TRUE(ProcedureRules::warnReferralLimits(db(), first, adultReferral, limits, tell).ok());
    EXPECT_EQ(told, QStringList{lateStart});

    // With an earlier procedure on the referral it is no longer the first one.
    told.clear();
    const int early = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 10));
    // The stored 10.2. row now comes first, so the 12.2. entry is no longer checked against the
    // first-therapy limit.
    ASSERT_TRUE(ProcedureRules::warnReferralLimits(db(), first, adultReferral, limits, tell).ok());
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    // 3.6. is one day past the care limit, which applies to any procedure on the referral.
    first.row.datum = QDate(2026, 6, 3);
    ASSERT_TRUE(ProcedureRules::warnReferralLimits(db(), first, adultReferral, limits, tell).ok());
    EXPECT_EQ(told, QStringList{QStringLiteral("Péče na žádanku měla skončit nejpozději 02.06.2026 !")});

    // The earlier one moved late itself is still the first; its date left unchanged is not told again.
    told.clear();
    ProcedureEntry moved = editEntry(early);
    // Edited with its date unchanged, the stored first procedure produces no warning.
    ASSERT_TRUE(ProcedureRules::warnReferralLimits(db(), moved, adultReferral, limits, tell).ok());
    moved.row.datum = QDate(2026, 2, 20);
    // Moving it to 20.2. keeps it first and makes it late, so the warning is given.
    ASSERT_TRUE(ProcedureRules::warnReferralLimits(db(), moved, adultReferral, limits, tell).ok());
    EXPECT_EQ(told, QStringList{lateStart});
}

TEST_F(ProcedureRulesTest, SavingWithEveryCheckTakesFewRoundTrips)
{
    // 21211 meets every check: the same-day rule, two frequency periods and the LTV group.
    ASSERT_TRUE(db().exec(QStringLiteral("update VykUziv set Max1=1, Poc1=1, Obd1='D', Max2=3, Poc2=1, "
                                         "Obd2='T' where Vykon='21211'"))
                    .ok());
    // The stored 21215 brings 21211 into the same-day and LTV checks.
    addProcedure(adultReferral, QStringLiteral("21215"), QDate(2026, 3, 2));
    const Patient held = patient(adult);
    QStringList sent;
    // Records every statement sent on the connection during the saves.
    db().setRoundTripObserver([&sent](const QString& sql, const SqlParams&) { sent << sql; });
    // The first save prepares its statements on the connection; the next ones only run them.
    for (int day : {4, 5}) {
        ProcedureEntry e = newEntry(adultReferral, QStringLiteral("21211"), QDate(2026, 3, day));
        // Cleared on each pass, so only the second save's statements remain to be counted.
        sent.clear();
        auto saved = ProcedureRules::save(db(), e, held, adultReferral, kToday);
        ASSERT_TRUE(saved.ok() && saved->refusal.passed()) << saved.message().toStdString();
    }
    db().setRoundTripObserver({});
    // At most eight statements for a save that runs every check.
    EXPECT_LE(sent.size(), 8) << sent.join(QLatin1Char('\n')).toStdString();
    // What the checks count is still counted: the same code again on the 5th passes no limit.
    ProcedureEntry again = newEntry(adultReferral, QStringLiteral("21211"), QDate(2026, 3, 5));
    // The 5th already holds a 21211 from the loop, so the daily limit of one refuses this entry.
    EXPECT_EQ(saveVerdict(again).message, kFirstPeriod);
}
