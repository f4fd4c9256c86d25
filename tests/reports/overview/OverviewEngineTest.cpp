/*
 * Tests OverviewEngine and OverviewQueries on the OverviewPractice data, mostly by confirming
 * criteria text and reading back the rows and totals of each page. criteria parses key=value lines
 * and falls back to the initial criteria after recording a failure; days strips the year so the
 * tables can list MM-DD dates. A confirm replaces the pages, but a refused or failed confirm must
 * leave the previous pages, totals and selection, which several tests check by confirming twice in
 * a row. Other tests read the generated SQL to see which tables a count uses and whether the age
 * limits match the ages the server computes.
 */
#include "OverviewFixture.h"

#include "data/Dataset.h"
#include "reports/overview/OverviewEngine.h"

#include <QRegularExpression>

using namespace velmora;
using velmora::test::OverviewPractice;

namespace {

// After a parse failure the test goes on with the initial criteria, the expectation having
// recorded the failure.
OverviewCriteria criteria(const char* text)
{
    const auto c = OverviewCriteria::parse(QString::fromUtf8(text));
    EXPECT_TRUE(c.ok()) << c.message().toStdString();
    return c.valueOr(OverviewCriteria::initial());
}

QStringList list(const char* text)
{
    // Splits on spaces and drops empty parts, so an empty string gives an empty list.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One row of the selection table: the criteria text and, for each page, the values expected in
// order, separated by spaces.
struct Selection
{
    const char* criteria;
    const char* patients;   // birth numbers
    const char* referrals;  // referral dates (MM-DD)
    const char* procedures; // procedure dates (MM-DD)
    // Batch numbers (Davka) and invoice numbers (CisFa).
    const char* batches;
    const char* invoices;
};

// mid(5) drops the year and its dash, leaving MM-DD.
QStringList days(Dataset* page, const QString& field)
{
    QStringList out;
    for (const QString& d : OverviewPractice::column(page, field))
        out << d.mid(5);
    return out;
}

class OverviewSelections : public OverviewPractice
{
};

TEST_F(OverviewSelections, EachCriterionAndTheirCombinationsSelectTheKnownRows)
{
    // The empty criteria select the whole practice. Diag matches a prefix without regard to case,
    // and % and _ are plain characters: M5% selects only 02-10 while M selects three referrals.
    // Dates are accepted as yyyy-MM-dd and as d.M.yyyy, and batches and invoices change only with
    // some criteria such as KodZP, Druh or the dates.
    const Selection table[] = {
        {"", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10 01-12 01-25 02-12", "000101 000102", "000001"},
        {"RCPac=80", "8001011234", "01-05 02-10", "01-10 01-12 02-12", "000101 000102", "000001"},
        {"VekOd=60", "8552023456", "01-20", "01-25", "000101 000102", "000001"},
        {"VekDo=30", "", "02-15", "", "000101 000102", "000001"},
        {"Pohlavi=Z", "8552023456", "01-20 02-15", "01-25", "000101 000102", "000001"},
        {"Pohlavi=m", "8001011234", "01-05 02-10", "01-10 01-12 02-12", "000101 000102", "000001"},
        {"ICZOL=87654321", "8001011234", "02-10", "02-12", "000101 000102", "000001"},
        {"OdbOL=201", "8001011234 8552023456", "01-05 01-20 02-15", "01-10 01-12 01-25", "000101 000102", "000001"},
        {"ICZGL=87654321", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10 01-12 01-25 02-12",
         "000101 000102", "000001"},
        {"Diag=m54", "8001011234", "01-05 02-15", "01-10 01-12", "000101 000102", "000001"},
        {"Diag=M5%", "8001011234", "02-10", "02-12", "000101 000102", "000001"},
        {"Diag=M5_", "", "", "", "000101 000102", "000001"},
        {"Diag=M", "8001011234", "01-05 02-10 02-15", "01-10 01-12 02-12", "000101 000102", "000001"},
        {"KodZP=205", "8552023456", "01-20", "01-25", "", ""},
        {"TypPoj=2", "", "02-15", "", "", ""},
        {"Vykon=21221", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10 01-25 01-26 02-12",
         "000101 000102", "000001"},
        {"Druh=9", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "02-12", "000102", "000001"},
        {"Druh=0", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-12 01-25", "", "000001"},
        {"Druh=1", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10", "000101", "000001"},
        {"DatDo=2026-01-12", "8001011234", "", "01-12", "", ""},
        {"DatOd=1.1.2026\nDatDo=31.1.2026", "8001011234 8552023456", "01-05 01-20", "01-10 01-12 01-25", "000101", ""},
        {"ICZ=22222222", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "02-12", "000102", ""},
        {"Doklad=11", "8001011234", "01-05", "01-10", "000101", "000001"},
        {"Doklad=0000099", "", "", "", "", ""},
        {"DatPokr=2026-03-10", "8001011234", "01-05", "01-10 01-12", "000101 000102", "000001"},
        {"ZadUz=A", "8001011234", "02-10", "02-12", "000101 000102", "000001"},
        {"ZadUz=N", "8001011234 8552023456", "01-05 01-20 02-15", "01-10 01-12 01-25", "000101 000102", "000001"},
        {"Novy=A", "8001011234 8552023456", "01-05", "01-10 01-12", "000101 000102", "000001"},
        {"RhP=2", "8001011234", "02-10", "02-12", "000101 000102", "000001"},
        {"Davka=101", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10", "000101", "000001"},
        {"Faktura=N", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10 01-12 01-25 02-12", "000102",
         "000001"},
        {"Uhrazeno=A", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10 01-12 01-25 02-12",
         "000101 000102", ""},
        {"Splatnost=2026-02-14", "8001011234 8552023456", "01-05 01-20 02-10 02-15", "01-10 01-12 01-25 02-12",
         "000101 000102", ""},
        {"KodZP=111\nPohlavi=M\nDatOd=2026-02-01\nDatDo=2026-02-28", "8001011234", "02-10", "02-12", "000102", "000001"},
    };
    // true gives full access, needed for the batch and invoice pages.
    OverviewEngine engine(db(), true);
    for (const Selection& s : table) {
        SCOPED_TRACE(s.criteria);
        // The same engine serves every row, so each confirm must replace everything the previous
        // one left.
        const auto confirmed = engine.confirm(criteria(s.criteria));
        ASSERT_TRUE(confirmed.ok()) << confirmed.message().toStdString();
        EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Patients), QStringLiteral("RC")), list(s.patients));
        EXPECT_EQ(days(engine.page(OverviewPage::Referrals), QStringLiteral("DatumZad")), list(s.referrals));
        EXPECT_EQ(days(engine.page(OverviewPage::Procedures), QStringLiteral("Datum")), list(s.procedures));
        EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Batches), QStringLiteral("Davka")), list(s.batches));
        EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Invoices), QStringLiteral("CisFa")), list(s.invoices));
        const OverviewTotals& t = engine.totals();
        // Each totals count must equal the rows listed for its page.
        EXPECT_EQ(t.patients, list(s.patients).size());
        EXPECT_EQ(t.referrals, list(s.referrals).size());
        EXPECT_EQ(t.procedureRows, list(s.procedures).size());
        EXPECT_EQ(t.batches, list(s.batches).size());
        EXPECT_EQ(t.invoices, list(s.invoices).size());
    }
}

