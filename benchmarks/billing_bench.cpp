// The monthly billing of a large practice on generated data: the pre-computation, then creating every
// batch and writing its files, each beside the time the engine alone needs to select the same rows with
// the same joins. Prints every run and the medians.
//   billing_bench [procedures] [host:port] [--runs N] [--history MONTHS]
//   billing_bench --practice DIR [--runs N]
//     procedures  billable procedures of the month (default 10000, 100 to 1000000)
//     host:port   PostgreSQL (user postgres), a scratch database dropped afterwards; SQLite without it
//     --runs      runs to take the medians of (default 5, 1 to 50)
//     --history   earlier months of the same size already billed, in the tables too (default 12, 0 to 60)
//     --practice  instead of generated rows, the practice of that program folder (velmora-admin demo):
//                 its first facility bills the month before its newest procedure, which must be unbilled
#include "BenchArguments.h"
#include "BulkInsert.h"
#include "PracticeDatabase.h"
#include "ScratchDatabase.h"
#include "billing/BatchComputation.h"
#include "billing/BatchCreation.h"
#include "billing/BatchFile.h"
#include "data/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>

using namespace velmora;
using namespace velmora::billing;
using velmora::bench::insertRows;
using velmora::bench::mark;

namespace {

// The facility that is billed: the first Param row, and staff "01".."08", carry this number.
const QString kFacility = QStringLiteral("11111111");
// The end of the billed month. The history months count back from it, and the after-cutoff rows
// lie one to ten days beyond it.
const QDate kCutoff(2026, 3, 31);
// Billable row r belongs to referral r / 10, so there are ceil(procedures / 10) referrals.
constexpr int kProceduresPerReferral = 10;
constexpr int kStaff = 8; // "01".."08" of the facility; "09" works for another one
// Doctor k has the ICZ 20000000 + k*101. Lekari and the referrals use this same formula.
constexpr int kDoctors = 40;

// The shares add up to 100 (52+7+12+10+4+11+4), and insurer() relies on that.
struct Insurer
{
    const char* code;
    int sharePercent;
    // Kept as text and written as it stands into ZdrPoj.HodBodu and into the history batches.
    const char* pointValue;
    const char* district; // null: an insurer without district code
};
// The seven insurers of the shipped code list, with a large one as in real practices.
constexpr std::array<Insurer, 7> kInsurers = {{{"111", 52, "1.05", "3201"},
                                               {"201", 7, "1.02", nullptr},
                                               {"205", 12, "0.98", "7101"},
                                               {"207", 10, "1.00", nullptr},
                                               {"209", 4, "1.03", nullptr},
                                               {"211", 11, "0.99", "1301"},
                                               {"213", 4, "1.01", nullptr}}};

// Minutes and points go into VykUziv and into each procedure's JMinuty and JBody. The group is
// three characters, padded with a space.
struct Code
{
    const char* code;
    int minutes;
    int points;
    const char* group;
};
constexpr std::array<Code, 8> kCodes = {{{"21111", 30, 100, "FT "},
                                         {"21113", 20, 60, "FT "},
                                         {"21001", 10, 40, "FT "},
                                         {"21211", 15, 50, "LTV"},
                                         {"21213", 15, 50, "LTV"},
                                         {"21215", 15, 50, "LTV"},
                                         {"21221", 15, 50, "LTV"},
                                         {"09556", 30, 150, "KR "}}};
// There are eight entries, and the referrals pick them with row % 8.
const char* const kDiagnoses[] = {"M545", "M542", "M751", "M170", "S8260", "G550", "M4806", "M796"};

// The defaults match the fallbacks given to readArguments and the usage text.
struct Options
{
    int procedures = 10000;
    QString server;
    int runs = 5;
    int history = 12;
    QString practice;
};

// Refuses what would make an empty or meaningless run instead of timing nothing.
std::optional<Options> parseOptions(const QStringList& args)
{
    // Filled by readArguments with name, value, name, value.
    QStringList pairs;
    const auto common = bench::readArguments(args, 10000, 100, 1000000, &pairs);
    if (!common)
        return std::nullopt;
    Options o;
    o.procedures = common->count;
    o.server = common->server;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const QString& name = pairs[i];
        if (name == QLatin1String("--runs")) {
            const auto runs = bench::number(pairs[i + 1], 1, 50);
            if (!runs) {
                std::fprintf(stderr, "--runs takes a number from 1 to 50\n");
                return std::nullopt;
            }
            o.runs = *runs;
        } else if (name == QLatin1String("--practice")) {
            // The folder is not checked here; openPractice refuses a missing one.
            o.practice = pairs[i + 1];
        } else if (name == QLatin1String("--history")) {
            const auto months = bench::number(pairs[i + 1], 0, 60);
            if (!months) {
                std::fprintf(stderr, "--history takes a number of months from 0 to 60\n");
                return std::nullopt;
            }
            o.history = *months;
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(name));
            return std::nullopt;
        }
    }
    // Words that are not option pairs mean a count was given: "--practice d 5000" has 3 words but
    // only 2 in pairs, so it is refused.
    if (!o.practice.isEmpty() && (!o.server.isEmpty() || args.size() > pairs.size())) {
        std::fprintf(stderr, "--practice takes neither a count nor a server\n");
        return std::nullopt;
    }
    return o;
}

