/*
 * Builds a fictional rehabilitation practice from a seed and writes it into an empty database.
 * create() checks its options and that the database is empty, then plans everything in memory in a
 * Plan held in m_plan: facilities, staff, referring doctors, patients, their referrals and
 * procedures. It renumbers patients and referrals by date and sorts procedures by month and batch.
 * It then writes the code lists and people in one transaction, and each month's procedures in a
 * transaction of its own. Months before the unbilled ones are billed into batches and invoices
 * through billMonth. writeCodeLists, writePeople, writeMonth and billMonth all read the Plan, so
 * they depend on create having built it first.
 */
#include "service/DemoPractice.h"

#include "billing/BatchComputation.h"
#include "billing/BatchCreation.h"
#include "billing/InvoiceStore.h"
#include "data/BulkWriter.h"
#include "data/Database.h"
#include "records/ProcedureRules.h"
#include "service/DemoCatalog.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>

namespace velmora {

using namespace DemoCatalog;

namespace {

// The most recent months, the current one included, get procedures but no batches or invoices, and
// their referrals stay open. With 2 and today in March, both February and March stay unbilled; the
// same boundary is worked out both in create and in writeMonth.
constexpr int kUnbilledMonths = 2;
// Staff indexes 0..5 belong to the first facility and 6..8 to the second. Code everywhere tests
// "staff < kStaffFirstFacility" to tell them apart, so both constants also fix the staff codes
// "01".."09".
constexpr int kStaffFirstFacility = 6;
constexpr int kStaffSecondFacility = 3;
// Each patient gets 1 + below(5) referrals, so from one to five, and never none.
constexpr int kReferralsPerPatientMax = 5;
// The value is in KiB and is written as a negative cache_size, which SQLite reads as kibibytes, so
// 512 MiB.
constexpr int kSqliteCacheKiB = 512 * 1024;
constexpr int kDocumentsPerPart = 800; // below the 999 of a batch file, as referrals spread unevenly
constexpr int kMaxMonthParts = 4;      // 99 batch numbers a month
// The issue day is drawn so that at least this many days of the referral's slot remain for
// sessions, unless the slot itself is shorter.
constexpr int kCareDays = 10; // the least room left after a referral's date for its treatment

// splitmix64: small, fast, and the same sequence on every platform for a seed.
class Random
{
public:
    // The seed is the starting state itself, so equal seeds give the same practice only if every
    // draw is made in the same order.
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Each call advances the state by a fixed odd step and then mixes the result, so
        // consecutive outputs differ even when successive seeds are close.
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Returns 0..n-1 as a remainder. For n of 1 or less it returns 0 without drawing, so the
    // sequence does not advance; a later draw then sees the value this call would have used.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // True for p of every hundred draws: 0 is never true and 100 is always true.
    bool percent(int p) { return below(100) < p; }
    template<typename T>
    const T& pick(std::span<const T> items)
    {
        // Uniform choice through below(). Like below(), it draws nothing when the span has a
        // single entry.
        return items[size_t(below(int(items.size())))];
    }

private:
    quint64 m_state;
};

// The catalogue keeps its strings as UTF-8 literals, so every catalogue field passes through here.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// An eight-digit code whose last digit is the weighted modulo-11 check digit of the first seven, as
// identification numbers of Czech organisations have it.
QString withCheckDigit(int sevenDigits)
{
    // The seven digits are weighted 8 down to 2. For 0000001 the sum is 2 and (11 - 2) % 10 is 9,
    // giving "00000019". A remainder of 0 gives 1 and a remainder of 1 gives 0.
    const QString digits = QStringLiteral("%1").arg(sevenDigits, 7, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (8 - i) * digits[i].digitValue();
    return digits + QString::number((11 - sum % 11) % 10);
}

// A catalogue entry "male|female" is split at the bar. Otherwise the male form is returned as it
// stands, and the female form follows the endings: ý becomes á, í stays as it is, a final a is
// replaced by ová, and any other ending has ová added. For example, "Novák" becomes "Nováková".
QString surnameOf(const char* entry, bool female)
{
    const QString both = text(entry);
    const qsizetype bar = both.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        return female ? both.mid(bar + 1) : both.left(bar);
    if (!female)
        return both;
    if (both.endsWith(QStringLiteral("ý")))
        return both.chopped(1) + QStringLiteral("á");
    if (both.endsWith(QStringLiteral("í")))
        return both;
    if (both.endsWith(QLatin1Char('a')))
        return both.chopped(1) + QStringLiteral("ová");
    return both + QStringLiteral("ová");
}

// Decomposition to form D separates letters from their accent marks. Those marks are above 127 and
// are dropped, as are digits, spaces and hyphens, so "Dvořák" becomes "dvorak".
QString asciiOf(const QString& s)
{
    QString out;
    for (QChar c : s.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128 && c.isLetter())
            out += c.toLower();
    return out;
}

// One planned patient, with fields named after the Pacienti columns that writePeople fills.
// insurer is an index into insurers(), not an insurer code.
struct PatientRow
{
    QString rc, titul, prijmeni, jmeno, ulice, misto, psc, telefon, mail;
    QDate datNar;
    int insurer = 0;
};

// patient indexes plan.patients, and is renumbered after the date sort. doctor and guarantor index
// plan.doctorIcz, and staff is 0..8. A diag entry of -1 means no diagnosis. end and closed stay
// invalid while the referral is open.
struct ReferralRow
{
    int patient = 0;
    int doctor = 0, guarantor = 0;
    QDate datumZad, start, end, closed;
    int diag[3] = {-1, -1, -1};
    int staff = 0;
    bool first = false;
};

// code indexes procedureCodes() and is held in a quint8, so the code list must stay under 256
// entries. poradi numbers the rows of one referral from 1, in the order they were written.
struct ProcedureRow
{
    int referral;
    int day; // Julian day
    quint8 code;
    quint8 count;
    quint16 poradi;
};

// The frequency limits of the procedure list for one patient, counted as the card counts them: the
// applications of a code within the period that ends on the day. Rows are planned day by day, so that
// window is the only one a new row can overfill.
class FrequencyLimits
{
public:
    // Creates one empty list per procedure code. It must run before the first allows() or add(),
    // and create calls it for each patient so that counts never carry over from one patient to the
    // next.
    void reset() { m_days.assign(procedureCodes().size(), {}); }
    // Each of the two limits whose max and period are both positive is checked over the window
    // (day - days, day]. The proposed count is added to the counts already recorded inside that
    // window. Example: max 1 in a 7-day period with a row on day 100. A request for day 106 counts
    // 2 and is refused; a request for day 107 leaves day 100 outside the window and is allowed.
    bool allows(int code, int day, int count) const
    {
        const ProcedureCode& c = procedureCodes()[size_t(code)];
        const std::pair<int, int> limits[] = {
            {c.max1, records::ProcedureRules::periodDays(c.count1, text(c.period1))},
            {c.max2, records::ProcedureRules::periodDays(c.count2, text(c.period2))}};
        for (const auto& [max, days] : limits) {
            if (max <= 0 || days <= 0)
                continue;
            int used = count;
            for (const auto& [d, n] : m_days[size_t(code)])
                if (d > day - days && d <= day)
                    used += n;
            if (used > max)
                return false;
        }
        return true;
    }
    // Records the row without checking it, so callers ask allows() first.
    void add(int code, int day, int count) { m_days[size_t(code)].push_back({day, count}); }

private:
    // For each code index, the (day, count) pairs recorded so far, in the order they were added.
    std::vector<std::vector<std::pair<int, int>>> m_days;
};

// Linear search by catalogue code, returning -1 when the code is absent.
int codeIndex(const char* code)
{
    const auto codes = procedureCodes();
    for (size_t i = 0; i < codes.size(); ++i)
        if (qstrcmp(codes[i].code, code) == 0)
            return int(i);
    return -1;
}

// The indexes come in catalogue order, which the exercise weights in create rely on.
std::vector<int> codesOf(CodeKind kind)
{
    std::vector<int> result;
    const auto codes = procedureCodes();
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i].kind == kind)
            result.push_back(int(i));
    return result;
}

QDate firstOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

} // namespace

