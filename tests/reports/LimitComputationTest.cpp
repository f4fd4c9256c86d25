/*
 * Tests LimitComputation for one insurer and facility over a reference period in the first half of
 * 2024 and an evaluated period in the first half of 2025. The tests check each formula type's
 * money figures, the thresholds of the coefficients, the error messages, the printout and the
 * per-connection work tables. SetUp seeds patients through a lambda that gives each patient a
 * referral and one procedure. It also adds rows that must stay out of every total. Amounts in the
 * results are compared after division by 100, so they are held in hundredths of a Kč.
 */
#include "StatisticsFixture.h"

#include "reports/LimitComputation.h"
#include "reports/LimitPrint.h"

using namespace velmora;
using namespace velmora::reports;

namespace {

// The evaluated period covers the same months one year after the reference period.
const QDate kRefFrom(2024, 1, 1);
const QDate kRefTo(2024, 6, 30);
const QDate kEvalFrom(2025, 1, 1);
const QDate kEvalTo(2025, 6, 30);

// Reference period: nine ordinary patients (M545) of 100 points, one with a selected diagnosis (S420) of
// 900 points and one with an additional diagnosis (G20) of 300 points. For the 2020-2022 decrees the
// average PUROo is then 1 800 points / 10 patients, and 900 points are exactly five times it.
// Evaluated period: 50 procedures, 25 of them of KN1 and 7 of KN2 (s1 = 0.5 and s2 = 0.14 exactly);
// one S420 patient at 900 points (costly), one at 899 (not), one G20 and one T10 (selected and excluded).
class LimitComputationTest : public velmora::reports::test::StatisticsFixture
{
protected:
    void SetUp() override
    {
        StatisticsFixture::SetUp();
        if (IsSkipped())
            return;
        int rc = 0;
        // Each call creates a new patient with a referral dated ten days before the procedure, and
        // it returns the procedure id.
        auto patient = [&](const QString& diagnosis, const QDate& day, const QString& code, int count,
                           int points) {
            // The counter is padded to five digits after "80010", so each patient gets a distinct
            // ten-digit identifier.
            const int id = addPatient(QStringLiteral("80010%1").arg(++rc, 5, 10, QLatin1Char('0')));
            const int referral = addReferral(id, diagnosis, day.addDays(-10));
            return addProcedure(referral, code, QDateTime(day, QTime(10, 0)), count, 30, points);
        };
        const QDate reference(2024, 2, 1);
        // Together with the next two patients, the reference period holds 11 patients and 11
        // procedures, 900 + 900 + 300 = 2 100 points in all.
        for (int i = 0; i < 9; ++i)
            patient(QStringLiteral("M545"), reference, QStringLiteral("21111"), 1, 100);
        patient(QStringLiteral("S420"), reference, QStringLiteral("21111"), 1, 900);
        patient(QStringLiteral("G20"), reference, QStringLiteral("21111"), 1, 300);

        const QDate evaluated(2025, 2, 1);
        // This procedure id is kept so a later test can lower its count from 25 to 24.
        kn1Procedure = patient(QStringLiteral("M545"), evaluated, QStringLiteral("21113"), 25, 4);
        patient(QStringLiteral("M545"), evaluated, QStringLiteral("21221"), 7, 10);
        // Counts in the evaluated period add to 25 + 7 + 10 + 3 + 1 + 1 + 2 + 1 = 50 procedures
        // over ten patients in ten procedure rows.
        patient(QStringLiteral("M545"), evaluated, QStringLiteral("21111"), 10, 10);
        for (int i = 0; i < 3; ++i)
            patient(QStringLiteral("M545"), evaluated, QStringLiteral("21111"), 1, 100);
        patient(QStringLiteral("S420"), evaluated, QStringLiteral("21111"), 1, 900);
        patient(QStringLiteral("S420"), evaluated, QStringLiteral("21111"), 1, 899);
        patient(QStringLiteral("G20"), evaluated, QStringLiteral("21111"), 2, 100);
        patient(QStringLiteral("T10"), evaluated, QStringLiteral("21111"), 1, 100);

        // Another insurer, another facility's staff and contractual insurance never count.
        const int other = addPatient(QStringLiteral("9001011111"), QStringLiteral("2"));
        addProcedure(addReferral(other, QStringLiteral("M545"), QDate(2025, 1, 5)), QStringLiteral("21111"),
                     QDateTime(evaluated, QTime()), 1, 30, 5000);
        const int foreign = addPatient(QStringLiteral("9001012222"));
        addProcedure(addReferral(foreign, QStringLiteral("M545"), QDate(2025, 1, 5), false, false,
                                 QStringLiteral("03")),
                     QStringLiteral("21111"), QDateTime(evaluated, QTime()), 1, 30, 5000,
                     QStringLiteral("03"));
        const int elsewhere = addPatient(QStringLiteral("9001013333"));
        addProcedure(addReferral(elsewhere, QStringLiteral("M545"), QDate(2025, 1, 5), false, false,
                                 QStringLiteral("01"), QStringLiteral("205")),
                     QStringLiteral("21111"), QDateTime(evaluated, QTime()), 1, 30, 5000);
        // The last patient's procedures get KodZP 205 by a direct update after insertion.
        run(QStringLiteral("update Vykony set KodZP='205' where PKPacienta=:p"),
            {{QStringLiteral(":p"), elsewhere}});
    }