// The generated practice: which patient has which insurer, which referral which patient, and what each
// procedure of the month is. Every number comes from the row's index, so the counts can be checked.
class Practice
{
public:
    // With 10000 procedures: 1000 referrals, 800 public patients, 200 rows of each noise kind and
    // 20 contract patients. With 100 procedures: 10, 8, 2 and 1, because the max(1, ...) calls
    // keep every divisor above zero.
    explicit Practice(int procedures)
        : m_procedures(procedures),
          m_referrals((procedures + kProceduresPerReferral - 1) / kProceduresPerReferral),
          m_patients(std::max(1, m_referrals * 4 / 5)), m_noise(std::max(1, procedures / 50)),
          m_contractPatients(std::max(1, m_noise / kProceduresPerReferral))
    {
    }

    int procedures() const { return m_procedures; }
    int referrals() const { return m_referrals; }

    // Patients 0..m_patients-1 are publicly insured; the rest have contractual insurance (type 2).
    int allPatients() const { return m_patients + m_contractPatients; }
    // A patient counts as a contract patient by index alone; fillPractice writes TypPoj "2" for
    // these patients.
    bool contract(int patient) const { return patient >= m_patients; }
    int insurer(int patient) const
    {
        // 37 and 100 share no factor, so every 100 consecutive patients take slots 0..99 once
        // each, and the shares hold exactly per hundred. For example, patient 2 gets slot 74;
        // subtracting 52, 7 and 12 leaves 3, which is below 10, so the insurer is index 3, "207".
        int slot = (patient * 37) % 100;
        for (int i = 0; i < int(kInsurers.size()); ++i) {
            if (slot < kInsurers[i].sharePercent)
                return i;
            slot -= kInsurers[i].sharePercent;
        }
        // Not reached while the shares add up to 100.
        return 0;
    }
    // Referrals beyond m_referrals belong to the contract patients, one each. A patient of the first
    // quarter has two referrals this month, so two documents in the batch.
    int allReferrals() const { return m_referrals + m_contractPatients; }
    int patientOf(int referral) const
    {
        // With 1000 referrals and 800 patients, referral 850 goes to patient 50. Referral 1005
        // goes to contract patient 805.
        return referral < m_referrals ? referral % m_patients : m_patients + (referral - m_referrals);
    }

    // The month's rows: the billable procedures, then the same number of each kind of row a batch of
    // this facility, type and cut-off leaves out.
    enum class Kind
    {
        Billable,
        OtherFacility,
        AfterCutoff,
        Contract
    };
    // 10000 procedures give 10600 rows.
    int monthRows() const { return m_procedures + 3 * m_noise; }
    Kind kind(int row) const
    {
        if (row < m_procedures)
            return Kind::Billable;
        // The rows after the billable ones form three blocks of m_noise, numbered 1..3 in enum
        // order. With 10000 procedures, rows 10000..10199 are OtherFacility, rows 10200..10399
        // AfterCutoff and rows 10400..10599 Contract.
        return Kind(1 + (row - m_procedures) / m_noise);
    }
    int referralOf(int row) const
    {
        switch (kind(row)) {
        case Kind::Billable:
            // Ten consecutive rows per referral: rows 0..9 belong to referral 0.
            return row / kProceduresPerReferral;
        case Kind::Contract:
            // Contract rows are spread over the contract referrals, whose patients have TypPoj
            // "2".
            return m_referrals + row % m_contractPatients;
        default:
            // The other noise rows reuse public referrals, so they share patients and insurers
            // with billable rows. Only their staff or their date keeps them out of the batch.
            return (row * 31) % m_referrals;
        }
    }
    // About one procedure in fifty was released from an earlier batch for correction.
    bool corrective(int row) const { return kind(row) == Kind::Billable && row % 50 == 17; }
    // Row 5 counts 12 and row 13 counts 2. Row 0 also counts 2, since 0 % 13 is 0.
    int count(int row) const { return row % 97 == 5 ? 12 : row % 13 == 0 ? 2 : 1; }

