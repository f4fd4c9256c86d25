// What the user of the patient card waits for, through the card's own code: opening the card with its
// first screen, a search keystroke, the next patient, a jump, and saving a procedure with every check.
// Beside each, the engine alone running the same statements (recorded during the wait and run again
// without the program's work around them), and the ratio of the two.
//
//   card_bench <engine> <database-or-connection> [--runs N]
//   card_bench --practice DIR [--runs N]   the practice of a program folder (scripts/bench.sh)
//     engine      sqlite | postgresql
//     sqlite      a program database file (e.g. a generated practice), or scratch:N to generate N
//                 patients into a scratch file
//     postgresql  host:port/database (user postgres), or host:port/scratch:N for a scratch database
//                 of N patients, dropped afterwards
// Saves write procedures; those made here are deleted at the end. Exit code 2 on wrong arguments.
// With CARD_BENCH_STATEMENTS set in the environment, every run lists the statements it sent.
#include "BenchArguments.h"
#include "BulkInsert.h"
#include "PracticeDatabase.h"
#include "ScratchDatabase.h"
#include "data/Database.h"
#include "records/CardData.h"
#include "records/BatchMoves.h"
#include "records/ProcedureRules.h"
#include "records/RecordStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlRecord>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace velmora;
using namespace velmora::records;
using velmora::bench::insertRows;
using velmora::bench::mark;

