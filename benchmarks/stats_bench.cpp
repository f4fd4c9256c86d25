// A year's statistics and one insurer's reimbursement cap on an existing database (for example one made
// by "velmora-admin demo"), timed as the windows run them (the figures with their monthly charts stored
// into the selection row and the statistics tables; the cap's four steps; the rows put into the grids'
// model), each beside the time the engine alone needs for the minimal aggregates of the same rows, every
// row read.
// Writes only the selection row, the statistics counts and the cap's temporary tables, as the windows do.
// Wall clock and this process's processor time (on SQLite the engine's too) are printed; on a loaded
// machine the processor time is the steadier figure.
//   stats_bench sqlite <path to the .db file> [--runs N]
//   stats_bench postgresql <host:port/database> [--runs N]        (user postgres)
//   stats_bench --practice DIR [--runs N]                          (the practice of scripts/bench.sh)
// The facility, the year and the insurer are those with the most procedures; the reference period of
// the cap is the year before. VELMORA_STATS_TRACE=1 (2: with the values) lists every statement with its
// time; VELMORA_STATS_PRAGMA runs one statement first (to try an engine setting).
#include "PracticeDatabase.h"
#include "BenchArguments.h"
#include "data/Database.h"
#include "reports/LimitComputation.h"
#include "reports/StatisticalReport.h"
#include "reports/Workload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

using namespace velmora;
using namespace velmora::reports;