    // The batches a run must make: a regular and a corrective one per insurer that has such rows.
    int expectedBatches() const
    {
        // Each distinct (insurer, corrective) pair among the billable rows is one batch, so the
        // size of the set is the batch count.
        std::set<std::pair<int, bool>> batches;
        for (int row = 0; row < m_procedures; ++row)
            batches.insert({insurer(patientOf(referralOf(row))), corrective(row)});
        return int(batches.size());
    }

private:
    int m_procedures;
    int m_referrals;
    int m_patients;
    int m_noise;
    int m_contractPatients;
};

// The LL literal keeps 6000000000, which exceeds a 32-bit int, in long long arithmetic.
QString birthNumber(int patient)
{
    // Every twentieth patient was born before 1954 and has a nine-digit birth number.
    return patient % 20 == 0 ? QString::number(400000000 + patient) : QString::number(6000000000LL + patient);
}

QString staffOf(int referral)
{
    // 1 + referral % 8 is always one digit, so the result is always "01".."08".
    return QStringLiteral("0%1").arg(1 + referral % kStaff);
}

// The batch of insurer `insurer` in the history month `month` (0 = the month before the billed one).
int historyBatchId(int month, int insurer)
{
    return month * int(kInsurers.size()) + insurer + 1;
}
QString historyBatchNumber(int month, int insurer)
{
    // The insurer's index plus one, padded to two digits: insurer 0 adds "01".
    return BatchCreation::numberPrefix(kCutoff.addMonths(-1 - month)) +
           QStringLiteral("%1").arg(insurer + 1, 2, 10, QLatin1Char('0'));
}

// Prepares the lookup tables the batches read. The insurers already exist in the new database and
// only get a point value and a district here. The two Param rows make kFacility the first
// facility, and "09" works for the second.
Status fillCodeLists(Database& db)
{
    for (const Insurer& z : kInsurers) {
        auto r = db.exec(QStringLiteral("update ZdrPoj set HodBodu=:h, KodOkr=:okr where KodZP=:zp"),
                         {{QStringLiteral(":h"), QString::fromLatin1(z.pointValue)},
                          {QStringLiteral(":okr"), z.district ? QVariant(QString::fromLatin1(z.district))
                                                              : QVariant(QMetaType(QMetaType::QString))},
                          {QStringLiteral(":zp"), QString::fromLatin1(z.code)}});
        if (!r)
            return r.status();
        // The update must change exactly one row; zero means the code list lacks that insurer.
        if (*r != 1)
            return Status::failure(QStringLiteral("insurer %1 is missing from the new database").arg(z.code));
    }
    const char* rows[] = {
        "insert into Param (Nazev, Ulice, Misto, PSC, ICO, SmlZariz, SmlPrac, SmlOdb, Faktura) values "
        "('Rehabilitace Lipová', 'Lipová 12', 'Brno', '60200', '12345679', '11111111', '11111112', '902', "
        "'000001'), "
        "('Rehabilitace Dubová', 'Dubová 3', 'Brno', '60300', '23456781', '33333333', '33333334', '902', "
        "'000001')",
        "insert into Pracov (Kod, Prijmeni, Jmeno, Odbornost, ICZ, UzP) values "
        "('01', 'SVOBODOVÁ', 'Eva', '902', '11111111', 'A'), ('02', 'DVOŘÁK', 'Petr', '902', '11111111', "
        "'U'), "
        "('03', 'NOVÁ', 'Ida', '902', '11111111', 'U'), ('04', 'KRÁL', 'Jiří', '902', '11111111', 'U'), "
        "('05', 'MALÁ', 'Olga', '902', '11111111', 'U'), ('06', 'BENEŠ', 'Aleš', '902', '11111111', 'U'), "
        "('07', 'POSPÍŠILOVÁ', 'Věra', '902', '11111111', 'U'), ('08', 'HÁJEK', 'Tomáš', '902', '11111111', "
        "'U'), "
        "('09', 'JELÍNKOVÁ', 'Ema', '902', '33333333', 'U')",
    };
    // fromUtf8 keeps the diacritics of the literal names.
    for (const char* sql : rows)
        if (auto r = db.exec(QString::fromUtf8(sql)); !r)
            return r.status();
    Status s =
        insertRows(db, QStringLiteral("insert into VykUziv (Vykon, Odbornost, Minuty, Body, Vykaz) values "),
                   QStringLiteral("(:v%1, '902', :m%1, :b%1, :g%1)"), int(kCodes.size()),
                   [](int row, int i, SqlParams& p) {
                       // row indexes the table, and i names the placeholder inside the current
                       // statement.
                       p.insert(mark("v", i), QString::fromLatin1(kCodes[row].code));
                       p.insert(mark("m", i), kCodes[row].minutes);
                       p.insert(mark("b", i), kCodes[row].points);
                       p.insert(mark("g", i), QString::fromLatin1(kCodes[row].group));
                   });
    if (s)
        s = insertRows(db, QStringLiteral("insert into Diagnozy (KodDiag, Nazev) values "),
                       QStringLiteral("(:d%1, 'Diagnóza')"), int(std::size(kDiagnoses)),
                       [](int row, int i, SqlParams& p) {
                           p.insert(mark("d", i), QString::fromLatin1(kDiagnoses[row]));
                       });
    if (s)
        s = insertRows(
            db,
            QStringLiteral("insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost) values "),
            QStringLiteral("(:icz%1, 'MUDr.', 'LÉKAŘ', 'Jan', :odb%1, 0)"), kDoctors,
            [](int row, int i, SqlParams& p) {
                p.insert(mark("icz", i), QString::number(20000000 + row * 101));
                // Every third doctor gets specialty "001"; the others get "607".
                p.insert(mark("odb", i), row % 3 == 0 ? QStringLiteral("001") : QStringLiteral("607"));
            });
    return s;
}

