// Confirming an overview selection on a practice's whole history: the rebuild of every page with its
// counts and sums, beside the engine alone running the procedures page's count query of the same
// selection, and the opening of a page of all procedures beside one of a single document.
//   overview_bench sqlite FILE.db [--runs N]
//   overview_bench postgresql HOST:PORT/DATABASE [--runs N]   (user postgres)
//   overview_bench --practice DIR [--runs N]                   (the practice of scripts/bench.sh)
// The database is an existing program database, e.g. one filled by "velmora-admin demo --patients 100000".
#include "PracticeDatabase.h"
#include "BenchArguments.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "reports/overview/OverviewEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run()) {
        std::fprintf(stderr, "the run failed\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

QString scalarText(Database& db, const char* sql)
{
    const auto v = db.scalar(QString::fromLatin1(sql));
    return v ? v->toString().trimmed() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0) {
        const auto n = at + 1 < args.size() ? bench::number(args[at + 1], 1, 50) : std::nullopt;
        if (!n) {
            std::fprintf(stderr, "--runs takes 1 to 50\n");
            return 2;
        }
        runs = *n;
        args.remove(at, 2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: overview_bench sqlite FILE.db | postgresql HOST:PORT/DATABASE | --practice DIR "
                             "[--runs N]\n");
        return 2;
    }
    Database db;
    if (const int failed = bench::openDatabase(db, args[0], args[1]))
        return failed;
    std::printf("%s: %s patients, %s referrals, %s procedures, %s batches, %s invoices; median of %d runs\n",
                qPrintable(db.serverIdentity()), qPrintable(scalarText(db, "select count(*) from Pacienti")),
                qPrintable(scalarText(db, "select count(*) from Zadanky")),
                qPrintable(scalarText(db, "select count(*) from Vykony")),
                qPrintable(scalarText(db, "select count(*) from DavkyZP")),
                qPrintable(scalarText(db, "select count(*) from Faktury")), runs);

    // Selections a practice asks every day, on values its data really holds.
    const QString code = scalarText(db, "select Vykon from Vykony group by Vykon order by count(*) desc limit 1");
    const QString document =
        scalarText(db, "select max(Doklad) from Vykony where Doklad is not null and Doklad<>'0000000'");
    const QString insurer = scalarText(db, "select KodZP from Vykony group by KodZP order by count(*) desc limit 1");
    const QDate last = QDate::fromString(scalarText(db, "select max(Datum) from Vykony").left(10), Qt::ISODate);
    const QDate quarter(last.year(), (last.month() - 1) / 3 * 3 + 1, 1);
    const struct
    {
        const char* name;
        QString criteria;
    } selections[] = {
        {"empty selection", QString()},
        {"insurer, last quarter",
         QStringLiteral("KodZP=%1\nDatOd=%2\nDatDo=%3")
             .arg(insurer, quarter.toString(Qt::ISODate), quarter.addMonths(3).addDays(-1).toString(Qt::ISODate))},
        {"procedure code", QStringLiteral("Vykon=%1").arg(code)},
        {"women over 60, diagnosis M", QStringLiteral("Pohlavi=Z\nVekOd=60\nDiag=M")},
        {"one document (chain)", QStringLiteral("Doklad=%1").arg(document.isEmpty() ? QStringLiteral("1") : document)},
    };

    std::printf("\n%-28s %12s %12s %8s %10s\n", "selection", "rebuild ms", "count ms", "ratio", "procedures");
    for (const auto& s : selections) {
        const auto criteria = OverviewCriteria::parse(s.criteria);
        const auto normal = criteria->normalised();
        OverviewEngine engine(db, true);
        std::vector<double> rebuild, alone;
        const OverviewStatement procedures = OverviewQueries(db.dialect(), *normal).procedures();
        const QString count = procedures.countText(QStringLiteral(
            "select count(*), sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JMinuty), sum(Vykony.Pocet*Vykony.JBody), "
            "count(distinct Vykony.PKPacienta)"));
        for (int run = 0; run < runs; ++run) {
            rebuild.push_back(milliseconds([&] { return engine.confirm(*criteria).ok(); }));
            alone.push_back(milliseconds([&] {
                auto q = db.query(count, procedures.params);
                return q && q->next();
            }));
        }
        const double r = median(rebuild);
        const double a = median(alone);
        std::printf("%-28s %12.1f %12.1f %8.2f %10lld\n", s.name, r, a, a > 0 ? r / a : 0.0,
                    engine.totals().procedureRows);
        bench::printResult((QByteArrayLiteral("overview rebuild: ") + s.name).constData(), r, a);
    }

    // The pages fetch their rows lazily: all procedures open about as fast as a single document's.
    std::printf("\n%-28s %12s %12s\n", "procedures page", "open ms", "last row ms");
    for (const auto& s : {selections[0], selections[4]}) {
        const auto normal = OverviewCriteria::parse(s.criteria)->normalised();
        const OverviewStatement procedures = OverviewQueries(db.dialect(), *normal).procedures();
        std::vector<double> open, last;
        for (int run = 0; run < runs; ++run) {
            Dataset page(db);
            page.setSourceTables({QStringLiteral("Vykony"), QStringLiteral("Pacienti"), QStringLiteral("Zadanky")});
            page.setKeyFields({QStringLiteral("IDVykonu")});
            page.setSql(procedures.text(), procedures.params);
            open.push_back(milliseconds([&] { return page.open().ok(); }));
            last.push_back(milliseconds([&] {
                page.last();
                return true;
            }));
        }
        std::printf("%-28s %12.1f %12.1f\n", s.name, median(open), median(last));
    }
    return 0;
}