namespace {

// Surnames are built from these roots and the endings below: 60 roots by 12 endings give 720
// distinct names before they repeat.
const char* const kRoots[] = {
    "NOVÁK",   "SVOBODA", "NOVOTNÝ", "DVOŘÁK",  "ČERNÝ",  "PROCHÁZKA", "KUČERA",  "VESELÝ",  "HORÁK",   "NĚMEC",
    "MAREK",   "POSPÍŠIL", "POKORNÝ", "HÁJEK",  "KRÁL",   "JELÍNEK",   "RŮŽIČKA", "BENEŠ",   "FIALA",   "SEDLÁČEK",
    "DOLEŽAL", "ZEMAN",   "KOLÁŘ",   "NAVRÁTIL", "ČERMÁK", "URBAN",    "VANĚK",   "BLAŽEK",  "KŘÍŽ",    "KOVÁŘ",
    "BARTOŠ",  "VLČEK",   "POLÁK",   "KOPECKÝ", "MUSIL",  "ŠIMEK",     "KONEČNÝ", "MALÝ",    "HOLUB",   "ŠTĚPÁNEK",
    "KADLEC",  "CHALUPA", "CHLÁDEK", "HRUBÝ",   "ŽÁK",    "ŘEZNÍČEK",  "ŠEVČÍK",  "CIBULKA", "ADAMEC",  "EGR",
    "GREGOR",  "ILLEK",   "JANDA",   "LUKÁŠ",   "OLIVA",  "TICHÝ",     "UHER",    "WAGNER",  "ZÁRUBA",  "BÍLEK"};
const char* const kEndings[] = {"", "OVÁ", "ÍK", "EK", "OVSKÝ", "ČEK", "ÁČ", "INA", "ÁL", "ÍČEK", "OUN", "EC"};
const char* const kFirstNames[] = {"Jan", "Petr", "Jana", "Eva", "Josef", "Marie", "Pavel", "Lucie", "Tomáš", "Anna"};
const char* const kCodes[] = {"21001", "21111", "21113", "21211", "21213", "21215", "21221", "09556"};
constexpr int kReferralsPerPatient = 3;
constexpr int kProceduresPerReferral = 3; // and one more on every third referral: 10 per patient
const QDate kToday(2026, 6, 30);

// Spreads consecutive patient numbers over the 720 root and ending pairs. For example, i = 1 gives
// r = 7919 % 720 = 719, which is root 59 with ending 11. The result is cut to 20 characters.
QString surname(int i)
{
    const int roots = int(std::size(kRoots)), endings = int(std::size(kEndings));
    const int r = (i * 7919) % (roots * endings);
    return (QString::fromUtf8(kRoots[r % roots]) + QString::fromUtf8(kEndings[r / roots])).left(20);
}

// Fills an empty database with one practice: one doctor, diagnosis, staff member and eight
// procedure codes, then the given number of patients with three referrals each and ten procedures
// each. Everything runs in one transaction. The first failing statement's status is returned
// without reaching the commit.
Status generate(Database& db, int patients)
{
    Transaction t(db);
    const char* setup[] = {
        "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Platnost) values ('12345678', 'MUDr.', 'NOVÁK', 'Jan', 0)",
        "insert into Diagnozy (KodDiag, Nazev) values ('M545', 'Bolest zad')",
        "insert into Pracov (Kod, Prijmeni, Jmeno, UzP) values ('01', 'SVOBODOVÁ', 'Eva', 'A')",
        "insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz, Popis) values "
        "('21111', '902', 30, 100, 1, 1, 'D', 10, 1, 'R', 'FT ', 'Cvičení'), ('21113', '902', 20, 60, 2, 1, 'T', 0, 0, ' ', 'FT ', 'Masáž'), "
        "('21001', '902', 10, 40, 0, 0, ' ', 0, 0, ' ', 'FT ', 'Vyšetření'), ('21211', '902', 15, 50, 3, 1, 'M', 0, 0, ' ', 'LTV', 'LTV 1'), "
        "('21213', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV', 'LTV 2'), ('21215', '902', 15, 50, 1, 1, 'D', 0, 0, ' ', 'LTV', 'LTV 3'), "
        "('21221', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV', 'LTV 4'), ('09556', '902', 30, 150, 1, 1, 'Z', 0, 0, ' ', 'KR ', 'Rozbor')",
    };
    // The fixed rows must exist before the patients, because every generated referral and
    // procedure names the doctor '12345678', diagnosis 'M545', staff '01' and one of the codes
    // inserted here.
    for (const char* sql : setup)
        if (auto r = db.exec(QString::fromUtf8(sql)); !r)
            return r.status();
    Status s = insertRows(
        db, QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, DatNar, KodZP, TypPoj) values "),
        QStringLiteral("(:rc%1, :p%1, :j%1, :dn%1, '111', '1')"), patients, [](int row, int i, SqlParams& p) {
            // Each patient gets a distinct number: 4000000000 plus seven times the row. Row 2
            // gives 4000000014.
            p.insert(mark("rc", i), QString::number(4000000000LL + qint64(row) * 7));
            p.insert(mark("p", i), surname(row));
            p.insert(mark("j", i), QString::fromUtf8(kFirstNames[row % 10]));
            // Birth dates fall within 25000 days after 1940-01-01. Row 1 is born 37 days after it.
            p.insert(mark("dn", i), QDate(1940, 1, 1).addDays((row * 37) % 25000));
        });
    const int referrals = patients * kReferralsPerPatient;
    if (s)
        s = insertRows(db,
                       QStringLiteral("insert into Zadanky (PKPacienta, RC, Novy, KodZP, LekarICZ, GarantICZ, DatumZad, "
                                      "DiagZakl, KodPrac, Uzavrena, UzavTisk) values "),
                       QStringLiteral("(:p%1, :rc%1, 0, '111', '12345678', '12345678', :d%1, 'M545', '01', 0, 0)"),
                       referrals, [](int row, int i, SqlParams& p) {
                           // Referral rows come in runs of three per patient. Rows 3, 4 and 5 all
                           // belong to patient 1, which is stored as key 2. The number is
                           // recomputed here exactly as it was for that patient.
                           const int patient = row / kReferralsPerPatient;
                           p.insert(mark("p", i), patient + 1);
                           p.insert(mark("rc", i), QString::number(4000000000LL + qint64(patient) * 7));
                           p.insert(mark("d", i), QDate(2019, 1, 1).addDays((row * 37) % 2500));
                       });
    // Ten procedures per patient: three on each referral, a fourth on every third one.
    std::vector<std::pair<int, int>> procedures; // referral, order within it
    // Exactly one of a patient's three referral indexes is divisible by 3, so each patient gets 4
    // + 3 + 3 = 10 procedures. With 100 patients that makes 300 referrals and 1000 procedures.
    for (int z = 0; z < referrals; ++z)
        for (int n = 0; n < kProceduresPerReferral + (z % 3 == 0 ? 1 : 0); ++n)
            procedures.emplace_back(z, n);
    if (s)
        s = insertRows(db,
                       QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                                      "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad) values "),
                       QStringLiteral("(:p%1, :z%1, '111', :por%1, :d%1, :v%1, 1, 30, 100, '01', 0, 0, '000000', '0000000')"),
                       int(procedures.size()), [&](int row, int i, SqlParams& p) {
                           // Each procedure row takes its referral and its order within that
                           // referral from the list built above. This keeps referral and order
                           // consistent across batched rows.
                           const auto [z, n] = procedures[size_t(row)];
                           p.insert(mark("p", i), z / kReferralsPerPatient + 1);
                           p.insert(mark("z", i), z + 1);
                           // The order within the referral is stored zero-padded to three digits,
                           // so n = 0 becomes "001".
                           p.insert(mark("por", i), QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0')));
                           // Procedures of one referral are three days apart, counted from a base
                           // date computed the same way as that referral's date.
                           p.insert(mark("d", i), QDate(2019, 1, 1).addDays((z * 37) % 2500 + n * 3));
                           // The code index (row * 7 + n) % 8 cycles through all eight codes
                           // inserted above.
                           p.insert(mark("v", i), QString::fromLatin1(kCodes[(row * 7 + n) % 8]));
                       });
    if (!s)
        return s;
    return t.commit();
}