// Inserts the patients, then the referrals. Both use the row index + 1 as the key that
// bindProcedure and the referrals write as PKPacienta and PKZadanky.
Status fillPractice(Database& db, const Practice& practice)
{
    Status s = insertRows(
        db, QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, DatNar, KodZP, TypPoj) values "),
        QStringLiteral("(:rc%1, 'PACIENTOVÁ', 'Jana', :dn%1, :zp%1, :typ%1)"), practice.allPatients(),
        [&](int row, int i, SqlParams& p) {
            p.insert(mark("rc", i), birthNumber(row));
            // Birth dates cycle over 25000 days from 1940-01-01.
            p.insert(mark("dn", i), QDate(1940, 1, 1).addDays(row % 25000));
            p.insert(mark("zp", i), QString::fromLatin1(kInsurers[practice.insurer(row)].code));
            p.insert(mark("typ", i), practice.contract(row) ? QStringLiteral("2") : QStringLiteral("1"));
        });
    if (s)
        s = insertRows(
            db,
            QStringLiteral("insert into Zadanky (PKPacienta, RC, Novy, KodZP, LekarICZ, GarantICZ, DatumZad, "
                           "DiagZakl, Diag1, Diag2, Diag3, KodPrac, Uzavrena, UzavTisk) values "),
            QStringLiteral("(:p%1, :rc%1, 0, :zp%1, :l%1, :l%1, :d%1, :dz%1, :da%1, :db%1, '', :k%1, 0, 0)"),
            practice.allReferrals(), [&](int row, int i, SqlParams& p) {
                const int patient = practice.patientOf(row);
                // The key of patient index p is taken as p + 1, the same numbering bindProcedure
                // uses.
                p.insert(mark("p", i), patient + 1);
                p.insert(mark("rc", i), birthNumber(patient));
                p.insert(mark("zp", i), QString::fromLatin1(kInsurers[practice.insurer(patient)].code));
                // The referring doctor cycles through the 40 doctors and also stands as guarantor.
                p.insert(mark("l", i), QString::number(20000000 + (row % kDoctors) * 101));
                // Referrals are dated in February 2026, before the billed month.
                p.insert(mark("d", i), QDate(2026, 2, 1).addDays(row % 28));
                p.insert(mark("dz", i), QString::fromLatin1(kDiagnoses[row % 8]));
                // A third of the referrals have secondary diagnoses (records G).
                p.insert(mark("da", i),
                         row % 3 == 0 ? QString::fromLatin1(kDiagnoses[(row + 1) % 8]) : QString());
                p.insert(mark("db", i),
                         row % 9 == 0 ? QString::fromLatin1(kDiagnoses[(row + 2) % 8]) : QString());
                // The worker of referral r is the same staffOf(r) that its procedures get in
                // fillHistory and fillMonth.
                p.insert(mark("k", i), staffOf(row));
            });
    return s;
}

// Shared by the history and the month. It has 14 placeholders per row, so a full statement of 250
// rows binds 3500 values.
const QString kProcedureInsert = QStringLiteral(
    "insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, JBody, RHPrac, "
    "PKDavky, PorD, Davka, Doklad) values ");
const QString kProcedureRow = QStringLiteral(
    "(:p%1, :z%1, :zp%1, :por%1, :d%1, :v%1, :n%1, :m%1, :b%1, :s%1, :id%1, :pord%1, :davka%1, :dokl%1)");