    LimitInput input(FormulaType type) const
    {
        return {kFacility, QStringLiteral("111"), kRefFrom, kRefTo, kEvalFrom, kEvalTo, type, false};
    }
    // A new LimitComputation is built on every call, so no state carries over between calls.
    Result<LimitResult> compute(const LimitInput& in) { return LimitComputation(db(), in).run(); }

    int kn1Procedure = 0;
};

TEST_F(LimitComputationTest, EveryFormulaTypeByHand)
{
    struct Case
    {
        FormulaType type;
        const char* puroo;  // with the raised point value, Kč
        const char* maxUhr; // Kč
        const char* aktUhr;
        int kn3;
        std::int64_t popZpoZ;
        std::int64_t plusDG;
    };
    // 2022: F = 0.92/0.85, PUROo = 0.92 x 180 = 165.60, K = 0.10 + 1.13;
    //   UV: 1.23 x (8 x 165.60 + max(1 x 165.60, 828 - 828)) = 1833.192; KV: N = max(8, POPrefZ 9).
    // 2021: F = 0.88/0.81, PUROo 158.40, K = 1.16: UV 1.16 x 9 x 158.40, KV 1.16 x 10 x 158.40.
    // 2020 UV: F = 0.87/0.83, PUROo 156.60; 2020 KV: s3 = 0.2 > 0.07, F = 1.02/0.96, PUROo 183.60.
    // 2019 UV: G20 is selected and nothing additional: PUROo = 0.81 x 2100 / 11, no costly patient,
    //   K = 1.04, N = 10: 1.04 x 10 x 154.636... = 1608.218...; AktUhr = 0.81 x 2669.
    const Case cases[] = {
        {FormulaType::UV2022, "165.60", "1833.19", "2098.65", 10, 8, 1},
        {FormulaType::KV2022, "165.60", "2036.88", "2098.65", 10, 8, 1},
        {FormulaType::UV2021, "158.40", "1653.70", "1999.89", 11, 8, 1},
        {FormulaType::KV2021, "158.40", "1837.44", "1999.89", 11, 8, 1},
        {FormulaType::UV2020, "156.60", "1634.90", "2049.27", 11, 8, 1},
        {FormulaType::KV2020, "183.60", "2129.76", "2370.24", 11, 8, 1},
        {FormulaType::UV2019, "154.64", "1608.22", "2161.89", 0, 10, 0},
    };
    // The name is used only to label failures.
    for (const Case& c : cases) {
        const QString name = LimitFormula::of(c.type).text;
        const auto r = compute(input(c.type));
        ASSERT_TRUE(r.ok()) << name.toStdString() << ": " << r.message().toStdString();
        // As a check of the 2022 case, 1.23 × (8 × 165.60 + 165.60) = 1.23 × 1 490.40 = 1 833.192,
        // which rounds to 1833.19.
        EXPECT_EQ((r->puroo / Ratio(100)).toFixed(2), QString::fromLatin1(c.puroo)) << name.toStdString();
        EXPECT_EQ((r->maxUhr / Ratio(100)).toFixed(2), QString::fromLatin1(c.maxUhr)) << name.toStdString();
        EXPECT_EQ((r->aktUhr / Ratio(100)).toFixed(2), QString::fromLatin1(c.aktUhr)) << name.toStdString();
        // Here s1 = 25/50 and s2 = 7/50 sit exactly on their thresholds, and no coefficient is
        // given at any formula type.
        EXPECT_EQ(r->kn1, 0) << name.toStdString() << ": s1 is exactly 0.5";
        EXPECT_EQ(r->kn2, 0) << name.toStdString() << ": s2 is exactly 0.14";
        EXPECT_EQ(r->kn3, c.kn3) << name.toStdString();
        EXPECT_EQ(r->popZpoZ, c.popZpoZ) << name.toStdString();
        EXPECT_EQ(r->plusDG, c.plusDG) << name.toStdString();
    }
}

TEST_F(LimitComputationTest, ReferenceFiguresAndTheCostlyBorder)
{
    const auto r = compute(input(FormulaType::UV2022));
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    EXPECT_EQ(r->reference.averagePatients, 10);
    EXPECT_EQ(r->reference.averagePoints, 1800);
    EXPECT_EQ(r->reference.costlyPatients, 1) << "900 points are exactly five times the average";
    EXPECT_EQ(r->reference.popRefZ, 9);
    // 153.00 is 0.85 × 180. Raising it by the factor 92/85 gives the 165.60 of the 2022 cases.
    EXPECT_EQ((r->reference.puroo / Ratio(100)).toFixed(2), QStringLiteral("153.00"));
    // 765.00 is five times the reference PUROo of 153.00.
    EXPECT_EQ((r->reference.uhrmr / Ratio(100)).toFixed(2), QStringLiteral("765.00"));
    EXPECT_EQ(r->popZpoMh, 1) << "the patient at 899 points stays below";
    EXPECT_EQ(r->patients, 10);
    // The two patients counted here are the G20 and T10 ones among the ten patients of the
    // evaluated period.
    EXPECT_EQ(r->s3, Ratio(2, 10));
    EXPECT_EQ(r->factor, Ratio(92, 85));
    // 828.00 is five times the raised PUROo of 165.60.
    EXPECT_EQ((r->uhrmh / Ratio(100)).toFixed(2), QStringLiteral("828.00"));
    EXPECT_EQ(r->sharePercent.toFixed(2), QStringLiteral("114.48")); // 2098.65 / 1833.192
    // 1833.19 − 2098.65 = −265.46, so the remainder is negative when AktUhr exceeds MaxUhr.
    EXPECT_EQ((r->remainder / Ratio(100)).toFixed(2), QStringLiteral("-265.46"));
}

TEST_F(LimitComputationTest, SharesJustPastTheirThresholdsAndEducation)
{
    // 24 of 49 procedures (s1 < 0.5) and 7 of 49 (s2 > 0.14) earn both coefficients.
    run(QStringLiteral("update Vykony set Pocet=24, JBody=4 where IDVykonu=:v"),
        {{QStringLiteral(":v"), kn1Procedure}});
    LimitInput in = input(FormulaType::UV2022);
    in.educationDocumented = true;
    const auto r = compute(in);
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    EXPECT_EQ(r->kn1, 2);
    EXPECT_EQ(r->kn2, 2);
    EXPECT_EQ(r->kn4, 2);
    // The same input is reused and only the formula type changes, so the shares stay as they are.
    in.type = FormulaType::UV2021; // no KN4 before 2022
    EXPECT_EQ(compute(in)->kn4, 0);
    in.type = FormulaType::UV2019;
    // The 2019 formula gives 1 rather than 2 for the same share.
    EXPECT_EQ(compute(in)->kn1, 1);
}

TEST_F(LimitComputationTest, TheExcludedShareAtItsBorders)
{
    // From July one selected patient among ordinary ones: s3 = 1 / P.
    int n = 0;
    auto addOrdinary = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int id = addPatient(QStringLiteral("700101%1").arg(++n, 4, 10, QLatin1Char('0')));
            addProcedure(addReferral(id, QStringLiteral("M545"), QDate(2025, 7, 1)), QStringLiteral("21111"),
                         QDateTime(QDate(2025, 7, 2), QTime()), 1, 30, 100);
        }
    };
    const int selected = addPatient(QStringLiteral("6501010000"));
    addProcedure(addReferral(selected, QStringLiteral("S420"), QDate(2025, 7, 1)), QStringLiteral("21111"),
                 QDateTime(QDate(2025, 7, 2), QTime()), 1, 30, 100);
    LimitInput in = input(FormulaType::KV2020);
    in.evaluatedFrom = QDate(2025, 7, 1);
    in.evaluatedTo = QDate(2025, 12, 31);

    // Patients accumulate across the calls, so the ordinary counts reach 13, 15 and 19 beside the
    // one selected patient.
    addOrdinary(13); // 1/14 = 0.0714 > 0.07
    auto r = compute(in);
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    EXPECT_EQ(r->factor, Ratio(102, 96));
    addOrdinary(2); // 1/16 = 0.0625
    r = compute(in);
    // At 0.0625 KN3 still applies, but the numerator of the factor drops from 102 to 100.
    EXPECT_EQ(r->factor, Ratio(100, 96));
    EXPECT_EQ(r->kn3, 11);
    addOrdinary(4); // 1/20 = 0.05 exactly: no KN3, no raise
    r = compute(in);
    EXPECT_EQ(r->kn3, 0);
    EXPECT_EQ(r->factor, Ratio(1));
}