// The plan that create builds and the write methods read. After renumbering, the indexes held in
// the rows are positions in these vectors, and the IDs written to the database are those positions
// plus one.
struct DemoPractice::Plan
{
    struct Facility
    {
        QString name, street, town, postalCode, ico, icz, icp;
    };
    std::vector<Facility> facilities;
    std::vector<QString> staffFacility; // IČZ of each staff member, codes "01".. in order
    std::vector<QString> doctorIcz;
    std::vector<PatientRow> patients;
    std::vector<ReferralRow> referrals;
    std::vector<ProcedureRow> procedures; // in the order of their dates
    QDate firstMonth;
    // This vector has months + 1 entries, so month m covers procedures [monthStart[m],
    // monthStart[m+1]). A month with no procedures has two equal entries.
    std::vector<size_t> monthStart; // index of the first procedure of each month, and the end
};

DemoPractice::DemoPractice(Database& db, Options options, ProgressFn progress)
    : m_db(db), m_options(std::move(options)), m_progress(std::move(progress))
{
}

DemoPractice::~DemoPractice() = default;

QString DemoPractice::notEmptyMessage()
{
    return QStringLiteral("Databáze již obsahuje pacienty, pracoviště nebo pracovníky.\n"
                          "Ukázkovou praxi lze vytvořit jen v nové, prázdné databázi (velmora-admin init).");
}

// Without a callback, progress text is dropped.
void DemoPractice::report(const QString& text) const
{
    if (m_progress)
        m_progress(text);
}

// Any row in any of the three tables refuses the run. A failing count query returns its own status
// instead.
Status DemoPractice::checkEmpty()
{
    for (const char* table : {"Pacienti", "Param", "Pracov"}) {
        auto n = m_db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        if (!n)
            return n.status();
        if (n->toInt() > 0)
            return Status::failure(notEmptyMessage());
    }
    return {};
}

namespace {

// Postal codes and towns: the practice's own list where it is filled, else the built-in one.
Result<std::vector<std::pair<QString, QString>>> postalCodes(Database& db)
{
    std::vector<std::pair<QString, QString>> result;
    // Spaces are removed from the codes. Only five-character codes with a town of 1 to 40
    // characters are kept, and an empty result falls back to the built-in towns.
    auto q = db.query(QStringLiteral("select PSC, Misto from PSC order by PSC, Misto"));
    if (!q)
        return q.status();
    while (q->next()) {
        const QString code = q->value(0).toString().remove(QLatin1Char(' '));
        const QString town = q->value(1).toString().trimmed();
        if (code.size() == 5 && !town.isEmpty() && town.size() <= 40)
            result.push_back({code, town});
    }
    if (result.empty())
        for (const Town& t : towns())
            result.push_back({text(t.postalCode), text(t.name)});
    return result;
}

} // namespace