// Binds the columns that the history and the month share; callers add the count, staff, batch id,
// PorD, batch number and document. A referral's procedures vary in code through (referral*7 + n) %
// 8.
void bindProcedure(SqlParams& p, int i, const Practice& practice, int referral, int n, const QDate& date)
{
    const int patient = practice.patientOf(referral);
    const Code& code = kCodes[(referral * 7 + n) % kCodes.size()];
    p.insert(mark("p", i), patient + 1);
    p.insert(mark("z", i), referral + 1);
    p.insert(mark("zp", i), QString::fromLatin1(kInsurers[practice.insurer(patient)].code));
    // n is below 10 for both callers, so Poradi runs "001".."010".
    p.insert(mark("por", i), QStringLiteral("%1").arg(n % 1000 + 1, 3, 10, QLatin1Char('0')));
    p.insert(mark("d", i), date);
    p.insert(mark("v", i), QString::fromLatin1(code.code));
    p.insert(mark("m", i), code.minutes);
    p.insert(mark("b", i), code.points);
}

// The earlier months, billed: their batches and their procedures, so the month's rows are found among
// many others as in a database of some years.
Status fillHistory(Database& db, const Practice& practice, int months)
{
    // One batch per insurer and month: 12 months make 84 DavkyZP rows.
    const int batches = months * int(kInsurers.size());
    Status s = insertRows(
        db,
        QStringLiteral("insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, "
                       "HodBodu, Faktura) values "),
        QStringLiteral("(:icz%1, :davka%1, :zp%1, '1', '1', :d%1, 0, 0, 0, :h%1, 0)"), batches,
        [&](int row, int i, SqlParams& p) {
            const int month = row / int(kInsurers.size());
            const int insurer = row % int(kInsurers.size());
            p.insert(mark("icz", i), kFacility);
            p.insert(mark("davka", i), historyBatchNumber(month, insurer));
            p.insert(mark("zp", i), QString::fromLatin1(kInsurers[insurer].code));
            const QDate first = kCutoff.addMonths(-1 - month);
            // Month 0 is February: kCutoff.addMonths(-1) is 2026-02-28, the last day of that
            // month.
            p.insert(mark("d", i), QDate(first.year(), first.month(), first.daysInMonth()));
            p.insert(mark("h", i), QString::fromLatin1(kInsurers[insurer].pointValue));
        });
    // Each history month repeats the layout of the billable rows of the billed month, with every
    // row already billed.
    if (s)
        s = insertRows(db, kProcedureInsert, kProcedureRow, months * practice.procedures(),
                       [&](int row, int i, SqlParams& p) {
                           const int month = row / practice.procedures();
                           const int inMonth = row % practice.procedures();
                           const int referral = inMonth / kProceduresPerReferral;
                           const int insurer = practice.insurer(practice.patientOf(referral));
                           const QDate first = kCutoff.addMonths(-1 - month);
                           bindProcedure(p, i, practice, referral, inMonth % kProceduresPerReferral,
                                         QDate(first.year(), first.month(), 1 + inMonth % 28));
                           p.insert(mark("n", i), practice.count(inMonth));
                           p.insert(mark("s", i), staffOf(referral));
                           // Links the row to the batch its insurer got that month, by the same
                           // numbering the DavkyZP insert follows.
                           p.insert(mark("id", i), historyBatchId(month, insurer));
                           p.insert(mark("pord", i), 1);
                           p.insert(mark("davka", i), historyBatchNumber(month, insurer));
                           // Four digits of the batch id, then three of the referral. Month 0,
                           // insurer 3 and referral 1234 give "0004" + "234" = "0004234".
                           p.insert(mark("dokl", i),
                                    QStringLiteral("%1%2")
                                        .arg(historyBatchId(month, insurer) % 10000, 4, 10, QLatin1Char('0'))
                                        .arg(referral % 1000, 3, 10, QLatin1Char('0')));
                       });
    return s;
}

// The unbilled month: the billable rows first, then the three noise blocks, laid out by Practice.
Status fillMonth(Database& db, const Practice& practice)
{
    return insertRows(db, kProcedureInsert, kProcedureRow, practice.monthRows(),
                      [&](int row, int i, SqlParams& p) {
                          const int referral = practice.referralOf(row);
                          const Practice::Kind kind = practice.kind(row);
                          // After-cutoff rows fall on April 1..10. All others fall on March 1..31;
                          // referral 0, row 0 falls on March 1.
                          const QDate date = kind == Practice::Kind::AfterCutoff
                                                 ? kCutoff.addDays(1 + row % 10)
                                                 : QDate(2026, 3, 1 + (referral * 7 + row * 3) % 31);
                          bindProcedure(p, i, practice, referral, row % kProceduresPerReferral, date);
                          p.insert(mark("n", i), practice.count(row));
                          // "09" works for facility 33333333, so these rows belong to another
                          // facility.
                          p.insert(mark("s", i), kind == Practice::Kind::OtherFacility ? QStringLiteral("09")
                                                                                       : staffOf(referral));
                          // These unbilled values are the ones runOnce's reset writes back.
                          p.insert(mark("id", i), 0);
                          // PorD 1 marks the corrective rows. The reset in runOnce lowers PorD by
                          // one for every billed row.
                          p.insert(mark("pord", i), practice.corrective(row) ? 1 : 0);
                          p.insert(mark("davka", i), QStringLiteral("000000"));
                          p.insert(mark("dokl", i), QStringLiteral("0000000"));
                      });
}

