// Saving a procedure with every entry check on a database of many procedures; prints the timings and
// the plans of the frequency and same-day sums.
//   records_bench [procedures]            SQLite in a scratch folder
//   records_bench [procedures] host:port  PostgreSQL (user postgres), a scratch database dropped afterwards
#include "BenchArguments.h"
#include "BulkInsert.h"
#include "ScratchDatabase.h"
#include "data/Database.h"
#include "records/ProcedureRules.h"
#include "records/RecordStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace velmora;
using namespace velmora::records;
using velmora::bench::insertRows;
using velmora::bench::mark;

namespace {

// With the default million procedures this gives 100,000 referrals and 50,000 patients.
constexpr int kProceduresPerReferral = 10;
constexpr int kReferralsPerPatient = 2;
// The fill cycles through all eight codes; the timed saves use only the first six.
const char* const kCodes[] = {"21111", "21113", "21001", "21211", "21215", "21221", "09556", "21213"};
const QDate kFirstDay(2019, 1, 1);
constexpr int kDays = 7 * 365;

// Everything is written in one transaction, committed only when every step succeeded; an early
// return leaves without commit. Patients go first, then referrals, then procedures, since later
// rows carry earlier rows' keys as index + 1.
Status fill(Database& db, int procedures)
{
    // Rounds down: 1005 procedures give 100 referrals and 1000 procedure rows, since the
    // procedures count is referrals × 10.
    const int referrals = procedures / kProceduresPerReferral;
    const int patients = std::max(1, referrals / kReferralsPerPatient);
    Transaction t(db);
    const char* setup[] = {
        "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Platnost) values ('12345678', 'MUDr.', 'NOVÁK', "
        "'Jan', 0)",
        "insert into Diagnozy (KodDiag, Nazev) values ('M545', 'Bolest zad')",
        "insert into Pracov (Kod, Prijmeni, Jmeno, UzP) values ('01', 'SVOBODOVÁ', 'Eva', 'A')",
        "insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz) "
        "values "
        "('21111', '902', 30, 100, 1, 1, 'D', 10, 1, 'R', 'FT '), ('21113', '902', 20, 60, 2, 1, 'T', 0, 0, "
        "' ', 'FT '), "
        "('21001', '902', 10, 40, 0, 0, ' ', 0, 0, ' ', 'FT '), ('21211', '902', 15, 50, 3, 1, 'M', 0, 0, ' "
        "', 'LTV'), "
        "('21213', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), ('21215', '902', 15, 50, 1, 1, 'D', 0, 0, ' "
        "', 'LTV'), "
        "('21221', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), ('09556', '902', 30, 150, 1, 1, 'Z', 0, 0, ' "
        "', 'KR ')",
    };
    // The first failing setup statement ends the fill with its status.
    for (const char* sql : setup)
        if (auto r = db.exec(QString::fromUtf8(sql)); !r)
            return r.status();
    Status s = insertRows(
        db, QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, DatNar, KodZP, TypPoj) values "),
        QStringLiteral("(:rc%1, 'NOVÁK', 'Jan', :dn%1, '111', '1')"), patients,
        [](int row, int i, SqlParams& p) {
            // Birth numbers are 5000000000 + index; the referrals use the same formula so each
            // carries its patient's number.
            p.insert(mark("rc", i), QString::number(5000000000LL + row));
            // Birth dates cycle through 25,000 days from 1940-01-01.
            p.insert(mark("dn", i), QDate(1940, 1, 1).addDays(row % 25000));
        });
    if (s)
        s = insertRows(
            db,
            QStringLiteral("insert into Zadanky (PKPacienta, RC, Novy, KodZP, LekarICZ, GarantICZ, DatumZad, "
                           "DiagZakl, KodPrac, Uzavrena, UzavTisk) values "),
            QStringLiteral("(:p%1, :rc%1, 0, '111', '12345678', '12345678', :d%1, 'M545', '01', 0, 0)"),
            referrals, [&](int row, int i, SqlParams& p) {
                // Referrals go round-robin over patients: with 5 patients referral 7 goes to index
                // 2, key 3.
                const int patient = row % patients;
                p.insert(mark("p", i), patient + 1);
                p.insert(mark("rc", i), QString::number(5000000000LL + patient));
                // Dates scatter over kDays − 60 = 2495 days: row 100 gives 3700 % 2495 = 1205 days
                // after the first day; the margin leaves room for the procedures that follow a
                // referral.
                p.insert(mark("d", i), kFirstDay.addDays((row * 37) % (kDays - 60)));
            });
    if (s)
        s = insertRows(
            db,
            QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                           "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad) values "),
            QStringLiteral("(:p%1, :z%1, '111', :por%1, :d%1, :v%1, 1, 30, 100, '01', 0, 0, '000000', "
                           "'0000000')"),
            referrals * kProceduresPerReferral, [&](int row, int i, SqlParams& p) {
                // Row 23 belongs to referral 2 as its procedure n = 3.
                const int referral = row / kProceduresPerReferral;
                const int n = row % kProceduresPerReferral;
                p.insert(mark("p", i), referral % patients + 1);
                p.insert(mark("z", i), referral + 1);
                // Zero-padded to three digits: n = 3 gives "004".
                p.insert(mark("por", i), QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0')));
                // Uses the referral's date formula plus 3 days per position, so a referral's ten
                // procedures fall 3 days apart, the last 27 days after it.
                p.insert(mark("d", i), kFirstDay.addDays((referral * 37) % (kDays - 60) + n * 3));
                // Row 23, n 3: (161 + 3) % 8 = 4, code "21215".
                p.insert(mark("v", i), QString::fromLatin1(kCodes[(row * 7 + n) % 8]));
            });
    if (!s)
        return s;
    return t.commit();
}