Result<DemoPractice::Summary> DemoPractice::create()
{
    // Invalid options are rejected before the database is read or written.
    if (m_options.patients < 1 || m_options.years < 1 || !m_options.today.isValid())
        return Result<Summary>::failure(QStringLiteral("Chybné zadání ukázkové praxe."));
    if (Status s = checkEmpty(); !s)
        return s;
    auto towns = postalCodes(m_db);
    if (!towns)
        return towns.status();

    // A new Plan replaces any earlier one, so the write methods always see the plan of this run.
    m_plan = std::make_unique<Plan>();
    Plan& plan = *m_plan;
    Random rnd(m_options.seed);
    const QDate today = m_options.today;
    // Generation starts on the first of today's month, the given number of years back. Every day
    // index below is a Julian day between firstDay and lastDay.
    plan.firstMonth = firstOfMonth(today).addYears(-m_options.years);
    const int firstDay = int(plan.firstMonth.toJulianDay());
    const int lastDay = int(today.toJulianDay());

    // Facilities and staff.
    const char* facilityNames[] = {"Rehabilitace Na Lípě s.r.o.", "Fyzioterapie Pod Hradem"};
    // The two facilities always take the first two built-in towns, whatever the database's postal
    // list holds. Different offsets give each facility distinct identification codes.
    for (int f = 0; f < 2; ++f) {
        const Town& town = DemoCatalog::towns()[size_t(f)];
        plan.facilities.push_back({text(facilityNames[f]),
                                   QStringLiteral("%1 %2").arg(text(rnd.pick(streets()))).arg(1 + rnd.below(90)),
                                   text(town.name), text(town.postalCode), withCheckDigit(2500000 + f * 7919),
                                   withCheckDigit(7290000 + f), withCheckDigit(7295000 + f)});
    }
    for (int i = 0; i < kStaffFirstFacility + kStaffSecondFacility; ++i)
        plan.staffFacility.push_back(plan.facilities[i < kStaffFirstFacility ? 0 : 1].icz);

    // Referring doctors: about one per 250 patients.
    const int doctors = std::clamp(m_options.patients / 250, 12, 4000);
    for (int i = 0; i < doctors; ++i) {
        const int regions[] = {72, 73, 74, 71, 70, 64, 60};
        // The seven values repeat in turn, and i / 7 numbers the doctors within each value. That
        // keeps the seven digits distinct for every i below 7000, which the clamp to 4000 ensures.
        const int region = regions[i % 7];
        plan.doctorIcz.push_back(withCheckDigit(region * 100000 + (i / 7 % 1000) * 100 + 10 + i / 7000));
    }

    // Patients.
    std::map<qint64, int> serials;
    const auto insurerList = insurers();
    plan.patients.reserve(size_t(m_options.patients));
    for (int i = 0; i < m_options.patients; ++i) {
        PatientRow p;
        const bool female = rnd.percent(58);
        const int band = rnd.below(100);
        // Six in a hundred patients are 6..17 years old, fifty-eight are 18..64 and thirty-six are
        // 65..91.
        const int age = band < 6 ? 6 + rnd.below(12) : band < 64 ? 18 + rnd.below(47) : 65 + rnd.below(27);
        p.datNar = today.addYears(-age).addDays(-rnd.below(365));
        // Birth numbers: nine digits before 1954, later ten digits divisible by eleven; women's month + 50.
        const QString prefix = QString::asprintf("%02d%02d%02d", p.datNar.year() % 100,
                                                 p.datNar.month() + (female ? 50 : 0), p.datNar.day());
        // The key is the Julian day doubled, plus 1 for women, so one birth day gives separate
        // counters for men and women.
        int& serial = serials[p.datNar.toJulianDay() * 2 + (female ? 1 : 0)];
        if (p.datNar.year() < 1954) {
            // The three-digit serial wraps after 1000 patients of one day and sex.
            p.rc = prefix + QString::asprintf("%03d", serial++ % 1000);
        } else {
            qint64 nine;
            // A nine-digit value whose remainder mod 11 is 10 would need a two-digit check digit,
            // so the next serial is tried. Appending the remainder r gives 10·n + r, which is
            // divisible by 11. For example, 123 has remainder 2, and 1232 is 11·112. The %010lld
            // keeps a leading zero for years from 2000.
            do
                nine = prefix.toLongLong() * 1000 + serial++ % 1000;
            while (nine % 11 == 10);
            p.rc = QString::asprintf("%010lld", nine * 10 + nine % 11);
        }
        p.prijmeni = surnameOf(rnd.pick(DemoCatalog::surnames()), female);
        p.jmeno = text(rnd.pick(female ? femaleFirstNames() : maleFirstNames()));
        const int t = rnd.below(100);
        // Nobody under 25 gets a title. Of the rest, six in a hundred get Ing., three Mgr., one
        // MUDr. and two Bc.
        p.titul = age < 25 ? QString()
                  : t < 6  ? QStringLiteral("Ing.")
                  : t < 9  ? QStringLiteral("Mgr.")
                  : t < 10 ? QStringLiteral("MUDr.")
                  : t < 12 ? QStringLiteral("Bc.")
                           : QString();
        const auto& [postalCode, town] = (*towns)[size_t(rnd.below(int(towns->size())))];
        p.psc = postalCode;
        p.misto = town;
        p.ulice = QStringLiteral("%1 %2").arg(text(rnd.pick(streets()))).arg(1 + rnd.below(250));
        if (rnd.percent(75))
            p.telefon = QString::asprintf("+420 %03d %03d %03d", 601 + rnd.below(200), rnd.below(1000),
                                          rnd.below(1000));
        if (rnd.percent(35))
            p.mail = QStringLiteral("%1.%2%3@example.cz")
                         .arg(asciiOf(p.jmeno), asciiOf(p.prijmeni).left(14))
                         .arg(rnd.below(100));
        // The draw 0..999 walks the cumulative shares per thousand. With shares 600 and 300, a
        // draw of 750 passes the first share, 150 remains, and index 1 is chosen. A draw beyond
        // all the shares leaves index 0.
        int share = rnd.below(1000);
        p.insurer = 0;
        for (size_t z = 0; z < insurerList.size(); ++z) {
            if (share < insurerList[z].patientShare) {
                p.insurer = int(z);
                break;
            }
            share -= insurerList[z].patientShare;
        }
        plan.patients.push_back(std::move(p));
    }

    // Referrals and their procedures, patient by patient, each referral in its own part of the years.
    const std::vector<int> exercise = codesOf(CodeKind::Exercise);
    const std::vector<int> therapy = codesOf(CodeKind::PhysicalTherapy);
    const std::vector<int> privateCodes = codesOf(CodeKind::Private);
    // The weights match the exercise codes by position and add up to 100. For example, w = 70
    // passes 40 and 25 with 5 left, so e = 2. The loop never goes past the last exercise code.
    const int exerciseWeights[] = {40, 25, 10, 15, 10}; // in the order of the list
    const int complexAssessment = codeIndex("21021");
    const int controlAssessment = codeIndex("21022");
    // The first day of the previous month, the same boundary that writeMonth uses to decide which
    // months are billed.
    const int unbilledFrom = int(firstOfMonth(today).addMonths(1 - kUnbilledMonths).toJulianDay());
    const auto diagnosisList = diagnoses();
    FrequencyLimits limits;
    std::vector<ProcedureRow> procedures;
    procedures.reserve(size_t(m_options.patients) * 11);
    for (int pi = 0; pi < m_options.patients; ++pi) {
        limits.reset();
        const PatientRow& patient = plan.patients[size_t(pi)];
        // Here a payer counts as private by the numeric value of its code.
        const bool privatePayer = QByteArray(insurerList[size_t(patient.insurer)].code).toInt() >=
                                  records::ProcedureRules::kPrivateInsurerFrom;
        const int count = 1 + rnd.below(kReferralsPerPatientMax);
        // The whole range is cut into one equal slot per referral, so a patient's referrals never
        // overlap. For example, 1096 days and 4 referrals give slots of 274 days.
        const int slot = std::max(1, (lastDay - firstDay) / count);
        for (int r = 0; r < count; ++r) {
            ReferralRow ref;
            ref.patient = pi;
            ref.first = r == 0;
            const int slotStart = firstDay + r * slot;
            const int slotEnd = std::min(lastDay, slotStart + slot - 1);
            // The issue day falls in the first slot - kCareDays days of the slot. When the slot is
            // 10 days or shorter, below(1) makes it the slot's first day.
            const int issued = slotStart + rnd.below(std::max(1, slot - kCareDays));
            ref.datumZad = QDate::fromJulianDay(issued);
            ref.doctor = rnd.below(doctors);
            // Four in five referrals name their issuing doctor as guarantor.
            ref.guarantor = rnd.percent(80) ? ref.doctor : rnd.below(doctors);
            ref.diag[0] = rnd.below(int(diagnosisList.size()));
            if (rnd.percent(30))
                ref.diag[1] = rnd.below(int(diagnosisList.size()));
            if (rnd.percent(10))
                ref.diag[2] = rnd.below(int(diagnosisList.size()));
            // About two thirds of the referrals go to staff of the first facility.
            ref.staff = rnd.percent(67) ? rnd.below(kStaffFirstFacility)
                                        : kStaffFirstFacility + rnd.below(kStaffSecondFacility);
            // This is the index the referral receives when it is pushed at the end of the loop, so
            // procedure rows can point to it now.
            const int referral = int(plan.referrals.size());
            const int sessions = 1 + rnd.below(4);
            // The first visit comes 1..6 days after the issue day and later visits 2..6 days
            // apart. Visits stop at the slot's end, so a referral can have fewer sessions, or none
            // at all.
            int day = issued + 1 + rnd.below(6);
            int poradi = 0;
            for (int s = 0; s < sessions && day <= slotEnd; ++s) {
                // What one visit holds: at most one exercise code, so no two of them meet on a day.
                std::vector<std::pair<int, int>> visit; // code, count
                if (privatePayer) {
                    // One private code, and in a quarter of the visits a second, different one.
                    // Private payers never get the public assessment or exercise codes.
                    const int a = privateCodes[size_t(rnd.below(int(privateCodes.size())))];
                    visit.push_back({a, 1});
                    const int b = privateCodes[size_t(rnd.below(int(privateCodes.size())))];
                    if (b != a && rnd.percent(25))
                        visit.push_back({b, 1});
                } else {
                    // The first visit opens with the complex assessment if the limits leave room
                    // for it, and with the control assessment otherwise.
                    if (s == 0)
                        visit.push_back({limits.allows(complexAssessment, day, 1) ? complexAssessment
                                                                                    : controlAssessment,
                                         1});
                    // Later visits always include an exercise, the first visit only half the time.
                    // Therapy comes only on later visits, once or twice.
                    if (s > 0 || rnd.percent(50)) {
                        int w = rnd.below(100);
                        size_t e = 0;
                        while (e + 1 < exercise.size() && w >= exerciseWeights[e])
                            w -= exerciseWeights[e++];
                        visit.push_back({exercise[e], 1});
                    }
                    if (s > 0 && rnd.percent(33))
                        visit.push_back({therapy[size_t(rnd.below(int(therapy.size())))], 1 + rnd.below(2)});
                }
                // A code refused at its count is tried once more at a count of 1, and skipped if
                // still refused. Only rows that are written set start and end, and only they take
                // the next poradi.
                for (auto [code, n] : visit) {
                    if (!limits.allows(code, day, n))
                        n = 1;
                    if (!limits.allows(code, day, n))
                        continue;
                    limits.add(code, day, n);
                    if (!ref.start.isValid())
                        ref.start = QDate::fromJulianDay(day);
                    ref.end = QDate::fromJulianDay(day);
                    procedures.push_back({referral, day, quint8(code), quint8(n), quint16(++poradi)});
                }
                day += 2 + rnd.below(5);
            }
            // Treatment finished before the unbilled months is ended and closed.
            if (ref.end.isValid() && ref.end.toJulianDay() < unbilledFrom)
                ref.closed = ref.end.addDays(rnd.below(10));
            else
                ref.end = QDate();
            plan.referrals.push_back(ref);
        }
    }
    // Keys grow with time as in a practice that enters its patients and referrals as they come: the
    // referrals numbered by their date, the patients by their first referral. Procedures written in the
    // order of their dates then land near the end of their indexes.
    std::vector<int> byDate(plan.referrals.size());
    for (size_t i = 0; i < byDate.size(); ++i)
        byDate[i] = int(i);
    // A stable sort, so referrals issued on the same day keep their generation order: patient
    // first, then referral within the patient.
    std::stable_sort(byDate.begin(), byDate.end(), [&plan](int a, int b) {
        return plan.referrals[size_t(a)].datumZad < plan.referrals[size_t(b)].datumZad;
    });
    std::vector<int> referralNumber(plan.referrals.size());
    std::vector<int> patientNumber(plan.patients.size(), -1);
    std::vector<PatientRow> patientsInOrder;
    std::vector<ReferralRow> referralsInOrder;
    patientsInOrder.reserve(plan.patients.size());
    referralsInOrder.reserve(plan.referrals.size());
    // Patients are numbered by the date of their first referral. Every patient has at least one
    // referral, so each patient is moved into the new order exactly once.
    for (int old : byDate) {
        ReferralRow r = plan.referrals[size_t(old)];
        int& patient = patientNumber[size_t(r.patient)];
        if (patient < 0) {
            patient = int(patientsInOrder.size());
            patientsInOrder.push_back(std::move(plan.patients[size_t(r.patient)]));
        }
        r.patient = patient;
        referralNumber[size_t(old)] = int(referralsInOrder.size());
        referralsInOrder.push_back(r);
    }
    plan.patients = std::move(patientsInOrder);
    plan.referrals = std::move(referralsInOrder);
    // Procedure rows still hold the old referral indexes and are mapped to the new ones here.
    for (ProcedureRow& p : procedures)
        p.referral = referralNumber[size_t(p.referral)];
    // Within a month the rows of one batch (facility, insurer) lie together, as if each insurer's
    // papers were entered in one go: every batch then marks its own pages of the table, not all of them.
    std::vector<int> monthOfDay(size_t(lastDay - firstDay + 1));
    for (int d = firstDay; d <= lastDay; ++d) {
        const QDate date = QDate::fromJulianDay(d);
        // The month offset from firstMonth. With firstMonth in March, a day in the next January
        // gives 12 + 1 - 3 = 10.
        monthOfDay[size_t(d - firstDay)] = (date.year() - plan.firstMonth.year()) * 12 + date.month() -
                                           plan.firstMonth.month();
    }
    auto batchOf = [&plan](const ProcedureRow& p) {
        const ReferralRow& r = plan.referrals[size_t(p.referral)];
        // Facility times 100 plus the insurer index, so this key only works with fewer than 100
        // insurers. writeMonth groups its documents by the same key.
        return (r.staff < kStaffFirstFacility ? 0 : 100) + plan.patients[size_t(r.patient)].insurer;
    };
    // Procedures are ordered by month, then batch, then day. Because the sort is stable, rows of
    // one referral on one day stay in poradi order.
    std::stable_sort(procedures.begin(), procedures.end(), [&](const ProcedureRow& a, const ProcedureRow& b) {
        const int ma = monthOfDay[size_t(a.day - firstDay)], mb = monthOfDay[size_t(b.day - firstDay)];
        if (ma != mb)
            return ma < mb;
        const int ba = batchOf(a), bb = batchOf(b);
        return ba != bb ? ba < bb : a.day < b.day;
    });
    plan.procedures = std::move(procedures);
    const int months = monthOfDay.back() + 1;
    // lower_bound works here because the procedures are now sorted by month first.
    for (int m = 0; m < months; ++m)
        plan.monthStart.push_back(size_t(
            std::lower_bound(plan.procedures.begin(), plan.procedures.end(), m,
                             [&](const ProcedureRow& p, int month) {
                                 return monthOfDay[size_t(p.day - firstDay)] < month;
                             }) -
            plan.procedures.begin()));
    plan.monthStart.push_back(plan.procedures.size());
    report(QStringLiteral("Připraveno: %1 pacientů, %2 žádanek, %3 výkonů.")
               .arg(plan.patients.size())
               .arg(plan.referrals.size())
               .arg(plan.procedures.size()));

    // The indexes of a million procedures outgrow SQLite's small default page cache many times over;
    // a larger one for the length of the run saves re-reading their pages for every row.
    std::optional<QVariant> cacheSize;
    // The cache is enlarged only on SQLite. The previous value is kept so it can be put back
    // afterwards.
    if (m_db.engine() == Engine::SQLite) {
        auto before = m_db.scalar(QStringLiteral("pragma cache_size"));
        if (!before)
            return before.status();
        cacheSize = *before;
        if (auto r = m_db.exec(QStringLiteral("pragma cache_size=-%1").arg(kSqliteCacheKiB)); !r)
            return r.status();
    }
    // The guard restores the cache on every return from here on, failures included. An error while
    // restoring is ignored.
    const auto restoreCache = qScopeGuard([&] {
        if (cacheSize)
            m_db.exec(QStringLiteral("pragma cache_size=%1").arg(cacheSize->toLongLong()));
    });

    Summary summary;
    summary.patients = int(plan.patients.size());
    summary.referrals = int(plan.referrals.size());
    summary.doctors = doctors;
    {
        // Code lists, facilities, staff, doctors, patients and referrals are committed together.
        // The first failing step skips the rest and its status is returned.
        Transaction t(m_db);
        Status s = t.status();
        if (s)
            s = writeCodeLists();
        if (s)
            s = writePeople();
        if (s)
            s = t.commit();
        if (!s)
            return s;
    }
    report(QStringLiteral("Zapsány číselníky, pracoviště, pracovníci, lékaři, pacienti a žádanky."));
    // Months are written and billed in order, each in its own transaction, and the run stops at
    // the first failing month.
    for (int month = 0; month + 1 < int(plan.monthStart.size()); ++month)
        if (Status s = writeMonth(month, summary); !s)
            return s;
    return summary;
}