TEST_F(LimitComputationTest, UndefinedDivisorsGiveAMessageAndNoResult)
{
    // A reference period with only the additional-diagnosis patient: no average.
    run(QStringLiteral("update Zadanky set DiagZakl='G20' where DatumZad<'2025-01-01'"));
    auto r = compute(input(FormulaType::UV2022));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.message().contains(QStringLiteral("PUROo"))) << r.message().toStdString();
}

TEST_F(LimitComputationTest, ACapOfZeroLeavesTheShareUndefined)
{
    // September holds one G20 patient only: POPzpoZ 0, no costly patient, UHRMh below UHRMr.
    const int id = addPatient(QStringLiteral("6002021234"));
    addProcedure(addReferral(id, QStringLiteral("G20"), QDate(2025, 9, 1)), QStringLiteral("21111"),
                 QDateTime(QDate(2025, 9, 2), QTime()), 1, 30, 100);
    LimitInput in = input(FormulaType::UV2022);
    in.evaluatedFrom = QDate(2025, 9, 1);
    in.evaluatedTo = QDate(2025, 9, 30);
    const auto r = compute(in);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.message().contains(QStringLiteral("MaxUhr"))) << r.message().toStdString();
}

TEST_F(LimitComputationTest, BadInputAndEmptyPeriods)
{
    // The input is rebuilt before each case, so only one field is wrong at a time.
    LimitInput in = input(FormulaType::UV2022);
    in.referenceTo = in.referenceFrom.addDays(-1);
    EXPECT_EQ(compute(in).message(), QStringLiteral("Nejsou správně vyplněné vstupní hodnoty pro výběr."));
    in = input(FormulaType::UV2022);
    in.insurer = QStringLiteral("999");
    EXPECT_TRUE(compute(in).message().contains(QStringLiteral("999")));
    in = input(FormulaType::UV2022);
    in.facilityIcz = kBareFacility;
    EXPECT_TRUE(compute(in).message().contains(kBareFacility));
    in = input(FormulaType::UV2022);
    in.evaluatedFrom = QDate(2026, 1, 1);
    in.evaluatedTo = QDate(2026, 1, 31);
    // Only the start of this message is fixed.
    EXPECT_TRUE(
        compute(in).message().startsWith(QStringLiteral("Pro zadaná vstupní data nejsou žádné záznamy.")));
}

