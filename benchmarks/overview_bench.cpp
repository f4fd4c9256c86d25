// Confirming an overview selection on a practice's whole history, as the overview window does it: the
// rebuild of every page with its counts and sums (the pages' first rows read, the summary of frequent
// patients left until its page is shown), and the processor time of this process meanwhile (on SQLite the
// engine's work too, so it tells what an unloaded machine needs). Beside it the engine alone: the
// procedures page's count query of the same selection, and every statement the rebuild sent, run again
// reading every value. Then the
// summary as its page shows it, and the procedures page read lazily: opening all procedures beside one
// patient's, the last row, a row in the middle and the page after it.
//   overview_bench sqlite FILE.db [--runs N] [--trace]
//   overview_bench postgresql HOST:PORT/DATABASE [--runs N] [--trace]   (user postgres)
//   overview_bench --practice DIR [--runs N] [--trace]                  (the practice of scripts/bench.sh)
//   --only TEXT: only the selections whose name contains TEXT
// The database is an existing program database, e.g. one filled by "velmora-admin demo --patients 100000".
// --trace prints the statements of each selection's last rebuild with the time until the next one, --plan
// also the engine's plan of each (SQLite: EXPLAIN QUERY PLAN; PostgreSQL: EXPLAIN ANALYZE, run again, only
// for statements without values, since the program prepares the others and EXPLAIN cannot be prepared).
#include "PracticeDatabase.h"
#include "BenchArguments.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "reports/overview/OverviewEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// Processor time of this process: on SQLite the engine's work and the program's together, whatever the
// load of the machine; on PostgreSQL the program's side only.
double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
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

struct Sent
{
    QString sql;
    SqlParams params;
    qint64 atNs = 0;
};

// The statements a piece of work sends; preparations and time-out settings are the driver's, not the work's.
class Recorder
{
public:
    explicit Recorder(Database& db) : m_db(db)
    {
        m_clock.start();
        db.setRoundTripObserver([this](const QString& sql, const SqlParams& params) {
            if (m_on && !sql.startsWith(QLatin1String("prepare: ")) && !sql.startsWith(QLatin1String("deallocate: ")) &&
                !sql.startsWith(QLatin1String("set statement_timeout")))
                m_sent.push_back({sql, params, m_clock.nsecsElapsed()});
        });
    }
    ~Recorder() { m_db.setRoundTripObserver({}); }
    void start()
    {
        m_sent.clear();
        m_on = true;
    }
    qint64 stop()
    {
        m_on = false;
        return m_clock.nsecsElapsed();
    }
    const std::vector<Sent>& sent() const { return m_sent; }

private:
    Database& m_db;
    QElapsedTimer m_clock;
    bool m_on = false;
    std::vector<Sent> m_sent;
};

// The engine alone: the same statements, every value read.
bool runAgain(Database& db, const std::vector<Sent>& statements)
{
    for (const Sent& s : statements) {
        auto q = db.query(s.sql, s.params);
        if (!q)
            return false;
        while (q->next())
            for (int i = 0, n = q->record().count(); i < n; ++i)
                q->value(i);
    }
    return true;
}

void printPlan(Database& db, const Sent& s)
{
    const bool sqlite = db.engine() == Engine::SQLite;
    if (!sqlite && !s.params.isEmpty()) {
        std::printf("      (a prepared statement: explain it in psql)\n");
        return;
    }
    auto q = db.query((sqlite ? QStringLiteral("explain query plan ") : QStringLiteral("explain analyze ")) + s.sql,
                      s.params);
    if (!q) {
        std::printf("      (no plan: %s)\n", qPrintable(q.message()));
        return;
    }
    while (q->next())
        std::printf("      %s\n", qPrintable(q->value(sqlite ? 3 : 0).toString()));
}

