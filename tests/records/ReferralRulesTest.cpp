/*
 * Exercises the referral rules against the fixture's practice: starting a referral, the yearly
 * amount shown against an insurer's limit, the checks run on save and on leaving a field, closing
 * a referral, and what may be done with a procedure once it is billed or its referral is closed.
 * Questions go to a lambda from answer(), which records each one and returns a fixed yes or no;
 * messages are collected by tell(). Field checks return a Check whose message and focus name the
 * failed field, while warnings pass and only reach told.
 */
#include "RecordsFixture.h"

#include "records/ReferralRules.h"

using namespace velmora;
using namespace velmora::records;
using velmora::records::test::Practice;

namespace {

class ReferralRulesTest : public Practice
{
protected:
    QList<Question> asked;
    QStringList told;
    // The lambda captures this, so it must not outlive the fixture; asked keeps growing until the
    // test clears it.
    AskFn answer(bool yes)
    {
        return [this, yes](const Question& q) {
            asked << q;
            return yes;
        };
    }
    MessageFn tell()
    {
        return [this](MessageKind, const QString& text) { told << text; };
    }
};

TEST_F(ReferralRulesTest, OnlyTheFirstReferralAsksForANewPatient)
{
    // A patient with insurer 205 and no referral yet, so starting a referral asks whether the
    // patient is new.
    const int fresh = addPatient(QStringLiteral("9001011234"), QDate(1990, 1, 1), QStringLiteral("205"));
    auto first = ReferralRules::start(db(), patient(fresh), QStringLiteral("02"), answer(false));
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Je to nový pacient ?"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("Zapsání první žádanky pacienta"));
    EXPECT_TRUE(asked[0].yesByDefault);
    // Answering no leaves novy false; the row takes its insurer and birth number from the patient
    // and its staff code from the argument.
    EXPECT_FALSE(first->row.novy);
    EXPECT_EQ(first->row.kodZP, QStringLiteral("205"));
    EXPECT_EQ(first->row.rc, QStringLiteral("9001011234"));
    EXPECT_EQ(first->row.kodPrac, QStringLiteral("02"));

    asked.clear();
    auto yes = ReferralRules::start(db(), patient(fresh), QStringLiteral("02"), answer(true));
    EXPECT_TRUE(yes->row.novy);

    asked.clear();
    // adult already has the referral from SetUp, so no question is asked and novy stays false even
    // though the answer would be yes.
    auto second = ReferralRules::start(db(), patient(adult), QStringLiteral("01"), answer(true));
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(second->row.novy);
}

TEST_F(ReferralRulesTest, YearlyAmountIndicator)
{
    using C = ReferralRules::IndicatorColour;
    struct Case
    {
        int points;
        C colour;
    } cases[] = {{750, C::Green},  {751, C::Yellow},    {800, C::Yellow},
                 {900, C::Yellow}, {901, C::OrangeRed}, {950, C::OrangeRed}};
    // The 2026 procedure's points are set per case; the 2025 one, 5 × 100 points, is left out of
    // the 2026 sum.
    const int procedure = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 2, 1));
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2025, 12, 31), 5); // last year
    for (const Case& c : cases) {
        // With Pocet 1 the expected sum is points × 100 haléře. Against the 1000 Kč limit the
        // cases give green up to 750, yellow from 751 to 900, and orange-red above 900.
        ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set Pocet=1, JBody=:b where IDVykonu=:id"),
                              {{QStringLiteral(":b"), c.points}, {QStringLiteral(":id"), procedure}})
                        .ok());
        auto a = ReferralRules::yearlyAmount(db(), patient(adult), kToday);
        ASSERT_TRUE(a.ok() && a->has_value()) << a.message().toStdString();
        EXPECT_EQ((*a)->colour, c.colour) << c.points;
        EXPECT_EQ((*a)->sum, Money::fromHalere(c.points * 100LL));
        EXPECT_EQ((*a)->text, QStringLiteral("%1 / 1000 Kč pro 2026").arg(c.points));
    }
    // The insurer's year replaces the current one; a limit of 0 shows nothing.
    ASSERT_TRUE(db().exec(QStringLiteral("update ZdrPoj set KcMaxRok='2025' where KodZP='111'")).ok());
    EXPECT_EQ((*ReferralRules::yearlyAmount(db(), patient(adult), kToday))->text,
              QStringLiteral("500 / 1000 Kč pro 2025"));
    ASSERT_TRUE(db().exec(QStringLiteral("update ZdrPoj set KcMaxRc=0 where KodZP='111'")).ok());
    // The result is still ok; only the optional inside it is empty.
    EXPECT_FALSE(ReferralRules::yearlyAmount(db(), patient(adult), kToday)->has_value());
}