TEST_F(OverviewSelections, CountsAndSumsComeFromTheServerInWholeHalere)
{
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    const OverviewTotals& t = engine.totals();
    // The sums are read from the server; money is compared in whole haléře.
    EXPECT_EQ(t.referralPatients, 3);
    EXPECT_EQ(t.procedures, 7);
    EXPECT_EQ(t.minutes, 200);
    EXPECT_EQ(t.points, 650); // the cancelling entry is left out without a procedure code
    EXPECT_EQ(t.treatedPatients, 2);
    EXPECT_EQ(t.batchProcedures, 6);
    EXPECT_EQ(t.batchMinutes, 180);
    EXPECT_EQ(t.batchPoints, 600);
    // 63000 haléře is 630.00.
    EXPECT_EQ(t.batchAmount.halere(), 63000);
    EXPECT_EQ(t.invoicePoints, 500);
    EXPECT_EQ(t.invoiceAmount.halere(), 52500);

    ASSERT_TRUE(engine.confirm(criteria("Vykon=21221")).ok());
    EXPECT_EQ(engine.totals().points, 500);

    // No procedure is selected: the sums have no value rather than 0, while money still prints as
    // 0.00.
    ASSERT_TRUE(engine.confirm(criteria("Doklad=0000099")).ok());
    EXPECT_EQ(engine.totals().procedureRows, 0);
    EXPECT_FALSE(engine.totals().procedures.has_value());
    EXPECT_FALSE(engine.totals().points.has_value());
    EXPECT_FALSE(engine.totals().batchPoints.has_value());
    EXPECT_EQ(engine.totals().batchAmount.toString(), QStringLiteral("0.00"));
}