TEST_F(LimitComputationTest, PrintoutCarriesTheFiguresAndTheChart)
{
    const auto r = compute(input(FormulaType::UV2022));
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    // The chart path is passed through to the HTML as a file URL.
    const auto report = LimitPrint::report(t->programDir(),
                                           {input(FormulaType::UV2022), QStringLiteral("Rehabilitace Lipová"),
                                            *r, QStringLiteral("/tmp/graf.png")});
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_TRUE(report->html.contains(QStringLiteral("Výpočet dle Úhradové vyhlášky MZ pro rok 2022")));
    // The printout uses a decimal comma where the result strings use a point.
    EXPECT_TRUE(report->html.contains(QStringLiteral("1833,19 Kč")));
    EXPECT_TRUE(report->html.contains(QStringLiteral("(tj. 114,48 %)")));
    EXPECT_TRUE(report->html.contains(QStringLiteral("file:///tmp/graf.png")));
}

TEST_F(LimitComputationTest, EachConnectionHasItsOwnRows)
{
    // The tables must be prepared on a connection before fillProcedures fills them.
    ASSERT_TRUE(LimitComputation::prepareTables(db()).ok());
    LimitComputation mine(db(), input(FormulaType::UV2022));
    // The count is of procedure rows and not of Pocet: the reference period has 11 rows.
    ASSERT_EQ(mine.fillProcedures(LimitComputation::Period::Reference).valueOr(0), 11);

    auto other = t->openAnother();
    ASSERT_TRUE(LimitComputation::prepareTables(*other).ok());
    // The other connection sees an empty table even though this connection has just filled 11
    // rows.
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from VypUVx")).valueOr(-1).toInt(), 0);
    LimitComputation theirs(*other, input(FormulaType::UV2022));
    // Ten evaluated rows confirm that the other-insurer, contractual and KodZP 205 rows are left
    // out.
    ASSERT_EQ(theirs.fillProcedures(LimitComputation::Period::Evaluated).valueOr(0), 10);
    // After the other connection fills its table, this connection still sees only its own 11 rows.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from VypUVx")).valueOr(-1).toInt(), 11);
}

} // namespace