// What the card paints: the patient grid around the current row, the referrals and procedures of the
// current ones, and the names beside their codes.
void paintFirstScreen(CardData& card)
{
    // Only rows inside the dataset are painted. With the current row at 3, from is -7, so rows 0
    // to 17 are formatted. Every field of each row is formatted, as a grid cell would be.
    auto paint = [](Dataset& d, int from, int rows) {
        for (int i = std::max(0, from); i < std::min(d.recordCount(), from + rows); ++i)
            for (const Field* f : d.fields())
                d.displayText(i, f);
    };
    paint(card.pacienti(), card.pacienti().recNo() - 10, 25);
    paint(card.zadanky(), 0, 8);
    paint(card.vykony(), 0, 12);
    // These lookups turn the codes of the current patient, referral and procedure into the names
    // shown next to them. Each one runs whatever queries the card needs for that.
    card.insurerAbbreviation(card.pacienti().value(QStringLiteral("KodZP")).toString());
    card.doctorName(card.zadanky().value(QStringLiteral("LekarICZ")).toString());
    card.diagnosisName(card.zadanky().value(QStringLiteral("DiagZakl")).toString());
    card.staffName(card.vykony().value(QStringLiteral("RHPrac")).toString());
    card.procedureDescription(card.vykony().value(QStringLiteral("Vykon")).toString());
}

// What the card shows beside the first screen when the patient changes or a procedure is saved: the
// patient's yearly amount and the move buttons of the current procedure.
void showPatient(CardData& card)
{
    paintFirstScreen(card);
    card.yearlyAmount();
    // Move buttons depend on a current procedure, so they are only evaluated when the procedure
    // dataset is open and has rows.
    if (card.vykony().isActive() && !card.vykony().isEmpty())
        BatchMoves::enabled(procedureOf(card.vykony()), card.rights());
}

// One statement sent to the engine during a wait, kept with its bound parameters so it can be sent
// again unchanged.
struct Statement
{
    QString sql;
    SqlParams params;
};

// Times one wait and records its statements, then runs those alone.
class Recorder
{
public:
    explicit Recorder(Database& db) : m_db(db)
    {
        // Statements are recorded only while a wait is being timed. Prepare and deallocate round
        // trips are left out, so the count and the replay cover only the statements themselves.
        db.setRoundTripObserver([this](const QString& sql, const SqlParams& params) {
            if (m_on && !sql.startsWith(QLatin1String("prepare: ")) && !sql.startsWith(QLatin1String("deallocate: ")))
                m_statements.push_back({sql, params});
        });
    }
    // The observer captures this Recorder, so it is removed before the Recorder goes away.
    ~Recorder() { m_db.setRoundTripObserver({}); }