TEST_F(OverviewSelections, CorrectionsAreHandedBackAndBadCriteriaRefusedLeavingThePagesAsTheyWere)
{
    struct Case
    {
        const char* criteria;
        const char* field;
        QVariant expected;
    };
    // normalised fills a missing age limit with 0 or 999 and a missing date with the other date,
    // raises a negative age to 0, pads RhP to two and KodZP to three digits, upper-cases the sex
    // and drops any letter but M or Z.
    const Case corrections[] = {
        {"VekOd=60", "VekDo", 999},
        {"VekDo=15", "VekOd", 0},
        {"VekOd=-5\nVekDo=10", "VekOd", 0},
        {"DatDo=2026-01-12", "DatOd", QDate(2026, 1, 12)},
        {"DatOd=2026-01-12", "DatDo", QDate(2026, 1, 12)},
        {"RhP=3", "RhP", QStringLiteral("03")},
        {"KodZP=11", "KodZP", QStringLiteral("011")},
        {"Pohlavi=x", "Pohlavi", QString()},
        {"Pohlavi=z", "Pohlavi", QStringLiteral("Z")},
    };
    for (const Case& c : corrections) {
        SCOPED_TRACE(c.criteria);
        const auto n = criteria(c.criteria).normalised();
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(n->value(QLatin1String(c.field)), c.expected);
    }

    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(criteria("Pohlavi=M")).ok());
    // A quote, reversed age or date limits and a % in Doklad must each be refused with a message,
    // keeping the Pohlavi=M selection and its one patient.
    const char* refused[] = {"RCPac=80a'", "VekOd=50\nVekDo=20", "DatOd=2026-02-01\nDatDo=2026-01-01",
                             "KodZP=1'1", "Doklad=12%"};
    for (const char* r : refused) {
        SCOPED_TRACE(r);
        const auto result = engine.confirm(criteria(r));
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.message().isEmpty());
        EXPECT_EQ(engine.totals().patients, 1);
        EXPECT_EQ(engine.selection().text(QStringLiteral("Pohlavi")), QStringLiteral("M"));
    }
    // Unknown keys and impossible dates fail already in parse.
    EXPECT_FALSE(OverviewCriteria::parse(QStringLiteral("Neznamy=1")).ok());
    EXPECT_FALSE(OverviewCriteria::parse(QStringLiteral("DatOd=31.2.2026")).ok());
}