Status DemoPractice::writeCodeLists()
{
    const Plan& plan = *m_plan;
    // Reads the first column, trimmed, into a set. Only rows absent from the new database are
    // inserted, so rows already there are never written twice.
    auto existing = [this](const QString& sql) -> Result<QSet<QString>> {
        auto q = m_db.query(sql);
        if (!q)
            return q.status();
        QSet<QString> keys;
        while (q->next())
            keys.insert(q->value(0).toString().trimmed());
        return keys;
    };

    auto specialtiesThere = existing(QStringLiteral("select KodOdb from Odbornost"));
    if (!specialtiesThere)
        return specialtiesThere.status();
    BulkWriter odbornost(m_db, QStringLiteral("Odbornost"), {QStringLiteral("KodOdb"), QStringLiteral("Nazev")});
    for (const Specialty& s : specialties())
        if (!specialtiesThere->contains(text(s.code)))
            if (Status st = odbornost.add({text(s.code), text(s.name)}); !st)
                return st;
    if (Status s = odbornost.finish(); !s)
        return s;
    auto permitted = existing(QStringLiteral("select KodOdb from OdborP"));
    if (!permitted)
        return permitted.status();
    BulkWriter odborP(m_db, QStringLiteral("OdborP"), {QStringLiteral("KodOdb")});
    // Both specialties under which the procedure codes are stored must be permitted.
    for (const QString& code : {QStringLiteral("902"), records::ProcedureRules::kPrivateSpecialty})
        if (!permitted->contains(code))
            if (Status s = odborP.add({code}); !s)
                return s;
    if (Status s = odborP.finish(); !s)
        return s;

    auto diagnosesThere = existing(QStringLiteral("select KodDiag from Diagnozy"));
    if (!diagnosesThere)
        return diagnosesThere.status();
    BulkWriter diag(m_db, QStringLiteral("Diagnozy"), {QStringLiteral("KodDiag"), QStringLiteral("Nazev")});
    for (const Diagnosis& d : diagnoses())
        if (!diagnosesThere->contains(text(d.code)))
            if (Status s = diag.add({text(d.code), text(d.name)}); !s)
                return s;
    if (Status s = diag.finish(); !s)
        return s;

    auto inUse = existing(QStringLiteral("select Vykon from VykUziv"));
    if (!inUse)
        return inUse.status();
    auto listed = existing(QStringLiteral("select Vykon from VykDist"));
    if (!listed)
        return listed.status();
    BulkWriter uziv(m_db, QStringLiteral("VykUziv"),
                    {QStringLiteral("Vykon"), QStringLiteral("Odbornost"), QStringLiteral("Minuty"),
                     QStringLiteral("Body"), QStringLiteral("Max1"), QStringLiteral("Poc1"), QStringLiteral("Obd1"),
                     QStringLiteral("Max2"), QStringLiteral("Poc2"), QStringLiteral("Obd2"), QStringLiteral("KfC"),
                     QStringLiteral("KfJ"), QStringLiteral("Vykaz"), QStringLiteral("Popis")});
    BulkWriter dist(m_db, QStringLiteral("VykDist"),
                    {QStringLiteral("Vykon"), QStringLiteral("Minuty"), QStringLiteral("Body"),
                     QStringLiteral("Odbornost"), QStringLiteral("PlatOd"), QStringLiteral("Popis")});
    for (const ProcedureCode& c : procedureCodes()) {
        // Private codes are stored under the private specialty and the rest under 902, in both
        // VykUziv and VykDist.
        const QString specialty =
            c.kind == CodeKind::Private ? records::ProcedureRules::kPrivateSpecialty : QStringLiteral("902");
        if (!inUse->contains(text(c.code)))
            if (Status s = uziv.add({text(c.code), specialty, c.minutes, c.points, c.max1, c.count1,
                                     text(c.period1).leftJustified(1), c.max2, c.count2,
                                     text(c.period2).leftJustified(1), QStringLiteral("1"), QStringLiteral("1"),
                                     text(c.group), text(c.description)});
                !s)
                return s;
        // Only public codes go to VykDist, all with the same validity date.
        if (c.kind != CodeKind::Private && !listed->contains(text(c.code)))
            if (Status s = dist.add({text(c.code), c.minutes, c.points, specialty, QDate(2020, 1, 1),
                                     text(c.description)});
                !s)
                return s;
    }
    if (Status s = uziv.finish(); !s)
        return s;
    if (Status s = dist.finish(); !s)
        return s;

    // Insurers: point values of the public ones, the private payers added.
    auto payers = existing(QStringLiteral("select KodZP from ZdrPoj"));
    if (!payers)
        return payers.status();
    BulkWriter zdrPoj(m_db, QStringLiteral("ZdrPoj"),
                      {QStringLiteral("KodZP"), QStringLiteral("Zkratka"), QStringLiteral("Nazev"),
                       QStringLiteral("Ulice"), QStringLiteral("Misto"), QStringLiteral("PSC"),
                       QStringLiteral("HodBodu"), QStringLiteral("KcMaxRc"), QStringLiteral("FaVP")});
    for (const Insurer& z : insurers()) {
        // An insurer already in the table gets its point value and district updated at once.
        // Insertions are buffered until finish(). A public insurer missing from the table stops
        // the run.
        if (payers->contains(text(z.code))) {
            auto r = m_db.exec(QStringLiteral("update ZdrPoj set HodBodu=:h, KodOkr=:okr where KodZP=:zp"),
                               {{QStringLiteral(":h"), text(z.pointValue)},
                                {QStringLiteral(":okr"), z.district ? QVariant(text(z.district)) : QVariant()},
                                {QStringLiteral(":zp"), text(z.code)}});
            if (!r)
                return r.status();
        } else if (z.abbreviation) {
            if (Status s = zdrPoj.add({text(z.code), text(z.abbreviation), text(z.name), text(z.street),
                                       text(z.town), text(z.postalCode), text(z.pointValue), 0,
                                       QStringLiteral("V")});
                !s)
                return s;
        } else {
            return Status::failure(
                QStringLiteral("Zdravotní pojišťovna %1 chybí v číselníku nové databáze.").arg(text(z.code)));
        }
    }
    if (Status s = zdrPoj.finish(); !s)
        return s;

    BulkWriter param(m_db, QStringLiteral("Param"),
                     {QStringLiteral("Nazev"), QStringLiteral("Ulice"), QStringLiteral("Misto"), QStringLiteral("PSC"),
                      QStringLiteral("ICO"), QStringLiteral("Telefon"), QStringLiteral("SmlZariz"),
                      QStringLiteral("SmlPrac"), QStringLiteral("SmlOdb"), QStringLiteral("Faktura"),
                      QStringLiteral("FaVP"), QStringLiteral("PocetPrac")});
    for (const Plan::Facility& f : plan.facilities) {
        // The staff count the workload coefficient divides by: the facility's own staff.
        const auto staff = std::count(plan.staffFacility.begin(), plan.staffFacility.end(), f.icz);
        if (Status s = param.add({f.name, f.street, f.town, f.postalCode, f.ico, QStringLiteral("+420 541 000 111"),
                                  f.icz, f.icp, QStringLiteral("902"), QStringLiteral("000001"), QStringLiteral("V"),
                                  qlonglong(staff)});
            !s)
            return s;
    }
    if (Status s = param.finish(); !s)
        return s;

    // A separate generator derived from the seed, so the names of staff and doctors never shift
    // the draws of the plan, and still repeat for the same seed.
    Random rnd(m_options.seed ^ 0x5ca1ab1eULL);
    BulkWriter pracov(m_db, QStringLiteral("Pracov"),
                      {QStringLiteral("Kod"), QStringLiteral("Titul"), QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"),
                       QStringLiteral("Odbornost"), QStringLiteral("ICZ"), QStringLiteral("SmlPrac"),
                       QStringLiteral("UzP")});
    for (size_t i = 0; i < plan.staffFacility.size(); ++i) {
        const bool female = rnd.percent(70);
        // Codes "01".."09" follow the order of staffFacility, which writePeople and writeMonth
        // also produce from staff + 1. The first staff member gets "A" and the others "U".
        if (Status s = pracov.add({QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                   rnd.percent(50) ? QStringLiteral("Bc.") : QStringLiteral("Mgr."),
                                   surnameOf(rnd.pick(surnames()), female),
                                   text(rnd.pick(female ? femaleFirstNames() : maleFirstNames())), QStringLiteral("902"),
                                   plan.staffFacility[i], withCheckDigit(7300000 + int(i) * 13),
                                   i == 0 ? QStringLiteral("A") : QStringLiteral("U")});
            !s)
            return s;
    }
    if (Status s = pracov.finish(); !s)
        return s;

    auto doctorsThere = existing(QStringLiteral("select ICZ from Lekari"));
    if (!doctorsThere)
        return doctorsThere.status();
    BulkWriter lekari(m_db, QStringLiteral("Lekari"),
                      {QStringLiteral("ICZ"), QStringLiteral("Titul"), QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"),
                       QStringLiteral("Odbornost"), QStringLiteral("Platnost")});
    for (const QString& icz : plan.doctorIcz) {
        // Every doctor's draws are made before the existence check, so a skipped doctor does not
        // change the names of the doctors after it.
        const bool female = rnd.percent(55);
        int share = rnd.below(100);
        // The draw 0..99 walks the cumulative doctorShare values. A draw past them all keeps the
        // first specialty.
        const Specialty* specialty = &specialties()[0];
        for (const Specialty& sp : specialties()) {
            if (share < sp.doctorShare) {
                specialty = &sp;
                break;
            }
            share -= sp.doctorShare;
        }
        const QString surname = surnameOf(rnd.pick(surnames()), female);
        const QString name = text(rnd.pick(female ? femaleFirstNames() : maleFirstNames()));
        if (doctorsThere->contains(icz))
            continue;
        if (Status s = lekari.add({icz, QStringLiteral("MUDr."), surname, name, text(specialty->code), 0}); !s)
            return s;
    }
    return lekari.finish();
}

