// The reduction of five years of a practice to its last three: procedures spread evenly over five years,
// ten to a referral, two referrals to a patient, a batch and an invoice a month. Prints the time of each
// step as the window's progress tells it, and the whole.
//   reduction_bench [procedures] [host:port]
//     procedures  in the five years (default 1000000, 1000 to 5000000)
//     host:port   PostgreSQL (user postgres), a scratch database dropped afterwards; SQLite without it
#include "BenchArguments.h"
#include "BulkInsert.h"
#include "ScratchDatabase.h"
#include "data/Database.h"
#include "service/DataReduction.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace velmora;
using velmora::bench::insertRows;
using velmora::bench::mark;

namespace {

constexpr int kProceduresPerReferral = 10;
constexpr int kDays = 5 * 365;

// Fills the empty scratch database in key order: one doctor, the patients, their referrals, the
// procedures, then 60 monthly batches and 60 invoices. Each step runs only while the previous ones
// succeeded, and the first failing Status is returned.
Status fill(Database& db, int procedures, const QDate& today)
{
    const int referrals = procedures / kProceduresPerReferral;
    // Two referrals to a patient, rounded up: 100000 referrals give 50000 patients and 100001 give
    // 50001, so the last patient may have only one referral.
    const int patients = (referrals + 1) / 2;
    const QDate start = today.addDays(-kDays);
    // Spreads issue dates evenly over the first kDays - 20 days, leaving room for the procedure
    // dates that follow each referral. With 100000 referrals, referral 50000 is issued 50000 *
    // 1805 / 100000 = 902 days after start.
    auto issued = [&](int referral) { return start.addDays(qint64(referral) * (kDays - 20) / referrals); };
    Status s = db.exec(QStringLiteral("insert into Lekari (ICZ, Prijmeni, Odbornost, Platnost) values "
                                      "('12345678', 'LÉKAŘ', '001', 0)"))
                   .status();
    if (s)
        s = insertRows(db, QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, KodZP, TypPoj) values "),
                       QStringLiteral("(:rc%1, 'PACIENTOVÁ', 'Jana', '111', '1')"), patients,
                       [](int row, int i, SqlParams& p) {
                           // Gives each patient a distinct birth number: the row number padded
                           // with zeros to ten digits, so row 7 becomes "0000000007".
                           p.insert(mark("rc", i), QStringLiteral("%1").arg(row, 10, 10, QLatin1Char('0')));
                       });
    if (s)
        s = insertRows(db,
                       QStringLiteral("insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, DatumZad, "
                                      "DiagZakl) values "),
                       QStringLiteral("(:p%1, '', '111', '12345678', '12345678', :d%1, 'M545')"), referrals,
                       [&](int row, int i, SqlParams& p) {
                           // Takes row / 2 + 1 as the patient key, so rows 0 and 1 go to patient
                           // 1. This matches only when the patients' keys run from 1 in insertion
                           // order.
                           p.insert(mark("p", i), row / 2 + 1);
                           p.insert(mark("d", i), issued(row));
                       });
    if (s)
        s = insertRows(db,
                       QStringLiteral("insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                                      "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad) values "),
                       QStringLiteral("(:p%1, :z%1, '111', '001', :d%1, '21111', 1, 30, 100, '01', 0, 1, '000000', "
                                      "'0000000')"),
                       referrals * kProceduresPerReferral, [&](int row, int i, SqlParams& p) {
                           // Ties each procedure to its referral by integer division. Procedure
                           // row 23 belongs to referral 2: patient 2 / 2 + 1 = 2, referral key 3,
                           // dated 23 % 10 = 3 days after that referral's issue.
                           const int referral = row / kProceduresPerReferral;
                           p.insert(mark("p", i), referral / 2 + 1);
                           p.insert(mark("z", i), referral + 1);
                           p.insert(mark("d", i), issued(referral).addDays(row % kProceduresPerReferral));
                       });
    if (s)
        s = insertRows(db,
                       QStringLiteral("insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum) values "),
                       QStringLiteral("('11111111', :n%1, '111', '1', '1', :d%1)"), 60,
                       [&](int row, int i, SqlParams& p) {
                           // Batch numbers run from "000001" to "000060", one batch a month
                           // starting at start.
                           p.insert(mark("n", i), QStringLiteral("%1").arg(row + 1, 6, 10, QLatin1Char('0')));
                           p.insert(mark("d", i), start.addMonths(row));
                       });
    if (s)
        s = insertRows(db, QStringLiteral("insert into Faktury (CisFa, Davka, KodZP, DatumVyst) values "),
                       QStringLiteral("(:n%1, :n%1, '111', :d%1)"), 60, [&](int row, int i, SqlParams& p) {
                           // Each invoice takes the same number as its batch and is dated three
                           // days after that batch's month.
                           p.insert(mark("n", i), QStringLiteral("%1").arg(row + 1, 6, 10, QLatin1Char('0')));
                           p.insert(mark("d", i), start.addMonths(row).addDays(3));
                       });
    if (s)
        s = db.exec(db.engine() == Engine::SQLite ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"))
                .status();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Reads the procedure count, default 1000000 and bounded to 1000..5000000, and the optional
    // server from the arguments after the program name.
    const auto arguments = bench::readArguments(app.arguments().mid(1), 1000000, 1000, 5000000);
    if (!arguments) {
        std::fprintf(stderr, "usage: reduction_bench [procedures] [host:port]\n");
        return 2;
    }
    bench::ScratchDatabase scratch(QStringLiteral("VelmoraRedBench"), arguments->server);
    Database db;
    if (Status s = scratch.open(db); !s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return 1;
    }
    const QDate today = QDate::currentDate();
    QElapsedTimer timer;
    timer.start();
    // The fill is timed on its own, so its time is kept apart from the reduction times printed
    // below.
    if (Status s = fill(db, arguments->count, today); !s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return 1;
    }
    std::printf("%s, %d procedures over five years generated in %.1f s\n", qPrintable(db.serverIdentity()),
                arguments->count, timer.elapsed() / 1000.0);
    QElapsedTimer total;
    total.start();
    QString current;
    // Prints the step that has just ended with the time since it began. It prints nothing before
    // the first step, while current is still empty.
    auto finish = [&] {
        if (!current.isEmpty())
            std::printf("  %s %8.2f s\n", qPrintable(current.leftJustified(22)), timer.elapsed() / 1000.0);
    };
    // The progress callback fires as each step begins. It closes the previous step's line and
    // restarts the timer, so each printed time runs until the next step starts.
    const auto done = DataReduction::reduce(db, DataReduction::latestCutoff(today), today,
                                            [&](int, const QString& title) {
                                                finish();
                                                current = title;
                                                timer.restart();
                                            });
    // Closes the last step after reduce returns, whether it succeeded or failed.
    finish();
    if (!done) {
        std::fprintf(stderr, "%s\n", qPrintable(done.message()));
        return 1;
    }
    // Only steps that name a table get a line with their deleted row count.
    for (const DataReduction::Step& step : *done)
        if (!step.table.isEmpty())
            std::printf("  %-10s %9d rows deleted\n", qPrintable(step.table), step.rows);
    // The total covers the reduction alone; the fill is not included.
    std::printf("reduction keeping three years: %.2f s\n", total.elapsed() / 1000.0);
    return 0;
}