TEST_F(OverviewSelections, QuotesAndCzechLettersMatchLiterally)
{
    // The stored diagnosis holds a Czech letter, a quote, a backslash and an underscore.
    ASSERT_TRUE(db().exec(QStringLiteral("update Zadanky set Diag3=:d where DatumZad=:day"),
                          {{QStringLiteral(":d"), QStringLiteral("Č'\\_")}, {QStringLiteral(":day"), QDate(2026, 1, 20)}})
                    .ok());
    OverviewEngine engine(db(), true);
    // Lower-case č with the quote and backslash matches the stored prefix.
    ASSERT_TRUE(engine.confirm(criteria("Diag=č'\\")).ok());
    EXPECT_EQ(days(engine.page(OverviewPage::Referrals), QStringLiteral("DatumZad")), list("01-20"));
    // Without the backslash nothing matches, because _ stands only for itself.
    ASSERT_TRUE(engine.confirm(criteria("Diag=Č'_")).ok());
    EXPECT_EQ(engine.totals().referrals, 0);
}

TEST_F(OverviewSelections, TheSummaryKeepsItsThresholdsAndSortsByTheChosenColumn)
{
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    // More than one referral: only the man (two referrals with procedures, 350 points).
    EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Summary), QStringLiteral("RC")), list("8001011234"));
    EXPECT_EQ(engine.totals().frequentPatients, 1);
    EXPECT_EQ(engine.totals().frequentReferrals, 2);

    // Pocet=0 drops that threshold, so both patients appear, highest count first.
    ASSERT_TRUE(engine.confirm(criteria("Pocet=0")).ok());
    Dataset* summary = engine.page(OverviewPage::Summary);
    ASSERT_EQ(summary->recordCount(), 2);
    EXPECT_EQ(summary->record(0).trimmed(QStringLiteral("RC")), QStringLiteral("8001011234"));
    EXPECT_EQ(summary->record(0).integer(QStringLiteral("Body")), 350);
    EXPECT_EQ(summary->record(1).integer(QStringLiteral("Body")), 200); // the cancelling entry counts here
    EXPECT_EQ(engine.totals().frequentReferrals, 3);

    // sortSummary reorders the page in place and remembers the order.
    ASSERT_TRUE(engine.sortSummary(SummaryOrder::ByName).ok());
    summary = engine.page(OverviewPage::Summary);
    EXPECT_EQ(summary->record(0).trimmed(QStringLiteral("CeleJmeno")), QStringLiteral("NOVÁK Jana"));
    ASSERT_TRUE(engine.sortSummary(SummaryOrder::ByBirthNumber).ok());
    EXPECT_EQ(engine.page(OverviewPage::Summary)->record(0).trimmed(QStringLiteral("RC")), QStringLiteral("8001011234"));
    EXPECT_EQ(engine.summaryOrder(), SummaryOrder::ByBirthNumber);

    // A new confirm returns the order to ByCount; Body=250 drops the patient with 200 points.
    ASSERT_TRUE(engine.confirm(criteria("Pocet=0\nBody=250")).ok());
    EXPECT_EQ(engine.totals().frequentPatients, 1);
    EXPECT_EQ(engine.summaryOrder(), SummaryOrder::ByCount);
    ASSERT_TRUE(engine.confirm(criteria("Pocet=0\nKodZP=205")).ok());
    EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Summary), QStringLiteral("RC")), list("8552023456"));
    ASSERT_TRUE(engine.confirm(criteria("Pocet=0\nDatOd=2026-02-01\nDatDo=2026-02-28")).ok());
    // In February the man has a single referral.
    EXPECT_EQ(engine.page(OverviewPage::Summary)->record(0).integer(QStringLiteral("Pocet")), 1);
}

TEST_F(OverviewSelections, WithoutFullAccessNoFinancialDataIsRead)
{
    // Without full access the batch and invoice pages are null and points have no value, but the
    // procedure count is still read.
    OverviewEngine engine(db(), false);
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    EXPECT_EQ(engine.page(OverviewPage::Batches), nullptr);
    EXPECT_EQ(engine.page(OverviewPage::Invoices), nullptr);
    EXPECT_FALSE(engine.totals().points.has_value());
    EXPECT_EQ(engine.totals().batches, 0);
    EXPECT_EQ(engine.totals().invoiceAmount.halere(), 0);
    EXPECT_EQ(engine.totals().procedures, 7);
    // No column of these pages shows points without full access.
    for (OverviewPage page : {OverviewPage::Procedures, OverviewPage::Summary})
        for (const OverviewColumn& c : OverviewPages::columns(page, false))
            EXPECT_NE(c.field, QStringLiteral("Body"));
}