Status DemoPractice::writePeople()
{
    const Plan& plan = *m_plan;
    const auto insurerList = insurers();
    BulkWriter pacienti(m_db, QStringLiteral("Pacienti"),
                        {QStringLiteral("IDPacienta"), QStringLiteral("RC"), QStringLiteral("Titul"),
                         QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"), QStringLiteral("Ulice"),
                         QStringLiteral("Misto"), QStringLiteral("PSC"), QStringLiteral("DatNar"),
                         QStringLiteral("KodZP"), QStringLiteral("TypPoj"), QStringLiteral("Telefon"),
                         QStringLiteral("Mail"), QStringLiteral("Blok")});
    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // The IDs are positions in the date-sorted plan plus one. Referrals and procedures refer to
    // them by the same rule.
    for (size_t i = 0; i < plan.patients.size(); ++i) {
        const PatientRow& p = plan.patients[i];
        const Insurer& z = insurerList[size_t(p.insurer)];
        // Private payers' clients have contractual insurance, billed apart from the public batches.
        const bool privatePayer = z.abbreviation != nullptr;
        if (Status s = pacienti.add({int(i + 1), p.rc, orNull(p.titul), p.prijmeni, p.jmeno, p.ulice, p.misto, p.psc,
                                     p.datNar, text(z.code), privatePayer ? QStringLiteral("2") : QStringLiteral("1"),
                                     orNull(p.telefon), orNull(p.mail), 0});
            !s)
            return s;
    }
    if (Status s = pacienti.finish(); !s)
        return s;
    report(QStringLiteral("Pacienti: %1").arg(pacienti.rows()));

    const auto diagnosisList = diagnoses();
    BulkWriter zadanky(m_db, QStringLiteral("Zadanky"),
                       {QStringLiteral("IDZadanky"), QStringLiteral("PKPacienta"), QStringLiteral("RC"),
                        QStringLiteral("Novy"), QStringLiteral("KodZP"), QStringLiteral("LekarICZ"),
                        QStringLiteral("GarantICZ"), QStringLiteral("DatumZad"), QStringLiteral("DiagZakl"),
                        QStringLiteral("Diag1"), QStringLiteral("Diag2"), QStringLiteral("Diag3"),
                        QStringLiteral("ZacatekReh"), QStringLiteral("KonecReh"), QStringLiteral("KodPrac"),
                        QStringLiteral("Uzavrena"), QStringLiteral("UzavDne"), QStringLiteral("UzavTisk")});
    // A missing diagnosis (-1) is written as an empty string, and an invalid date as null.
    auto diag = [&](int i) { return i < 0 ? QString() : text(diagnosisList[size_t(i)].code); };
    auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    for (size_t i = 0; i < plan.referrals.size(); ++i) {
        const ReferralRow& r = plan.referrals[i];
        const PatientRow& p = plan.patients[size_t(r.patient)];
        if (Status s = zadanky.add({int(i + 1), r.patient + 1, p.rc, r.first ? 1 : 0,
                                    text(insurerList[size_t(p.insurer)].code), plan.doctorIcz[size_t(r.doctor)],
                                    plan.doctorIcz[size_t(r.guarantor)], r.datumZad, diag(r.diag[0]), diag(r.diag[1]),
                                    diag(r.diag[2]), QString(), date(r.start), date(r.end),
                                    QStringLiteral("%1").arg(r.staff + 1, 2, 10, QLatin1Char('0')),
                                    r.closed.isValid() ? 1 : 0, date(r.closed), 0});
            !s)
            return s;
    }
    if (Status s = zadanky.finish(); !s)
        return s;
    report(QStringLiteral("Žádanky: %1").arg(zadanky.rows()));
    // On PostgreSQL the planner's statistics are refreshed after the bulk load, before the monthly
    // procedure writes begin.
    if (m_db.engine() == Engine::PostgreSQL)
        return m_db.exec(QStringLiteral("analyze")).status();
    return {};
}