namespace {

// Milliseconds of one run: the wall clock and this process's processor time (on SQLite the engine's
// work too; on PostgreSQL only the client's), which a loaded machine disturbs far less.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Medians of `runs` runs of `work`; nothing when a run fails.
std::optional<Timing> median(int runs, const std::function<Status()>& work)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = processorMs();
        if (Status s = work(); !s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message()));
            return std::nullopt;
        }
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(processorMs() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return Timing{walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// Runs a select and reads every row, as a window filling its grid does.
Status readAll(Database& db, const QString& sql, const SqlParams& params = {})
{
    auto q = db.query(sql, params);
    if (!q)
        return q.status();
    while (q->next()) {
    }
    return {};
}

void report(const char* what, const Timing& t, const Timing& engine)
{
    std::printf("%-38s %8.1f ms (cpu %7.1f)   engine alone %8.1f ms (cpu %7.1f)   ratio %5.2f\n", what,
                t.wall, t.cpu, engine.wall, engine.cpu, engine.wall > 0 ? t.wall / engine.wall : 0.0);
    bench::printResult(what, t.wall, engine.wall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 && args.size() != 4) {
        std::fprintf(stderr, "usage: stats_bench sqlite|postgresql <database-or-connection> | --practice DIR [--runs N]\n");
        return 2;
    }
    int runs = 3;
    if (args.size() == 4) {
        const auto n = args[2] == QLatin1String("--runs") ? bench::number(args[3], 1, 50) : std::nullopt;
        if (!n) {
            std::fprintf(stderr, "--runs takes a number from 1 to 50\n");
            return 2;
        }
        runs = *n;
    }
    Database db;
    if (const int failed = bench::openDatabase(db, args[0], args[1]))
        return failed;
    if (const QByteArray pragma = qgetenv("VELMORA_STATS_PRAGMA"); !pragma.isEmpty())
        (void)db.exec(QString::fromLatin1(pragma));
    // VELMORA_STATS_TRACE=1: every statement with the time until the next one starts, to see where a
    // computation spends its time.
    QElapsedTimer traceClock;
    QString traced;
    // VELMORA_STATS_TRACE=2: the whole statements with their values.
    const int trace = qEnvironmentVariableIntValue("VELMORA_STATS_TRACE");
    if (trace > 0) {
        traceClock.start();
        static double traceCpu = processorMs();
        db.setRoundTripObserver([&](const QString& sql, const SqlParams& params) {
            if (!traced.isEmpty())
                std::fprintf(stderr, "%8.1f ms (cpu %7.1f)  %s\n", double(traceClock.nsecsElapsed()) / 1e6,
                             processorMs() - traceCpu, qPrintable(trace > 1 ? traced : traced.left(160)));
            traceCpu = processorMs();
            traced = sql.simplified();
            if (trace > 1)
                for (auto it = params.cbegin(); it != params.cend(); ++it)
                    traced += QStringLiteral("\n    %1 = %2").arg(it.key(), it.value().toString());
            traceClock.restart();
        });
    }

    auto pick =
        db.query(QStringLiteral("select Pracov.ICZ, Vykony.KodZP, count(*) from Vykony "
                                "join Pracov on Pracov.Kod=Vykony.RHPrac group by Pracov.ICZ, Vykony.KodZP "
                                "order by count(*) desc"));
    if (!pick || !pick->next()) {
        std::fprintf(stderr, "the database has no procedures to compute over\n");
        return 1;
    }
    const QString facility = pick->value(0).toString().trimmed();
    const QString insurer = pick->value(1).toString().trimmed();
    const QVariant last = db.scalar(QStringLiteral("select max(Datum) from Vykony")).valueOr(QVariant());
    const QDate lastDay = last.typeId() == QMetaType::QDateTime
                              ? last.toDateTime().date()
                              : QDate::fromString(last.toString().left(10), Qt::ISODate);
    if (!lastDay.isValid()) {
        std::fprintf(stderr, "no dated procedures\n");
        return 1;
    }
    const int year = lastDay.year();
    const StatPeriod period{facility, QDate(year, 1, 1), QDate(year, 12, 31)};
    const qlonglong procedures =
        db.scalar(QStringLiteral("select count(*) from Vykony")).valueOr(0).toLongLong();
    std::printf("%s, %lld procedures; facility %s, year %d, insurer %s, %d runs (medians)\n",
                qPrintable(db.serverIdentity()), procedures, qPrintable(facility), year, qPrintable(insurer),
                runs);

    // The engine alone: one aggregate of the year's procedures of the facility by code (count and
    // minutes: what KORKO and the report's groups are made of), every row read.
    const auto engineStats = median(runs, [&] {
        return readAll(db,
                       QStringLiteral("select Vykony.Vykon, sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JMinuty) "
                                      "from Vykony where Vykony.RHPrac in "
                                      "(select Pracov.Kod from Pracov where Pracov.ICZ=:icz) "
                                      "and Vykony.Datum>=:od and Vykony.Datum<:po group by Vykony.Vykon"),
                       Workload::bind(period));
    });
    // The window's calls: the figures with the monthly chart, stored into the selection row and the
    // statistics tables; the KORKO item list as its own line (the window lists every counted procedure).
    const auto korko = median(runs, [&] {
        const auto k = Workload::computeWithMonths(db, period, KorkoMode::PerformedAll, 8);
        if (!k)
            return k.status();
        return Workload::store(db, period, k->period);
    });
    // The item list opens on its first page; the last row is what a jump to the end reads.
    Dataset itemList(db);
    const auto items = median(runs, [&] { return Workload::openItems(itemList, period, KorkoMode::PerformedAll); });
    const auto itemsEnd = median(runs, [&] {
        if (Status s = Workload::openItems(itemList, period, KorkoMode::PerformedAll); !s)
            return s;
        itemList.last();
        return Status();
    });
    const auto statistics = median(runs, [&] {
        const auto f = StatisticalReport::computeWithMonths(db, period, ReferralState::All);
        if (!f)
            return f.status();
        return StatisticalReport::store(db, f->figures);
    });
    // The engine alone for the report: the same aggregate and the two counts of the period's referrals.
    const auto engineReport = median(runs, [&] {
        const QString referrals =
            QStringLiteral("from Zadanky where Zadanky.KodPrac in "
                           "(select Pracov.Kod from Pracov where Pracov.ICZ=:icz) and Zadanky.KodZP<'900' "
                           "and Zadanky.DatumZad>=:od and Zadanky.DatumZad<:po");
        for (const QString& sql :
             {QStringLiteral("select Vykony.Vykon, sum(Vykony.Pocet) from Vykony where Vykony.RHPrac in "
                             "(select Pracov.Kod from Pracov where Pracov.ICZ=:icz) "
                             "and Vykony.Datum>=:od and Vykony.Datum<:po group by Vykony.Vykon"),
              QStringLiteral("select Zadanky.DiagZakl, substr(Zadanky.RC,3,2), Zadanky.Novy, count(*) ") +
                  referrals + QStringLiteral(" group by Zadanky.DiagZakl, substr(Zadanky.RC,3,2), Zadanky.Novy"),
              QStringLiteral("select count(distinct Zadanky.PKPacienta) ") + referrals})
            if (Status s = readAll(db, sql, Workload::bind(period)); !s)
                return s;
        return Status();
    });
    if (!engineStats || !korko || !items || !itemsEnd || !statistics || !engineReport)
        return 1;
    report("KORKO of the year", *korko, *engineStats);
    report("statistical report of the year", *statistics, *engineReport);
    report("KORKO item list, first page", *items, *engineStats);
    report("KORKO item list, last page", *itemsEnd, *engineStats);
    std::printf("KORKO item list: %d procedures\n", itemList.recordCount());

    const LimitInput input{facility,
                           insurer,
                           QDate(year - 1, 1, 1),
                           QDate(year - 1, 12, 31),
                           QDate(year, 1, 1),
                           QDate(year, 12, 31),
                           FormulaType::UV2022,
                           false};
    // The engine alone: the patients' counts and points of both periods, one grouped select each.
    const auto engineLimit = median(runs, [&] {
        for (const auto& [from, to] : {std::pair{input.referenceFrom, input.referenceTo},
                                       std::pair{input.evaluatedFrom, input.evaluatedTo}}) {
            if (Status s = readAll(
                    db,
                    QStringLiteral(
                        "select Pacienti.RC, sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JBody) from Vykony "
                        "join Pacienti on Pacienti.IDPacienta=Vykony.PKPacienta "
                        "where Pacienti.TypPoj in ('1','9') and Vykony.KodZP=:zp "
                        "and Vykony.RHPrac in (select Pracov.Kod from Pracov where Pracov.ICZ=:icz) "
                        "and Vykony.Datum>=:od and Vykony.Datum<:po group by Pacienti.RC"),
                    {{QStringLiteral(":icz"), facility},
                     {QStringLiteral(":zp"), insurer},
                     {QStringLiteral(":od"), from},
                     {QStringLiteral(":po"), to.addDays(1)}});
                !s)
                return s;
        }
        return Status();
    });
    // The window's four steps, without the rows its grid shows (their reading is the next line).
    const auto limit = median(runs, [&] { return LimitComputation(db, input).run().status(); });
    // The grid opens on the first page of each work table, the summary with its sum line; the window
    // knows the number of rows from filling them.
    const qint64 filled = db.scalar(QStringLiteral("select count(*) from VypUVx")).valueOr(0).toLongLong();
    Dataset rows(db);
    Dataset summary(db);
    const auto shown = median(runs, [&] {
        if (Status s = LimitComputation::openRows(rows, filled); !s)
            return s;
        if (Status s = LimitComputation::openSummary(summary, SummaryFilter::All); !s)
            return s;
        return LimitComputation::summaryTotals(db, SummaryFilter::All).status();
    });
    if (!engineLimit || !limit || !shown)
        return 1;
    // The figures themselves, to compare engines and versions on the same practice.
    if (const auto k = Workload::compute(db, period, KorkoMode::PerformedAll, 8))
        std::printf("worked minutes of the year %lld\n", qlonglong(k->workedMinutes));
    if (const auto r = LimitComputation(db, input).run())
        std::printf("cap: MaxUhr %s Kč, AktUhr %s Kč, patients %lld, costly %lld\n",
                    qPrintable((r->maxUhr / Ratio(100)).toFixed(2)), qPrintable((r->aktUhr / Ratio(100)).toFixed(2)),
                    qlonglong(r->patients), qlonglong(r->popZpoMh));
    report("reimbursement cap of one insurer", *limit, *engineLimit);
    report("cap: both work tables' first pages", *shown, *engineLimit);
    return 0;
}