TEST_F(OverviewSelections, RecordsWithoutDependantsAndBack)
{
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(criteria("Pohlavi=M")).ok());
    // Within Pohlavi=M only records without dependants remain: patient 9001015555, the referral of
    // 02-15 and invoice 000002, and there is no procedures page.
    ASSERT_TRUE(engine.setWithoutDependants(true).ok());
    EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Patients), QStringLiteral("RC")), list("9001015555"));
    EXPECT_EQ(days(engine.page(OverviewPage::Referrals), QStringLiteral("DatumZad")), list("02-15"));
    EXPECT_EQ(engine.totals().referralPatients, 1);
    EXPECT_EQ(OverviewPractice::column(engine.page(OverviewPage::Invoices), QStringLiteral("CisFa")), list("000002"));
    EXPECT_EQ(engine.totals().invoicePoints, 100);
    EXPECT_EQ(engine.totals().invoiceAmount.halere(), 9800);
    EXPECT_EQ(engine.page(OverviewPage::Procedures), nullptr);
    EXPECT_EQ(engine.totals().procedureRows, 0);

    ASSERT_TRUE(engine.setWithoutDependants(false).ok());
    EXPECT_FALSE(engine.withoutDependants());
    EXPECT_EQ(engine.totals().patients, 1); // the selection acts again
}

TEST_F(OverviewSelections, AFailedRebuildKeepsThePreviousPagesAndSaysWhyInCzech)
{
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(criteria("KodZP=205")).ok());
    // Closing the database makes the next confirm fail.
    db().close();
    const auto failed = engine.confirm(OverviewCriteria::initial());
    ASSERT_FALSE(failed.ok());
    // The message starts with a Czech sentence, and pages, totals and the KodZP=205 selection must
    // stay as they were.
    EXPECT_TRUE(failed.message().startsWith(QStringLiteral("Přehledy se nepodařilo přepočítat"))) << failed.message().toStdString();
    EXPECT_EQ(engine.totals().patients, 1);
    EXPECT_EQ(engine.selection().text(QStringLiteral("KodZP")), QStringLiteral("205"));
    EXPECT_EQ(engine.page(OverviewPage::Patients)->recordCount(), 1);
}

TEST_F(OverviewSelections, ProceduresOfAStaffCodeMissingFromTheStaffListStillCount)
{
    // Staff code 09 is not in the staff list; its procedure of 12.1. must still be counted.
    ASSERT_TRUE(db().exec(QStringLiteral("update Vykony set RHPrac='09' where Vykony.Datum=:d"),
                          {{QStringLiteral(":d"), QDate(2026, 1, 12)}})
                    .ok());
    OverviewEngine engine(db(), true);
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    EXPECT_EQ(days(engine.page(OverviewPage::Procedures), QStringLiteral("Datum")), list("01-10 01-12 01-25 02-12"));
    EXPECT_EQ(engine.totals().procedures, 7);
    // A facility still selects only the procedures of its known staff.
    ASSERT_TRUE(engine.confirm(criteria("ICZ=11111111")).ok());
    EXPECT_EQ(days(engine.page(OverviewPage::Procedures), QStringLiteral("Datum")), list("01-10 01-25"));
}