    // Runs `wait`; true when it counts (a refused save is counted apart by the caller).
    template <typename F>
    bool measure(F&& wait, QList<double>& program, QList<double>& engine, int& statements, bool writes = false)
    {
        // Each measurement starts with an empty list, so the replay and the count cover only this
        // wait.
        m_statements.clear();
        m_on = true;
        QElapsedTimer t;
        t.start();
        // When the wait reports false, its time and statements are dropped. The statement count
        // keeps the value from the last counted wait.
        const bool counted = wait();
        const double ms = t.nsecsElapsed() / 1e6;
        m_on = false;
        if (!counted)
            return false;
        program << ms;
        statements = int(m_statements.size());
        // Only the first 160 characters of each statement are listed.
        if (qEnvironmentVariableIsSet("CARD_BENCH_STATEMENTS")) {
            std::printf("--- %d statements\n", statements);
            for (const Statement& st : m_statements)
                std::printf("   %s\n", qPrintable(st.sql.left(160)));
        }
        // The replay runs after the program's timer has stopped, so the engine time is measured
        // separately and never adds to the program time.
        engine << replay(writes);
        return true;
    }

private:
    // Returns milliseconds for sending the recorded statements in order and reading every column
    // of every returned row. Reading everything means fetching the results counts toward the
    // engine time.
    double replay(bool writes)
    {
        // A write is run again in a transaction that is rolled back; its own begin and commit are left out.
        if (writes)
            m_db.begin();
        QElapsedTimer t;
        t.start();
        for (const Statement& s : m_statements) {
            // The replay is already inside the transaction opened above. The wait's own begin and
            // commit are skipped so that the closing rollback undoes every replayed write.
            if (writes && (s.sql.startsWith(QLatin1String("begin")) || s.sql == QLatin1String("commit")))
                continue;
            auto q = m_db.query(s.sql, s.params);
            if (q)
                while (q->next())
                    for (int c = 0, n = q->record().count(); c < n; ++c)
                        q->value(c);
        }
        const double ms = t.nsecsElapsed() / 1e6;
        if (writes)
            m_db.rollback();
        return ms;
    }

    Database& m_db;
    bool m_on = false;
    std::vector<Statement> m_statements;
};

// Sorts a copy and picks index size * p / 100, capped at the last element. With 30 values the
// median is element 15 and p95 is element 28. An empty list gives 0.
double percentile(QList<double> values, int p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, values.size() * p / 100)];
}

void report(const char* what, const QList<double>& program, const QList<double>& engine, int statements)
{
    // The ratio is the program median over the engine median. It is printed as 0 when the engine
    // median is 0, for example when there are no engine times.
    const double median = percentile(program, 50), engineMedian = percentile(engine, 50);
    std::printf("%-28s %6lld %9.2f %9.2f %10.2f %7.1f %6d\n", what, static_cast<long long>(program.size()), median,
                percentile(program, 95), engineMedian, engineMedian > 0 ? median / engineMedian : 0.0, statements);
    bench::printResult(what, median, engineMedian);
}