Status DemoPractice::writeMonth(int month, Summary& summary)
{
    const Plan& plan = *m_plan;
    // month counts from plan.firstMonth, matching the offsets in monthOfDay.
    const QDate first = plan.firstMonth.addMonths(month);
    const auto insurerList = insurers();
    const auto codes = procedureCodes();
    QElapsedTimer timer;
    timer.start();
    {
        Transaction t(m_db);
        if (!t.status())
            return t.status();
        BulkWriter vykony(m_db, QStringLiteral("Vykony"),
                          {QStringLiteral("IDVykonu"), QStringLiteral("PKPacienta"), QStringLiteral("PKZadanky"),
                           QStringLiteral("KodZP"), QStringLiteral("Poradi"), QStringLiteral("Datum"),
                           QStringLiteral("Vykon"), QStringLiteral("Pocet"), QStringLiteral("JMinuty"),
                           QStringLiteral("JBody"), QStringLiteral("RHPrac"), QStringLiteral("PKDavky"),
                           QStringLiteral("PorD"), QStringLiteral("Davka"), QStringLiteral("Doklad")});
        // IDVykonu is the position in the month-sorted list plus one, so IDs grow across months in
        // the order the rows are written.
        for (size_t i = plan.monthStart[size_t(month)]; i < plan.monthStart[size_t(month) + 1]; ++i) {
            const ProcedureRow& p = plan.procedures[i];
            const ReferralRow& r = plan.referrals[size_t(p.referral)];
            const ProcedureCode& c = codes[p.code];
            // Rows go in unbatched: poradi is padded to three digits and the staff code to two,
            // and the batch fields get records::kNoBatch and records::kNoDocument.
            if (Status s = vykony.add({int(i + 1), r.patient + 1, p.referral + 1,
                                       text(insurerList[size_t(plan.patients[size_t(r.patient)].insurer)].code),
                                       QStringLiteral("%1").arg(p.poradi, 3, 10, QLatin1Char('0')),
                                       QDate::fromJulianDay(p.day), text(c.code), int(p.count), c.minutes, c.points,
                                       QStringLiteral("%1").arg(r.staff + 1, 2, 10, QLatin1Char('0')), 0, 0,
                                       records::kNoBatch, records::kNoDocument});
                !s)
                return s;
        }
        Status s = vykony.finish();
        if (s)
            s = t.commit();
        if (!s)
            return s;
        summary.procedures += vykony.rows();
    }
    const qint64 writing = timer.restart();
    const int before = summary.batches;
    const int invoicesBefore = summary.invoices;
    // The same boundary as unbilledFrom in create: only months before the first day of the
    // previous month are billed.
    const bool billed = first < firstOfMonth(m_options.today).addMonths(1 - kUnbilledMonths);
    if (billed) {
        // The planner's statistics matter while the table is small against what comes; once it has
        // doubled since they were taken they are taken again.
        if (m_db.engine() == Engine::PostgreSQL && summary.procedures >= 2 * m_analyzedProcedures) {
            if (auto r = m_db.exec(QStringLiteral("analyze Vykony")); !r)
                return r.status();
            m_analyzedProcedures = summary.procedures;
        }
        // A batch file holds at most 999 documents (a patient's referral); a large practice bills its
        // month in parts, each up to a day of it, as the batch window's message advises.
        std::map<int, QSet<int>> documents; // facility and insurer -> referrals
        for (size_t i = plan.monthStart[size_t(month)]; i < plan.monthStart[size_t(month) + 1]; ++i) {
            const ReferralRow& r = plan.referrals[size_t(plan.procedures[i].referral)];
            documents[(r.staff < kStaffFirstFacility ? 0 : 100) + plan.patients[size_t(r.patient)].insurer].insert(
                plan.procedures[i].referral);
        }
        // The cut-off days are the same for all; each insurer is billed at as many of them as its own
        // documents need, the last always the month's end.
        for (int part = 1; part <= kMaxMonthParts; ++part) {
            // Part p ends on day ⌈days·p/4⌉ of the month. For a 30-day month that gives the 8th,
            // 15th, 23rd and 30th, and part 4 always ends on the last day.
            const QDate cutoff =
                first.addDays((first.daysInMonth() * part + kMaxMonthParts - 1) / kMaxMonthParts - 1);
            for (int facility = 0; facility < int(plan.facilities.size()); ++facility) {
                QStringList due;
                for (const auto& [batch, referrals] : documents) {
                    if (batch / 100 != facility)
                        continue;
                    // One part per 800 documents, rounded up and kept between 1 and 4. For
                    // example, 1700 documents give 3 parts.
                    const int parts = std::clamp(int((referrals.size() + kDocumentsPerPart - 1) / kDocumentsPerPart),
                                                 1, kMaxMonthParts);
                    // A batch split into `parts` is billed at parts ⌈4j/parts⌉ for j = 1..parts.
                    // Three parts fall on parts 2, 3 and 4, two parts on 2 and 4, and one part on
                    // 4 alone, so each batch closes at month end.
                    for (int j = 1; j <= parts; ++j)
                        if ((kMaxMonthParts * j + parts - 1) / parts == part)
                            due << text(insurerList[size_t(batch % 100)].code);
                }
                if (!due.isEmpty())
                    if (Status s = billMonth(cutoff, facility, due, summary); !s)
                        return s;
            }
        }
    }
    report(QStringLiteral("%1: výkony %2 (%3 ms), dávky %4, faktury %5 (%6 ms)")
               .arg(first.toString(QStringLiteral("MM/yyyy")))
               .arg(plan.monthStart[size_t(month) + 1] - plan.monthStart[size_t(month)])
               .arg(writing)
               .arg(summary.batches - before)
               .arg(summary.invoices - invoicesBefore)
               .arg(timer.elapsed()));
    return {};
}

