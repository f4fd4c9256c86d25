// A year's statistics and one insurer's reimbursement cap on an existing database (for example one made
// by "velmora-admin demo"), each beside the time the engine alone needs for the main aggregate query of
// the same rows. Reads only; the cap's work tables are temporary tables of the connection.
//   stats_bench sqlite <path to the .db file> [--runs N]
//   stats_bench postgresql <host:port/database> [--runs N]        (user postgres)
//   stats_bench --practice DIR [--runs N]                          (the practice of scripts/bench.sh)
// The facility, the year and the insurer are those with the most procedures; the reference period of
// the cap is the year before.
#include "PracticeDatabase.h"
#include "BenchArguments.h"
#include "data/Database.h"
#include "reports/LimitComputation.h"
#include "reports/StatisticalReport.h"
#include "reports/Workload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace velmora;
using namespace velmora::reports;

namespace {

// Milliseconds of `runs` runs of `work`, median; nothing when a run fails.
std::optional<double> median(int runs, const std::function<Status()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (Status s = work(); !s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message()));
            return std::nullopt;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ms, double engineMs)
{
    std::printf("%-40s %9.1f ms   engine alone %9.1f ms   ratio %5.2f\n", what, ms, engineMs,
                engineMs > 0 ? ms / engineMs : 0.0);
    bench::printResult(what, ms, engineMs);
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
    // VELMORA_STATS_TRACE=1: every statement with the time until the next one starts, to see where a
    // computation spends its time.
    QElapsedTimer traceClock;
    QString traced;
    if (qEnvironmentVariableIntValue("VELMORA_STATS_TRACE") == 1) {
        traceClock.start();
        db.setRoundTripObserver([&](const QString& sql, const SqlParams&) {
            if (!traced.isEmpty())
                std::fprintf(stderr, "%8.1f ms  %s\n", double(traceClock.nsecsElapsed()) / 1e6,
                             qPrintable(traced.left(160)));
            traced = sql.simplified();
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

    // The engine alone: the year's worked minutes and the groups in one aggregate over the same joins.
    const auto engineStats = median(runs, [&] {
        return db
            .query(QStringLiteral("select VykUziv.Vykaz, sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JMinuty) "
                                  "from Vykony join Pracov on Pracov.Kod=Vykony.RHPrac "
                                  "join VykUziv on VykUziv.Vykon=Vykony.Vykon "
                                  "where Pracov.ICZ=:icz and VykUziv.Odbornost<>'999' "
                                  "and Vykony.Datum>=:od and Vykony.Datum<:po group by VykUziv.Vykaz"),
                   Workload::bind(period))
            .status();
    });
    const auto korko =
        median(runs, [&] { return Workload::compute(db, period, KorkoMode::PerformedAll, 8).status(); });
    const auto statistics =
        median(runs, [&] { return StatisticalReport::compute(db, period, ReferralState::All).status(); });
    if (!engineStats || !korko || !statistics)
        return 1;
    report("KORKO of the year", *korko, *engineStats);
    report("statistical report of the year", *statistics, *engineStats);
    report("both together", *korko + *statistics, *engineStats);

    const LimitInput input{facility,
                           insurer,
                           QDate(year - 1, 1, 1),
                           QDate(year - 1, 12, 31),
                           QDate(year, 1, 1),
                           QDate(year, 12, 31),
                           FormulaType::UV2022,
                           false};
    const auto engineLimit = median(runs, [&] {
        for (const auto& [from, to] : {std::pair{input.referenceFrom, input.referenceTo},
                                       std::pair{input.evaluatedFrom, input.evaluatedTo}}) {
            const auto r = db.query(
                QStringLiteral(
                    "select Pacienti.RC, sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JBody) from Vykony "
                    "join Zadanky on Zadanky.IDZadanky=Vykony.PKZadanky "
                    "join Pacienti on Pacienti.IDPacienta=Vykony.PKPacienta "
                    "join Pracov on Pracov.Kod=Vykony.RHPrac "
                    "where Pacienti.TypPoj in ('1','9') and Pracov.ICZ=:icz and Vykony.KodZP=:zp "
                    "and Vykony.Datum>=:od and Vykony.Datum<:po group by Pacienti.RC"),
                {{QStringLiteral(":icz"), facility},
                 {QStringLiteral(":zp"), insurer},
                 {QStringLiteral(":od"), from},
                 {QStringLiteral(":po"), to.addDays(1)}});
            if (!r)
                return r.status();
        }
        return Status();
    });
    const auto limit = median(runs, [&] { return LimitComputation(db, input).run().status(); });
    if (!engineLimit || !limit)
        return 1;
    report("reimbursement cap of one insurer", *limit, *engineLimit);
    return 0;
}