// Builds connection settings for a database given on the command line. An SQLite target must be an
// existing file ending in .db: "/data/practice.db" gives folder "/data" and database "practice". A
// PostgreSQL target "host:5432/clinic" gives host, port 5432 and database "clinic".
std::optional<ConnectionParams> existingDatabase(const QString& engine, const QString& target)
{
    ConnectionParams p;
    if (engine == QLatin1String("sqlite")) {
        const QFileInfo file(target);
        if (!file.isFile() || file.suffix() != QLatin1String("db"))
            return std::nullopt;
        p.engine = Engine::SQLite;
        p.dataDir = file.absolutePath();
        p.database = file.completeBaseName();
        return p;
    }
    const QString server = target.section(QLatin1Char('/'), 0, 0);
    p.engine = Engine::PostgreSQL;
    p.host = server.section(QLatin1Char(':'), 0, 0);
    p.port = server.section(QLatin1Char(':'), 1, 1).toInt();
    p.user = QStringLiteral("postgres");
    // Everything after the first slash is the database name.
    p.database = target.section(QLatin1Char('/'), 1);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto usage = [] {
        std::fprintf(stderr, "usage: card_bench sqlite <file.db | scratch:N> [--runs N]\n"
                             "       card_bench postgresql <host:port/database | host:port/scratch:N> [--runs N]\n"
                             "       card_bench --practice DIR [--runs N]\n"
                             "       N patients 100 to 1000000, runs 5 to 1000\n");
        return 2;
    };
    // Only two forms are accepted: engine and target, or those two followed by --runs and a count.
    if (args.size() != 2 && args.size() != 4)
        return usage();
    int runs = 30;
    if (args.size() == 4) {
        // A count outside 5 to 1000, or any third argument other than --runs, leads to the usage
        // message.
        const auto n = args[2] == QLatin1String("--runs") ? bench::number(args[3], 5, 1000) : std::nullopt;
        if (!n)
            return usage();
        runs = *n;
    }
    const bool fromPractice = args[0] == QLatin1String("--practice");
    const QString engine = fromPractice ? QString() : args[0].toLower();
    const QString target = args[1];
    if (!fromPractice && engine != QLatin1String("sqlite") && engine != QLatin1String("postgresql"))
        return usage();
    const bool pg = engine == QLatin1String("postgresql");
    const QString server = pg ? target.section(QLatin1Char('/'), 0, 0) : QString();
    // A PostgreSQL target needs a host, a port from 1 to 65535 and a database name after the
    // slash. Otherwise the usage message is shown before anything is opened.
    if (pg && (!target.contains(QLatin1Char('/')) || server.section(QLatin1Char(':'), 0, 0).isEmpty() ||
               !bench::number(server.section(QLatin1Char(':'), 1), 1, 65535) ||
               target.section(QLatin1Char('/'), 1).isEmpty()))
        return usage();
    const QString name = pg ? target.section(QLatin1Char('/'), 1) : target;
    std::optional<int> generated;
    if (!fromPractice && name.startsWith(QLatin1String("scratch:"))) {
        // The eight characters "scratch:" are stripped. The rest must be a patient count from 100
        // to 1000000.
        generated = bench::number(name.mid(8), 100, 1000000);
        if (!generated)
            return usage();
    }
    std::optional<ConnectionParams> existing;
    // A named database is checked here, before connecting, so that a missing SQLite file exits
    // with code 2 rather than failing later.
    if (!fromPractice && !generated) {
        existing = existingDatabase(engine, target);
        if (!existing)
            return usage();
    }

    std::optional<bench::ScratchDatabase> scratch;
    Database db;
    QElapsedTimer timer;
    timer.start();
    Status s;
    if (generated) {
        // The scratch database is placed on the given server, which is empty for SQLite.
        // Generation time is included in the timer started above.
        scratch.emplace(QStringLiteral("VelmoraCardBench"), server);
        s = scratch->open(db);
        if (s)
            s = generate(db, *generated);
        // On PostgreSQL, ANALYZE refreshes the planner statistics after the bulk load, so the
        // first measured queries do not run against an empty table's estimates.
        if (s && pg)
            s = db.exec(QStringLiteral("analyze")).status();
    } else if (fromPractice) {
        s = bench::openPractice(db, target);
    } else {
        s = db.open(*existing);
    }
    if (!s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return 1;
    }
    auto patients = db.scalar(QStringLiteral("select count(*) from Pacienti"));
    auto procedures = db.scalar(QStringLiteral("select count(*) from Vykony"));
    // The highest procedure id before any save is kept. The delete at the end removes only
    // procedures with ids above it.
    const qint64 startId = db.scalar(QStringLiteral("select coalesce(max(IDVykonu), 0) from Vykony")).valueOr(0).toLongLong();
    if (!patients || patients->toLongLong() == 0) {
        std::fprintf(stderr, "the database holds no patients\n");
        return 1;
    }
    std::printf("%s: %lld patients, %lld procedures%s\n", qPrintable(db.serverIdentity()),
                static_cast<long long>(patients->toLongLong()), static_cast<long long>(procedures.valueOr(0).toLongLong()),
                generated ? qPrintable(QStringLiteral(", generated in %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1)) : "");

    // A fixed seed makes every run pick the same patients, rows and prefixes, so runs against the
    // same database can be compared.
    QRandomGenerator generator(15);
    QRandomGenerator* rng = &generator;
    Recorder recorder(db);
    std::printf("%-28s %6s %9s %9s %10s %7s %6s\n", "wait (ms)", "runs", "median", "p95", "engine", "ratio", "stmts");

    QList<double> program, engine_;
    int statements = 0;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<CardData> card;
        // Each run builds and opens a new card. The card is destroyed at the end of the loop body,
        // outside the timed wait.
        recorder.measure([&] {
            card = std::make_unique<CardData>(db);
            if (!card->open())
                return false;
            paintFirstScreen(*card);
            return true;
        }, program, engine_, statements);
    }
    report("open card + first screen", program, engine_, statements);

    CardData card(db);
    card.setStaff(QStringLiteral("01"), QStringLiteral("A"));
    if (!card.open()) {
        std::fprintf(stderr, "the card does not open\n");
        return 1;
    }
    const int count = card.pacienti().recordCount();
    QStringList surnames;
    // Two hundred surnames of random patients supply the search prefixes, so searches find
    // existing rows.
    for (int i = 0; i < 200; ++i)
        surnames << card.pacienti().record(rng->bounded(count)).trimmed(QStringLiteral("Prijmeni"));

    // The first keystroke after opening, then keystrokes as typed.
    program.clear();
    engine_.clear();
    for (int i = 0; i < runs; ++i) {
        // The card as the window opens it: its first screen painted.
        CardData fresh(db);
        fresh.open();
        showPatient(fresh);
        // Prefixes are one to three letters long, rotating with i.
        const QString prefix = surnames[i % surnames.size()].left(1 + i % 3);
        recorder.measure([&] { fresh.search(prefix); showPatient(fresh); return true; }, program, engine_, statements);
    }
    report("first keystroke after open", program, engine_, statements);
    program.clear();
    engine_.clear();
    for (int i = 0; i < runs * 3; ++i) {
        // Later keystrokes on the long-lived card use one to five letters. Every odd one is
        // lowercased, so both cases of input are searched.
        QString prefix = surnames[i % surnames.size()].left(1 + i % 5);
        if (i % 2)
            prefix = prefix.toLower();
        recorder.measure([&] { card.search(prefix); showPatient(card); return true; }, program, engine_, statements);
    }
    report("keystroke", program, engine_, statements);

    program.clear();
    engine_.clear();
    for (int i = 0; i < runs * 3; ++i)
        recorder.measure([&] { card.pacienti().next(); showPatient(card); return true; }, program, engine_, statements);
    report("next patient", program, engine_, statements);

    program.clear();
    engine_.clear();
    for (int i = 0; i < runs * 3; ++i) {
        // The row is drawn before timing starts, so the random generator's time stays out of the
        // measurement.
        const int row = rng->bounded(count);
        recorder.measure([&] { card.pacienti().moveTo(row); showPatient(card); return true; }, program, engine_, statements);
    }
    report("jump to a patient", program, engine_, statements);

    // A procedure saved as the card saves it: written through its dataset with every rule, placed in
    // its list, the screen and the yearly amount shown again.
    program.clear();
    engine_.clear();
    // Codes in use without frequency limits where the practice has them, so that most saves pass.
    QStringList codes;
    // Codes are sorted by Max1 and at most three are taken. Whatever the query fails to return
    // leaves the list as it was.
    if (auto q = db.query(QStringLiteral("select Vykon from VykUziv where Odbornost<>'999' order by Max1, Vykon"))) {
        while (q->next() && codes.size() < 3)
            codes << q->value(0).toString().trimmed();
    }
    // With no usable code in the table, the first generated code is used, so every save still
    // names a procedure.
    if (codes.isEmpty())
        codes << QString::fromLatin1(kCodes[0]);
    int refused = 0, saved = 0;
    QList<double> refusedTimes, unused;
    // At most runs * 6 attempts are made. The loop stops once runs * 2 saves have either passed or
    // been refused, because skipped patients do not count.
    for (int i = 0; i < runs * 6 && saved + refused < runs * 2; ++i) {
        // The patient is on the screen before the user types the procedure.
        card.pacienti().moveTo(rng->bounded(count));
        showPatient(card);
        Dataset& v = card.vykony();
        // Patients without a current referral, with an unopened procedure dataset, or whose
        // referral is closed or has an end of rehabilitation set are skipped without being timed.
        if (!card.zadanky().isActive() || card.zadanky().isEmpty() || !v.isActive() ||
            card.zadanky().value(QStringLiteral("Uzavrena")).toInt() != 0 ||
            !card.zadanky().value(QStringLiteral("KonecReh")).isNull())
            continue;
        const int patientId = card.pacienti().value(QStringLiteral("IDPacienta")).toInt();
        const int referralId = card.zadanky().value(QStringLiteral("IDZadanky")).toInt();
        // The next order number is fetched before timing. When it cannot be read, 1 is used.
        auto poradi = ProcedureRules::nextPoradi(db, referralId);
        // The procedure date falls 1 to 20 days after the referral date, depending on the attempt.
        const QDate day = card.zadanky().value(QStringLiteral("DatumZad")).toDate().addDays(1 + i % 20);
        const QString code = codes[i % codes.size()];
        // This separate timer also covers refused saves, whose time measure does not record.
        QElapsedTimer t;
        t.start();
        const bool ok = recorder.measure([&] {
            // When the dataset refuses to enter insert mode, the attempt counts as refused, just
            // like a save stopped by a check.
            if (!v.insert())
                return false;
            v.setValue(QStringLiteral("PKPacienta"), patientId);
            v.setValue(QStringLiteral("PKZadanky"), referralId);
            v.setValue(QStringLiteral("KodZP"), QStringLiteral("111"));
            v.setValue(QStringLiteral("Poradi"), QStringLiteral("%1").arg(poradi.valueOr(1), 3, 10, QLatin1Char('0')));
            v.setValue(QStringLiteral("Datum"), day.startOfDay());
            v.setValue(QStringLiteral("RHPrac"), QStringLiteral("01"));
            v.setValue(QStringLiteral("Vykon"), code);
            v.setValue(QStringLiteral("Pocet"), 1);
            v.setValue(QStringLiteral("PKDavky"), 0);
            v.setValue(QStringLiteral("PorD"), 0);
            v.setValue(QStringLiteral("Davka"), QStringLiteral("000000"));
            v.setValue(QStringLiteral("Doklad"), QStringLiteral("0000000"));
            // The save goes through the card with all its procedure rules. A refusal ends the wait
            // without counting it.
            if (!card.saveRecord(CardData::Section::Procedure))
                return false;
            showPatient(card);
            return true;
        }, program, engine_, statements, true);
        if (ok) {
            ++saved;
        } else {
            refusedTimes << t.nsecsElapsed() / 1e6;
            ++refused;
            // Cancelling drops the unsaved row, so the next move to another patient starts from a
            // dataset that is not in insert mode.
            v.cancel();
        }
    }
    report("save procedure (passed)", program, engine_, statements);
    // Refused saves have no replay, so their engine column and ratio print as 0.
    report("save refused by a check", refusedTimes, unused, 0);
    std::printf("saves: %d passed, %d refused by a check\n", saved, refused);

    // Removes the procedures saved by this run. The passed saves were committed and survive the
    // replay rollbacks.
    db.exec(QStringLiteral("delete from Vykony where IDVykonu>:id"), {{QStringLiteral(":id"), startId}});
    return 0;
}