TEST_F(OverviewSelections, CountsReadOnlyTheTablesTheirConditionsNeed)
{
    // Every table the procedures count reads, joined or in a subquery; a join kept for the page's columns
    // alone would make each count read it for nothing.
    const struct
    {
        const char* criteria;
        const char* read;
    } cases[] = {
        {"", "Vykony"},
        {"ICZ=11111111", "Vykony Pracov"},
        {"OdbOL=201", "Vykony Zadanky Lekari"},
        {"Pohlavi=Z\nZadUz=A", "Vykony Pacienti Zadanky"},
        {"TypPoj=1\nVekOd=60\nVekDo=99", "Vykony Pacienti"},
    };
    // Captures each table name that follows from or join in the count's SQL.
    const QRegularExpression table(QStringLiteral("\\b(?:from|join) (\\w+)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criteria);
        // countText puts the given select list in front of the statement's conditions.
        const OverviewStatement s = OverviewQueries(db().dialect(), *criteria(c.criteria).normalised()).procedures();
        QStringList read;
        for (auto m = table.globalMatch(s.countText(QStringLiteral("select count(*)"))); m.hasNext();)
            read << m.next().captured(1);
        // The tables are compared in the order the SQL names them.
        EXPECT_EQ(read, list(c.read));
    }
}

TEST_F(OverviewSelections, AgeLimitsSelectTheAgesTheServerComputes)
{
    // Birth dates around the limits (days before today; -10 and -400: a date ahead, as typing errors
    // leave them), each patient's age as the page shows it against the limits of the selection.
    const int daysBefore[] = {-400, -10, 0, 364, 365, 729, 730, 21899, 21900, 22264, 22265, 36499, 36500};
    // The birth number is 99 followed by days + 1000 padded to eight digits, distinct for each
    // case and without a minus sign for -400 (9900000600).
    for (const int days : daysBefore)
        ASSERT_TRUE(db().exec(QStringLiteral("insert into Pacienti (RC, Prijmeni, DatNar) values (:rc, 'HRANICE', :nar)"),
                              {{QStringLiteral(":rc"), QStringLiteral("99%1").arg(days + 1000, 8, 10, QLatin1Char('0'))},
                               {QStringLiteral(":nar"), QDate::currentDate().addDays(-days)}})
                        .ok());
    const char* limits[] = {"VekOd=0\nVekDo=0", "VekOd=1\nVekDo=1", "VekOd=60", "VekOd=0\nVekDo=60", "VekDo=99"};
    for (const char* limit : limits) {
        SCOPED_TRACE(limit);
        const OverviewCriteria c = *criteria(limit).normalised();
        const OverviewStatement selected = OverviewQueries(db().dialect(), c).selectedPatients();
        // The expected age is the server's day difference from DatNar to today divided by 365.
        const QString age = QStringLiteral("(%1)/365").arg(
            db().dialect().dateDiffDays(QStringLiteral("DatNar"), db().dialect().today()));
        auto expected = db().query(QStringLiteral("select count(*) from Pacienti where Prijmeni='HRANICE' and %1 "
                                                  "between :od and :do")
                                       .arg(age),
                                   {{QStringLiteral(":od"), *c.number(QStringLiteral("VekOd"))},
                                    {QStringLiteral(":do"), *c.number(QStringLiteral("VekDo"))}});
        auto found = db().query(QStringLiteral("select count(*) from Pacienti where Prijmeni='HRANICE' and "
                                               "IDPacienta in (%1)")
                                    .arg(selected.text()),
                                selected.params);
        ASSERT_TRUE(expected && expected->next() && found && found->next());
        // Each limit must select at least one boundary patient, so the equality cannot pass on two
        // zeros.
        EXPECT_GT(expected->value(0).toInt(), 0);
        EXPECT_EQ(found->value(0).toInt(), expected->value(0).toInt());
    }
}

TEST_F(OverviewSelections, TheNextVisitDayIsRemembered)
{
    OverviewEngine engine(db(), true);
    // A DatPokr criterion sets hadNextVisitDay; confirming the initial criteria clears it again.
    ASSERT_TRUE(engine.confirm(criteria("DatPokr=10.3.2026")).ok());
    EXPECT_TRUE(engine.hadNextVisitDay());
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());
    EXPECT_FALSE(engine.hadNextVisitDay());
}

} // namespace