TEST_F(ReferralRulesTest, SaveRefusalsInOrder)
{
    // A stored procedure on the referral is what makes the private-payer case refuse.
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 2));
    // Each case copies the fixture's referral and breaks one field, so every case has a single
    // fault.
    auto changed = [&](auto change) {
        Referral r = adultReferral;
        change(r);
        return r;
    };
    struct Case
    {
        const char* name;
        Referral referral;
        QString message;
        QString focus;
    } cases[] = {
        {"no date", changed([](Referral& r) { r.datumZad = {}; }),
         QStringLiteral(" Není vyplněn datum žádanky."), QStringLiteral("EdDatumZad")},
        {"unknown doctor", changed([](Referral& r) { r.lekarICZ = QStringLiteral("87654321"); }),
         QStringLiteral(" Není správně vyplněn ošetřující lékař."), QStringLiteral("EdLekar")},
        {"unknown insurer", changed([](Referral& r) { r.kodZP = QStringLiteral("333"); }),
         QStringLiteral(" Není vyplněn platný kód ZP."), QStringLiteral("EdZadZP")},
        {"public procedures for a private payer",
         changed([](Referral& r) { r.kodZP = QStringLiteral("900"); }),
         QStringLiteral(" Pro tuto ZP nelze již zapsané výkony použít !"), QStringLiteral("EdZadZP")},
        {"unknown diagnosis", changed([](Referral& r) { r.diagZakl = QStringLiteral("X999"); }),
         QStringLiteral(" Není správně vyplněna základní diagnóza."), QStringLiteral("EdDiagZ")},
    };
    for (Case& c : cases) {
        // A refusal is still an ok result, carrying the message and the field to focus.
        auto s = ReferralRules::save(db(), c.referral, adultReferral.kodZP, answer(true), tell());
        ASSERT_TRUE(s.ok()) << c.name;
        EXPECT_EQ(s->refusal.message, c.message) << c.name;
        EXPECT_EQ(s->refusal.focus, c.focus) << c.name;
    }
    // None of the refused saves wrote the referral.
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->kodZP, QStringLiteral("111"));
}

TEST_F(ReferralRulesTest, InsurerChange)
{
    const int a = addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 2));
    addProcedure(adultReferral, QStringLiteral("21111"), QDate(2026, 3, 3), 1,
                 1); // billed once, moved back (PorD 1)
    const QString kWhere = QStringLiteral("select count(*) from Vykony where PKZadanky=:z and KodZP=:zp");
    auto onInsurer = [&](const char* zp) {
        return count(kWhere, {{QStringLiteral(":z"), adultReferral.id},
                              {QStringLiteral(":zp"), QString::fromLatin1(zp)}});
    };

    // A procedure released for correction keeps the old insurer on referral and procedures.
    Referral r = adultReferral;
    r.kodZP = QStringLiteral("205");
    r.komentRP = QStringLiteral("saved anyway");
    // One procedure still has PorD 1, so no question is asked; the save passes, keeps 111 on the
    // referral and on both procedures, but stores the other changed field.
    auto s = ReferralRules::save(db(), r, QStringLiteral("111"), answer(true), tell());
    ASSERT_TRUE(s.ok() && s->refusal.passed());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(told, QStringList{QStringLiteral(
                        "Změnit kód ZP lze až po přeřazení všech výkonů na žádance do běžné dávky!")});
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->kodZP, QStringLiteral("111"));
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->komentRP, QStringLiteral("saved anyway"));
    EXPECT_EQ(onInsurer("111"), 2);

    // All moved back to the regular batch: asked; No keeps the old code.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set PorD=0")).ok());
    told.clear();
    // r.kodZP is set again before each save, so every save asks for the same change.
    r.kodZP = QStringLiteral("205");
    s = ReferralRules::save(db(), r, QStringLiteral("111"), answer(false), tell());
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Změna kódu ZP !"));
    EXPECT_FALSE(asked[0].yesByDefault);
    EXPECT_EQ(told, QStringList{QStringLiteral("Kód ZP nebyl změněn !")});
    EXPECT_EQ(onInsurer("111"), 2);

    // Yes: referral and every procedure change.
    r.kodZP = QStringLiteral("205");
    // Yes moves the referral and both procedures to 205 and sets insurerChanged.
    s = ReferralRules::save(db(), r, QStringLiteral("111"), answer(true), tell());
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(s->insurerChanged);
    EXPECT_EQ(loadReferral(db(), adultReferral.id)->kodZP, QStringLiteral("205"));
    EXPECT_EQ(onInsurer("205"), 2);
    EXPECT_EQ(loadProcedure(db(), a)->kodZP, QStringLiteral("205"));
}