Status DemoPractice::billMonth(const QDate& cutoff, int facility, const QStringList& payers, Summary& summary)
{
    QStringList refusals;
    // Error messages from batch creation and invoicing are gathered and returned only after both
    // payer types have been processed.
    const MessageFn collect = [&refusals](MessageKind kind, const QString& text) {
        if (kind == MessageKind::Error)
            refusals << text;
    };
    // Public payers are billed as type "1" and private payers as type "2", each with a request of
    // its own.
    for (const QString& type : {QStringLiteral("1"), QStringLiteral("2")}) {
        // Private payers' clients have contractual insurance (type 2), the rest public (type 1).
        QStringList ofType;
        for (const QString& code : payers)
            if ((code.toInt() >= records::ProcedureRules::kPrivateInsurerFrom) == (type == QLatin1String("2")))
                ofType << code;
        if (ofType.isEmpty())
            continue;
        {
            const billing::BatchRequest request{m_plan->facilities[size_t(facility)].icz, cutoff, type};
            // The order is prepare, then tick each payer for regular and corrective batches, then
            // compute, then create. The first failing step skips the rest.
            billing::BatchComputation computation(m_db);
            Status s = computation.prepare();
            for (const QString& code : ofType)
                for (billing::BatchKind kind : {billing::BatchKind::Regular, billing::BatchKind::Corrective})
                    if (s)
                        s = computation.tick(code, kind, true);
            if (s)
                s = computation.compute(request);
            if (!s)
                return s;
            const auto run = billing::BatchCreation(m_db, collect).create(request);
            if (!run)
                return run.status();
            // Any failure reported by batch creation stops the month before invoices are made.
            if (!run->failures.isEmpty())
                return Status::failure(run->failures.join(QLatin1Char('\n')));
            summary.batches += int(run->created.size());
            InvoiceStore invoices(m_db, collect);
            // Invoices are made for regular batches only, issued three days after the cutoff. An
            // invoice counts as paid when its due date lies before the configured today.
            for (const billing::CreatedBatch& b : run->created) {
                if (b.kind != billing::BatchKind::Regular)
                    continue;
                auto invoice = invoices.fromBatch(b.number, cutoff.addDays(3));
                if (!invoice)
                    return invoice.status();
                invoice->paid = invoice->due < m_options.today;
                if (auto saved = invoices.save(*invoice); !saved)
                    return saved.status();
                ++summary.invoices;
            }
        }
    }
    if (!refusals.isEmpty())
        return Status::failure(refusals.join(QLatin1Char('\n')));
    return {};
}

} // namespace velmora