// The plan of `sql` with its values; PostgreSQL explains a parameterised statement through a function
// that receives the statement and the values as text ($1[1], $1[2] ... in the statement).
void printPlan(Database& db, const QString& sqliteSql, const QString& postgresSql, const QVariantList& values)
{
    // Starts as a failure so a branch that assigns nothing still reports one.
    Result<QSqlQuery> q = Status::failure(QString());
    if (db.engine() == Engine::SQLite) {
        SqlParams params;
        // Values are bound as :v0, :v1 … in list order, the names sqliteSql uses.
        for (int i = 0; i < values.size(); ++i)
            params.insert(QStringLiteral(":v%1").arg(i), values[i]);
        q = db.query(QStringLiteral("explain query plan ") + sqliteSql, params);
    } else {
        QStringList texts;
        for (const QVariant& v : values)
            texts << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        // The function lives in the session's temporary schema; create or replace lets later calls
        // redefine it. It runs EXPLAIN without ANALYZE, so the statement is planned, not executed.
        auto f = db.exec(
            QStringLiteral("create or replace function pg_temp.vm_explain(q text, p text[]) returns setof "
                           "text language plpgsql as $$ begin return query execute 'explain ' || q using p; "
                           "end $$"));
        // The texts travel as one comma-joined string that string_to_array splits back into the
        // array the statement indexes.
        q = f ? db.query(QStringLiteral("select * from pg_temp.vm_explain(:q, string_to_array(:p, ','))"),
                         {{QStringLiteral(":q"), postgresSql},
                          {QStringLiteral(":p"), texts.join(QLatin1Char(','))}})
              : Result<QSqlQuery>(f.status());
    }
    if (!q) {
        std::printf("  plan failed: %s\n", qPrintable(q.message()));
        return;
    }
    while (q->next())
        std::printf("  %s\n", qPrintable(q->value(db.engine() == Engine::SQLite ? 3 : 0).toString()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Fewer than a hundred would leave no referral to pick procedures from.
    const auto arguments = bench::readArguments(app.arguments().mid(1), 1000000, 100, 10000000);
    if (!arguments) {
        std::fprintf(stderr, "usage: records_bench [procedures] [host:port]\n");
        return 2;
    }
    const int procedures = arguments->count;
    const QString server = arguments->server;

    bench::ScratchDatabase scratch(QStringLiteral("VelmoraRecBench"), server);
    int rc = 0;
    {
        Database db;
        Status s = scratch.open(db);
        QElapsedTimer timer;
        timer.start();
        if (s)
            s = fill(db, procedures);
        // Gathers statistics on the freshly filled tables so the timed saves and the printed plans
        // use them.
        if (s && db.engine() == Engine::PostgreSQL)
            s = db.exec(QStringLiteral("analyze")).status();
        if (!s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message()));
            return 1;
        }
        std::printf("%s: %d procedures generated in %lld ms\n", qPrintable(db.serverIdentity()), procedures,
                    static_cast<long long>(timer.elapsed()));

        // The day after the generated span: kFirstDay + 2555 days.
        const QDate today = kFirstDay.addDays(kDays);
        const int referrals = procedures / kProceduresPerReferral;
        QList<qint64> insertTimes, editTimes;
        int refused = 0;
        for (int i = 0; i < 200; ++i) {
            // Spreads 200 picks over keys 1 … referrals with a stride of 4999: with 10 referrals,
            // i = 1 gives 1 + 4999 % 10 = 10.
            const int referralId = 1 + (i * 4999) % referrals;
            auto referral = loadReferral(db, referralId);
            auto patient =
                referral ? loadPatient(db, referral->patientId) : Result<Patient>(referral.status());
            if (!patient) {
                std::fprintf(stderr, "%s\n", qPrintable(patient.message()));
                return 1;
            }
            QElapsedTimer t;
            // The timer covers start and save, not the loading above.
            t.start();
            auto started = ProcedureRules::start(db, *referral, std::nullopt, QStringLiteral("01"), today);
            ProcedureEntry e;
            e.row = started->row;
            e.row.vykon = QString::fromLatin1(kCodes[i % 6]); // adults: no age codes
            // Up to 19 days after the referral's date.
            e.row.datum = referral->datumZad.addDays(i % 20);
            e.row.pocet = 1;
            auto saved = ProcedureRules::save(db, e, *patient, *referral, today);
            // Recorded before the failure check, so a failed save is timed too before the program
            // exits.
            insertTimes << t.nsecsElapsed() / 1000;
            if (!saved) {
                std::fprintf(stderr, "%s\n", qPrintable(saved.message()));
                return 1;
            }
            // A save refused by a check is counted and not edited, so edit timings cover accepted
            // saves only.
            if (!saved->refusal.passed()) {
                ++refused;
                continue;
            }
            t.restart();
            e.row.pocet = 1;
            e.row.datum = e.row.datum.addDays(1);
            auto edited = ProcedureRules::save(db, e, *patient, *referral, today);
            editTimes << t.nsecsElapsed() / 1000;
            // A failed edit does not stop the loop; it sets the exit code.
            if (!edited)
                rc = 1;
        }
        // Sorts its copy: with 200 times the median is index 100, the 95th percentile index 190,
        // the maximum the last.
        auto report = [](const char* what, QList<qint64> us) {
            if (us.isEmpty())
                return;
            std::sort(us.begin(), us.end());
            std::printf("%s: %lld saves, median %.2f ms, 95th %.2f ms, max %.2f ms\n", what,
                        static_cast<long long>(us.size()), us[us.size() / 2] / 1000.0,
                        us[us.size() * 95 / 100] / 1000.0, us.last() / 1000.0);
        };
        report("new procedure (start + checks + write)", insertTimes);
        report("edited procedure (checks + write)", editTimes);
        std::printf("refused by a check: %d\n", refused);

        // In placeholder order: the two sum boundaries, patient key 5, the code, a window of 380
        // days each side, and the excluded procedure key 0.
        const QVariantList freq = {
            today, today, 5, QStringLiteral("21111"), today.addDays(-380), today.addDays(380), 0};
        std::printf("plan of the frequency sum:\n");
        printPlan(
            db,
            QStringLiteral(
                "select sum(case when Datum<:v0 then Pocet else 0 end), sum(case when Datum>=:v1 then "
                "Pocet else 0 end) from Vykony where PKPacienta=:v2 and Vykon=:v3 and Datum>=:v4 "
                "and Datum<:v5 and IDVykonu<>:v6"),
            QStringLiteral(
                "select sum(case when Datum<$1[1]::timestamp then Pocet else 0 end), sum(case when "
                "Datum>=$1[2]::timestamp then Pocet else 0 end) from Vykony where PKPacienta=$1[3]::int "
                "and Vykon=$1[4]::bpchar and Datum>=$1[5]::timestamp and Datum<$1[6]::timestamp and "
                "IDVykonu<>$1[7]::int"),
            freq);
        // "21217" is not among the generated codes, so it matches no rows but fills the fourth
        // placeholder.
        const QVariantList day = {QStringLiteral("21211"),
                                  QStringLiteral("21213"),
                                  QStringLiteral("21215"),
                                  QStringLiteral("21217"),
                                  today,
                                  today.addDays(1),
                                  0};
        std::printf("plan of the same-day sum:\n");
        printPlan(
            db,
            QStringLiteral(
                "select sum(Pocet) from Vykony where Vykon in (:v0,:v1,:v2,:v3) and Datum>=:v4 and "
                "Datum<:v5 and IDVykonu<>:v6"),
            QStringLiteral("select sum(Pocet) from Vykony where Vykon in "
                           "($1[1]::bpchar,$1[2]::bpchar,$1[3]::bpchar,$1[4]::bpchar) and "
                           "Datum>=$1[5]::timestamp and Datum<$1[6]::timestamp and IDVykonu<>$1[7]::int"),
            day);
        // Patient key 5, a one-day window starting today, excluded key 0.
        const QVariantList ltv = {5, today, today.addDays(1), 0};
        std::printf("plan of the LTV sum of 21215:\n");
        printPlan(
            db,
            QStringLiteral("select sum(v.Pocet) from Vykony v join VykUziv u on u.Vykon=v.Vykon where "
                           "v.PKPacienta=:v0 and u.Vykaz='LTV' and v.Datum>=:v1 and v.Datum<:v2 and "
                           "v.IDVykonu<>:v3"),
            QStringLiteral("select sum(v.Pocet) from Vykony v join VykUziv u on u.Vykon=v.Vykon where "
                           "v.PKPacienta=$1[1]::int and u.Vykaz='LTV' and v.Datum>=$1[2]::timestamp and "
                           "v.Datum<$1[3]::timestamp and v.IDVykonu<>$1[4]::int"),
            ltv);
    }
    // 1 when any edit failed; failures during the fill or the first save have already returned 1.
    return rc;
}