TEST_F(ReferralRulesTest, ClosingEndsAtTheNewestProcedure)
{
    // The newer procedure is written first, so the end date below must come from the latest date,
    // not from the last insert.
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 9));
    addProcedure(adultReferral, QStringLiteral("21001"), QDate(2026, 3, 2));
    Referral r = adultReferral;
    // A closing date closes the referral and, with konecReh empty, sets konecReh to the newest
    // procedure date, 9 March.
    r.uzavDne = QDate(2026, 3, 14);
    ASSERT_TRUE(ReferralRules::leaveUzavReh(db(), r).ok());
    EXPECT_TRUE(r.uzavrena);
    EXPECT_EQ(r.konecReh, QDate(2026, 3, 9));
    // An end date that is already filled in is kept.
    r.konecReh = QDate(2026, 3, 10);
    ASSERT_TRUE(ReferralRules::leaveUzavReh(db(), r).ok());
    EXPECT_EQ(r.konecReh, QDate(2026, 3, 10));
    // Clearing the closing date reopens the referral.
    r.uzavDne = {};
    ASSERT_TRUE(ReferralRules::leaveUzavReh(db(), r).ok());
    EXPECT_FALSE(r.uzavrena);
}

TEST_F(ReferralRulesTest, FieldRules)
{
    const ReferralLimits limits = ReferralLimits::builtIn();
    EXPECT_EQ(ReferralRules::leaveDatumZad({}, true, kToday, limits, tell()).message,
              QStringLiteral(" Není vyplněn datum žádanky."));
    EXPECT_EQ(ReferralRules::leaveDatumZad(kToday.addDays(1), true, kToday, limits, tell()).message,
              QStringLiteral(" Datum žádanky je vyšší než aktuální."));
    // The booking limit of the issue date: 14 days from 2026, 7 days before.
    EXPECT_TRUE(ReferralRules::leaveDatumZad(kToday.addDays(-14), true, kToday, limits, tell()).passed());
    EXPECT_TRUE(told.isEmpty());
    // With the second argument false, a date one day too old passes without any warning.
    EXPECT_TRUE(ReferralRules::leaveDatumZad(kToday.addDays(-15), false, kToday, limits, tell()).passed());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(ReferralRules::leaveDatumZad(kToday.addDays(-15), true, kToday, limits, tell()).passed());
    EXPECT_EQ(told, QStringList{QStringLiteral("Žádanka je starší 14 dnů !")});
    told.clear();
    // 24 December to 1 January is 8 days under the pre-2026 rule of 7 days.
    EXPECT_TRUE(ReferralRules::leaveDatumZad(QDate(2025, 12, 24), true, QDate(2026, 1, 1), limits, tell()).passed());
    EXPECT_EQ(told, QStringList{QStringLiteral("Žádanka je starší 7 dnů !")});

    told.clear();
    // Platnost 1 marks the fixture's doctor as removed: leaving the field warns but passes, while
    // an unknown ICZ fails and focuses EdLekar.
    ASSERT_TRUE(db().exec(QStringLiteral("update Lekari set Platnost=1")).ok());
    EXPECT_TRUE(ReferralRules::leaveLekar(db(), QStringLiteral("12345678"), tell())->passed());
    EXPECT_EQ(told, QStringList{QStringLiteral("IČZ lékaře bylo již označeno jako vyřazené z evidence !")});
    EXPECT_EQ(ReferralRules::leaveLekar(db(), QStringLiteral("1"), tell())->focus, QStringLiteral("EdLekar"));

    Referral fresh;
    fresh.lekarICZ = QStringLiteral("12345678");
    // enterGarant offers the treating doctor's ICZ only when its flag is true.
    EXPECT_EQ(ReferralRules::enterGarant(fresh, true), QStringLiteral("12345678"));
    EXPECT_EQ(ReferralRules::enterGarant(fresh, false), QString());

    // The focus is the field name passed in, so one check serves both diagnosis fields; an empty
    // diagnosis passes.
    EXPECT_EQ(ReferralRules::leaveDiag(db(), QStringLiteral("Z00"), QStringLiteral("EdDiag2"))->focus,
              QStringLiteral("EdDiag2"));
    EXPECT_TRUE(ReferralRules::leaveDiag(db(), QString(), QStringLiteral("EdDiag2"))->passed());
    EXPECT_EQ(ReferralRules::leaveZadPrac(db(), QStringLiteral("09"))->message,
              QStringLiteral(" Chybný kód pracovníka."));

    // A private procedure on the referral: a public insurer no longer fits.
    const Referral privatePayer = addReferral(adult, QStringLiteral("900"));
    addProcedure(privatePayer, QStringLiteral("99999"), QDate(2026, 3, 2));
    Referral toPublic = privatePayer;
    toPublic.kodZP = QStringLiteral("111");
    const Check c = *ReferralRules::leaveZadZP(db(), toPublic);
    EXPECT_EQ(c.message, QStringLiteral(" Pro tuto ZP nelze již zapsané výkony použít !"));
    EXPECT_TRUE(c.dialog);
}