Status fill(Database& db, const Practice& practice, int history)
{
    // All inserts share one transaction and are committed only if every step succeeds.
    Transaction t(db);
    Status s = t.status();
    if (s)
        s = fillCodeLists(db);
    if (s)
        s = fillPractice(db, practice);
    if (s)
        s = fillHistory(db, practice, history);
    if (s)
        s = fillMonth(db, practice);
    if (s)
        s = t.commit();
    if (s && db.engine() == Engine::PostgreSQL)
        s = db.exec(QStringLiteral("analyze")).status();
    return s;
}

// Runs a select and reads every value of every row, as a caller that uses the rows would.
Result<int> readAll(Database& db, const QString& sql, const SqlParams& params)
{
    auto q = db.query(sql, params);
    if (!q)
        return q.status();
    int rows = 0;
    const int columns = q->record().count();
    while (q->next()) {
        for (int c = 0; c < columns; ++c)
            q->value(c);
        ++rows;
    }
    return rows;
}

// What one run bills and must find billed afterwards.
struct Expectation
{
    // Facility, cut-off and insurance type "1".
    BatchRequest request;
    int batches = 0;
    int procedures = 0;
};

Expectation expectationOf(const Practice& practice)
{
    // For the generated case the answer follows from Practice: its batch count and its billable
    // rows.
    return {{kFacility, kCutoff, QStringLiteral("1")}, practice.expectedBatches(), practice.procedures()};
}

// The month before the newest procedure of an existing practice, for its first facility.
Result<Expectation> expectationOf(Database& db)
{
    // The first row by IDParam is the first facility.
    auto facility = db.scalar(QStringLiteral("select SmlZariz from Param order by IDParam"));
    if (!facility)
        return facility.status();
    auto newest = db.scalar(QStringLiteral("select max(Datum) from Vykony"));
    if (!newest)
        return newest.status();
    const QDate last = newest->toDate();
    if (!last.isValid())
        return Status::failure(QStringLiteral("the practice has no procedures"));
    // The cut-off is the last day of the month before the newest procedure: a newest date of
    // 2026-05-14 gives 2026-04-30.
    Expectation e{{facility->toString().trimmed(), QDate(last.year(), last.month(), 1).addDays(-1),
                   QStringLiteral("1")}};
    // One batch per insurer and kind, so the distinct insurers per kind add up to the batch count.
    for (BatchKind kind : {BatchKind::Regular, BatchKind::Corrective}) {
        SqlParams params;
        BatchComputation::bind(params, e.request);
        auto q = db.query(QStringLiteral("select count(*), count(distinct KodZP) from Vykony where %1")
                              .arg(BatchComputation::eligible(kind)),
                          params);
        if (!q)
            return q.status();
        // count(*) always returns one row.
        q->next();
        e.procedures += q->value(0).toInt();
        e.batches += q->value(1).toInt();
    }
    if (e.procedures == 0)
        return Status::failure(QStringLiteral("nothing to bill up to %1").arg(e.request.cutoff.toString(Qt::ISODate)));
    return e;
}

struct RunTimes
{
    // Times in ms: the engine's pre-computation select, the pre-computation itself, batch
    // creation, file writing and the engine's file select. documents is summed over the written
    // files.
    double computeSelect = 0;
    double compute = 0;
    double create = 0;
    double write = 0;
    double fileSelect = 0;
    int documents = 0;
};

double msSince(const QElapsedTimer& t)
{
    // Nanoseconds turned into fractional milliseconds.
    return double(t.nsecsElapsed()) / 1e6;
}