// What the window paints of a page after a rebuild: the first screen of rows, every column.
bool paintFirstScreen(Dataset* page)
{
    if (!page)
        return true;
    for (int row = 0; row < std::min(30, page->recordCount()); ++row)
        for (const Field* f : page->fields())
            page->displayText(row, f);
    return true;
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
    // --only TEXT: just the selections whose name contains TEXT, without the page timings (for comparing
    // one selection before and after a change).
    QString only;
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at >= 0 && at + 1 < args.size()) {
        only = args[at + 1];
        args.remove(at, 2);
    }
    const bool plan = args.removeAll(QStringLiteral("--plan")) > 0;
    const bool trace = args.removeAll(QStringLiteral("--trace")) > 0 || plan;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: overview_bench sqlite FILE.db | postgresql HOST:PORT/DATABASE | --practice DIR "
                             "[--runs N] [--trace]\n");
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
    const QString patient = scalarText(db, "select RC from Pacienti where IDPacienta=(select PKPacienta from Vykony "
                                           "group by PKPacienta order by count(*) desc limit 1)");
    const QDate last = QDate::fromString(scalarText(db, "select max(Datum) from Vykony").left(10), Qt::ISODate);
    const QDate quarter(last.year(), (last.month() - 1) / 3 * 3 + 1, 1);
    const struct
    {
        const char* name;
        QString criteria;
    } selections[] = {
        {"empty selection", QString()},
        {"insurer, procedure, quarter",
         QStringLiteral("KodZP=%1\nVykon=%2\nDatOd=%3\nDatDo=%4")
             .arg(insurer, code, quarter.toString(Qt::ISODate), quarter.addMonths(3).addDays(-1).toString(Qt::ISODate))},
        {"insurer, last quarter",
         QStringLiteral("KodZP=%1\nDatOd=%2\nDatDo=%3")
             .arg(insurer, quarter.toString(Qt::ISODate), quarter.addMonths(3).addDays(-1).toString(Qt::ISODate))},
        {"procedure code", QStringLiteral("Vykon=%1").arg(code)},
        {"women over 60, diagnosis M", QStringLiteral("Pohlavi=Z\nVekOd=60\nDiag=M")},
        {"one patient", QStringLiteral("RCPac=%1").arg(patient)},
        {document.isEmpty() ? "document matching nothing" : "one document (chain)",
         QStringLiteral("Doklad=%1").arg(document.isEmpty() ? QStringLiteral("1") : document)},
    };

    Recorder recorder(db);
    std::printf("\n%-28s %10s %8s %9s %6s %10s %6s %6s %10s %10s\n", "selection", "rebuild ms", "cpu ms", "count ms",
                "ratio", "stmts ms", "ratio", "stmts", "summary ms", "procedures");
    for (const auto& s : selections) {
        if (!only.isEmpty() && !QString::fromLatin1(s.name).contains(only))
            continue;
        const auto criteria = OverviewCriteria::parse(s.criteria);
        const auto normal = criteria->normalised();
        OverviewEngine engine(db, true);
        std::vector<double> rebuild, cpu, alone, statements, summary;
        const OverviewStatement procedures = OverviewQueries(db.dialect(), *normal).procedures();
        const QString count = procedures.countText(QStringLiteral(
            "select count(*), sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JMinuty), sum(Vykony.Pocet*Vykony.JBody), "
            "count(distinct Vykony.PKPacienta)"));
        std::vector<Sent> sent;
        for (int run = 0; run < runs; ++run) {
            recorder.start();
            const double cpuBefore = cpuMilliseconds();
            rebuild.push_back(milliseconds([&] {
                return engine.confirm(*criteria).ok() && paintFirstScreen(engine.page(OverviewPage::Patients));
            }));
            cpu.push_back(cpuMilliseconds() - cpuBefore);
            const qint64 end = recorder.stop();
            sent = recorder.sent();
            if (trace && run == runs - 1)
                for (size_t i = 0; i < sent.size(); ++i) {
                    const qint64 next = i + 1 < sent.size() ? sent[i + 1].atNs : end;
                    std::printf("  %8.1f ms  %s\n", double(next - sent[i].atNs) / 1e6,
                                qPrintable(sent[i].sql.simplified().left(plan ? 100000 : 150)));
                    if (plan)
                        printPlan(db, sent[i]);
                }
            summary.push_back(milliseconds([&] { return engine.buildSummary().ok(); }));
            alone.push_back(milliseconds([&] {
                auto q = db.query(count, procedures.params);
                return q && q->next();
            }));
            statements.push_back(milliseconds([&] { return runAgain(db, sent); }));
        }
        const double r = median(rebuild);
        const double a = median(alone);
        const double st = median(statements);
        std::printf("%-28s %10.1f %8.1f %9.1f %6.2f %10.1f %6.2f %6zu %10.1f %10lld\n", s.name, r, median(cpu), a,
                    a > 0 ? r / a : 0.0, st, st > 0 ? r / st : 0.0, sent.size(), median(summary),
                    engine.totals().procedureRows);
        bench::printResult((QByteArrayLiteral("overview rebuild: ") + s.name).constData(), r, st);
        bench::printResult((QByteArrayLiteral("overview summary: ") + s.name).constData(), median(summary), 0);
    }

    if (!only.isEmpty())
        return 0;

    // The pages read their rows lazily: all procedures open about as fast as one patient's, and a row
    // anywhere comes with one page.
    std::printf("\n%-28s %10s %10s %10s %10s %6s\n", "procedures page", "open ms", "last ms", "middle ms",
                "next pg ms", "stmts");
    for (const auto& s : {selections[0], selections[5]}) {
        const auto normal = OverviewCriteria::parse(s.criteria)->normalised();
        OverviewEngine engine(db, true);
        if (!engine.confirm(*normal)) {
            std::fprintf(stderr, "the rebuild failed\n");
            return 1;
        }
        const qint64 rows = engine.totals().procedureRows;
        const OverviewStatement procedures = OverviewQueries(db.dialect(), *normal).procedures();
        std::vector<double> open, lastRow, middle, nextPage;
        size_t sentOpening = 0;
        for (int run = 0; run < runs; ++run) {
            Dataset page(db);
            page.setSourceTables({QStringLiteral("Vykony"), QStringLiteral("Pacienti"), QStringLiteral("Zadanky")});
            page.setKeyFields({QStringLiteral("IDVykonu")});
            std::vector<Dataset::OrderColumn> order;
            for (const OverviewStatement::Sort& key : procedures.sort)
                order.push_back({key.column, key.descending});
            page.setOrderedPaging(order);
            page.setSql(procedures.unorderedText(), procedures.params);
            page.setKnownRowCount(rows);
            recorder.start();
            open.push_back(milliseconds([&] { return page.open().ok() && paintFirstScreen(&page); }));
            recorder.stop();
            sentOpening = recorder.sent().size();
            lastRow.push_back(milliseconds([&] { return page.last(); }));
            middle.push_back(milliseconds([&] { return page.moveTo(page.recordCount() / 2) || page.isEmpty(); }));
            nextPage.push_back(milliseconds([&] { return page.moveTo(page.recNo() + 100) || page.isEmpty(); }));
        }
        std::printf("%-28s %10.1f %10.1f %10.1f %10.1f %6zu   (%lld rows)\n", s.name, median(open), median(lastRow),
                    median(middle), median(nextPage), sentOpening, rows);
        bench::printResult((QByteArrayLiteral("overview procedures page open: ") + s.name).constData(), median(open), 0);
    }
    return 0;
}