TEST_F(ReferralRulesTest, BothDoctorFieldsWarnOfARemovedDoctor)
{
    // A second doctor, marked removed, beside the valid 12345678.
    ASSERT_TRUE(db().exec(QStringLiteral("insert into Lekari (ICZ, Prijmeni, Platnost) values ('87654321', "
                                         "'VYŘAZENÝ', 1)"))
                    .ok());
    const QString kRemoved = QStringLiteral("IČZ lékaře bylo již označeno jako vyřazené z evidence !");
    using Leave = Result<Check> (*)(Database&, const QString&, const MessageFn&);
    struct Case
    {
        const char* field;
        Leave leave;
        const char* icz;
        QString focus; // empty: passes
        QStringList warnings;
    } cases[] = {
        {"EdLekar", ReferralRules::leaveLekar, "87654321", {}, {kRemoved}},
        {"EdLekar", ReferralRules::leaveLekar, "12345678", {}, {}},
        {"EdLekar", ReferralRules::leaveLekar, "1", QStringLiteral("EdLekar"), {}},
        {"EdGarant", ReferralRules::leaveGarant, "87654321", {}, {kRemoved}},
        {"EdGarant", ReferralRules::leaveGarant, "12345678", {}, {}},
        {"EdGarant", ReferralRules::leaveGarant, "", {}, {}},
    };
    // An empty guarantor ICZ passes without a warning; an unknown ICZ is only checked on EdLekar.
    for (const Case& c : cases) {
        told.clear();
        auto checked = c.leave(db(), QString::fromLatin1(c.icz), tell());
        ASSERT_TRUE(checked.ok()) << c.field << " " << c.icz;
        EXPECT_EQ(checked->focus, c.focus) << c.field << " " << c.icz;
        EXPECT_EQ(told, c.warnings) << c.field << " " << c.icz;
    }
}

TEST_F(ReferralRulesTest, WhatMayChangeOnAProcedure)
{
    // billed has Davka 202602 and PorD 1; open and closed otherwise keep their default values.
    Procedure billed;
    billed.davka = QStringLiteral("202602");
    billed.porD = 1;
    Procedure open;
    Referral closed = adultReferral;
    closed.uzavrena = true;
    const QString kInBatch =
        QStringLiteral("Položka již byla zahrnuta do dávky.\nOpravit lze jen textové údaje.\n"
                       "Hodnotové údaje až po převodu\ndo opravné nebo běžné dávky.");
    const QString kClosed = QStringLiteral("Žádanka již byla uzavřena.\nNelze provádět změny.");

    // A billed procedure may still be edited, but only in its text fields, with one message
    // explaining why.
    auto e = ReferralRules::canEditProcedure(billed, adultReferral);
    EXPECT_TRUE(e.allowed);
    EXPECT_TRUE(e.valueFieldsReadOnly);
    EXPECT_EQ(e.messages, QStringList{kInBatch});
    // A closed referral blocks editing whatever the procedure's batch state.
    e = ReferralRules::canEditProcedure(open, closed);
    EXPECT_FALSE(e.allowed);
    EXPECT_EQ(e.messages, QStringList{kClosed});
    EXPECT_TRUE(ReferralRules::canEditProcedure(open, adultReferral).messages.isEmpty());

    // Deleting is refused in both cases, each with its own message; a billed procedure cannot be
    // deleted even though it can be edited.
    EXPECT_EQ(ReferralRules::canDeleteProcedure(open, closed).message, kClosed);
    EXPECT_EQ(
        ReferralRules::canDeleteProcedure(billed, adultReferral).message,
        QStringLiteral(
            "Položka již byla zahrnuta do dávky.\nSmazat lze až po převodu do opravné nebo běžné dávky."));
}

} // namespace