// One run from an unbilled month to its batch files; the rows are released again afterwards.
Result<RunTimes> runOnce(Database& db, const Expectation& expected, const QString& folder)
{
    const BatchRequest& request = expected.request;
    RunTimes times;
    QElapsedTimer t;

    // The engine alone: the sums of the pre-computation, without the work table.
    t.start();
    int counted = 0;
    // The same eligibility condition as BatchComputation, grouped per insurer. The rows found are
    // insurer rows, checked against the batch count below.
    for (BatchKind kind : {BatchKind::Regular, BatchKind::Corrective}) {
        SqlParams params;
        BatchComputation::bind(params, request);
        const auto rows =
            readAll(db,
                    QStringLiteral("select KodZP, sum(Pocet), sum(Pocet*JMinuty), sum(Pocet*JBody) "
                                   "from Vykony where %1 group by KodZP")
                        .arg(BatchComputation::eligible(kind)),
                    params);
        if (!rows)
            return rows.status();
        counted += *rows;
    }
    times.computeSelect = msSince(t);

    t.restart();
    // Prepare, tick and compute run in this order, and the time covers all three.
    BatchComputation computation(db);
    Status s = computation.prepare();
    if (s)
        s = computation.tickAll(true, true);
    if (s)
        s = computation.compute(request);
    times.compute = msSince(t);
    if (!s)
        return s;

    QStringList messages;
    // Messages are collected during the timed phases and printed only after them.
    const MessageFn collect = [&messages](MessageKind, const QString& text) { messages << text; };
    t.restart();
    const auto run = BatchCreation(db, collect).create(request);
    times.create = msSince(t);
    if (!run)
        return run.status();
    std::vector<BatchFileRequest> toWrite;
    for (const CreatedBatch& b : run->created)
        toWrite.push_back({b.kodZP, b.number, kindCode(b.kind).at(0), b.pointValue});
    t.restart();
    const BatchFileRun written =
        BatchFile(db, folder, QString(), collect).write(toWrite, QDateTime::currentDateTime());
    times.write = msSince(t);
    if (!written.status)
        return written.status;
    // Creation failures fail the run only after the files of the batches made have been written
    // and timed.
    if (!run->failures.isEmpty())
        return Status::failure(run->failures.join(QLatin1Char('\n')));
    for (const QString& m : messages)
        std::printf("  message: %s\n", qPrintable(m));

    // Everything billable was billed, nothing else: a run that made nothing must not pass for a fast one.
    const SqlParams month = {{QStringLiteral(":prefix"), BatchCreation::numberPrefix(request.cutoff)}};
    const auto billed =
        db.scalar(QStringLiteral("select count(*) from Vykony where substr(Davka,1,4)=:prefix"), month);
    if (!billed)
        return billed.status();
    if (counted != expected.batches)
        return Status::failure(QStringLiteral("the pre-computation found %1 insurer rows").arg(counted));
    // The batch count, the file count and the number of billed rows must all match what was
    // expected.
    if (int(run->created.size()) != expected.batches ||
        written.written.size() != run->created.size() || billed->toInt() != expected.procedures)
        return Status::failure(
            QStringLiteral("%1 batches made (%2 expected), %3 files, %4 procedures billed (%5 "
                           "expected)")
                .arg(run->created.size())
                .arg(expected.batches)
                .arg(written.written.size())
                .arg(billed->toInt())
                .arg(expected.procedures));
    for (const WrittenBatchFile& w : written.written)
        times.documents += w.documents;

    // The engine alone: the rows of every batch with the joins of its file.
    t.restart();
    int selected = 0;
    for (const CreatedBatch& b : run->created) {
        // One file select per batch number; their rows together must equal the billed procedures.
        const auto rows = readAll(db, BatchFile::proceduresStatement(), {{QStringLiteral(":davka"), b.number}});
        if (!rows)
            return rows.status();
        selected += *rows;
    }
    times.fileSelect = msSince(t);
    if (selected != expected.procedures)
        return Status::failure(QStringLiteral("the batch rows select found %1 procedures").arg(selected));

    // Back to an unbilled month for the next run.
    Transaction reset(db);
    // Undoes this month's billing only: the rows lose their batch link and number, PorD goes back
    // down by one, and the month's batches are deleted. The history batches keep their prefixes
    // and stay.
    const QStringList statements = {
        QStringLiteral("update Vykony set PKDavky=0, Davka='000000', Doklad='0000000', PorD=PorD-1 "
                       "where substr(Davka,1,4)=:prefix"),
        QStringLiteral("delete from DavkyZP where substr(Davka,1,4)=:prefix"),
    };
    for (const QString& sql : statements)
        if (auto r = db.exec(sql, month); !r)
            return r.status();
    if (Status c = reset.commit(); !c)
        return c;
    // Runs after the commit, because PostgreSQL refuses VACUUM inside a transaction. It clears the
    // dead rows the updates left, so later runs do not carry them.
    if (db.engine() == Engine::PostgreSQL)
        if (auto r = db.exec(QStringLiteral("vacuum analyze")); !r)
            return r.status();
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Five values give values[2]; four give the mean of values[1] and values[2].
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each run shows as it ends
    // mid(1) drops the program name, as readArguments expects.
    const auto options = parseOptions(app.arguments().mid(1));
    if (!options) {
        std::fprintf(stderr, "usage: billing_bench [procedures] [host:port] [--runs N] [--history MONTHS]\n"
                             "       billing_bench --practice DIR [--runs N]\n");
        return 2;
    }
    const Practice practice(options->procedures);

    // Declared before db, so it is destroyed after db: the drop runs once the benchmark's
    // connection is gone.
    bench::ScratchDatabase scratch(QStringLiteral("VelmoraBillBench"), options->server);
    // Holds the batch files of every run and is removed at exit.
    QTemporaryDir files;
    Database db;
    Expectation expected;
    if (options->practice.isEmpty()) {
        Status s = scratch.open(db);
        QElapsedTimer timer;
        // The timer starts after the schema is created, so the printed time covers only the
        // generated rows.
        timer.start();
        if (s)
            s = fill(db, practice, options->history);
        if (!s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message()));
            return 1;
        }
        expected = expectationOf(practice);
        std::printf("%s: %d billable procedures of %s (and %d rows a batch leaves out), %d referrals, "
                    "%d months billed earlier; generated in %lld ms\n",
                    qPrintable(db.serverIdentity()), practice.procedures(),
                    qPrintable(kCutoff.toString(u"MM/yyyy")), practice.monthRows() - practice.procedures(),
                    practice.referrals(), options->history, static_cast<long long>(timer.elapsed()));
    } else {
        Status s = bench::openPractice(db, options->practice);
        // A failed open is wrapped into the same result type, so one error path prints either
        // failure.
        auto e = s ? expectationOf(db) : Result<Expectation>(s);
        if (!e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        expected = *e;
        std::printf("%s, practice %s: %d billable procedures up to %s of facility %s\n",
                    qPrintable(db.serverIdentity()), qPrintable(options->practice), expected.procedures,
                    qPrintable(expected.request.cutoff.toString(Qt::ISODate)),
                    qPrintable(expected.request.facilityIcz));
    }

    std::vector<RunTimes> runs;
    for (int i = 0; i < options->runs; ++i) {
        // Every run writes into the same "Davky" folder.
        const auto times = runOnce(db, expected, QDir(files.path()).filePath(QStringLiteral("Davky")));
        if (!times) {
            std::fprintf(stderr, "run %d: %s\n", i + 1, qPrintable(times.message()));
            return 1;
        }
        std::printf("run %d: pre-computation %.1f ms (engine %.1f ms); %d batches made in %.1f ms, "
                    "their files (%d documents) in %.1f ms (engine select %.1f ms)\n",
                    i + 1, times->compute, times->computeSelect, expected.batches, times->create,
                    times->documents, times->write, times->fileSelect);
        runs.push_back(*times);
    }

    // Takes any field accessor and returns the median of that field over the runs.
    auto medianOf = [&runs](auto field) {
        std::vector<double> values;
        for (const RunTimes& r : runs)
            values.push_back(field(r));
        return median(values);
    };
    const double compute = medianOf([](const RunTimes& r) { return r.compute; });
    const double computeSelect = medianOf([](const RunTimes& r) { return r.computeSelect; });
    const double create = medianOf([](const RunTimes& r) { return r.create; });
    const double write = medianOf([](const RunTimes& r) { return r.write; });
    // The median of per-run sums, not the sum of the two medians.
    const double createWrite = medianOf([](const RunTimes& r) { return r.create + r.write; });
    const double fileSelect = medianOf([](const RunTimes& r) { return r.fileSelect; });
    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("medians of %d runs:\n", options->runs);
    std::printf(
        "  pre-computation          %8.1f ms  target < 300 ms: %s; engine alone %.1f ms, ratio %.2f\n",
        compute, verdict(compute < 300), computeSelect, compute / computeSelect);
    std::printf(
        "  batches + files          %8.1f ms  target < 1000 ms: %s (creating %.1f ms, writing %.1f ms)\n",
        createWrite, verdict(createWrite < 1000), create, write);
    // Creating plus writing may take at most twice the engine's select of the same rows.
    std::printf("  engine alone, same rows  %8.1f ms  ratio %.2f, target <= 2: %s\n", fileSelect,
                createWrite / fileSelect, verdict(createWrite <= 2 * fileSelect));
    // These lines are the ones scripts/bench.sh reads.
    bench::printResult("month's batches: pre-computation", compute, computeSelect);
    bench::printResult("month's batches: creating + files", createWrite, fileSelect);
    return 0;
}
