/*
 * Builds a demonstration practice in the program database from command-line options. parseOptions
 * turns the --patients, --years and --seed pairs into DemoPractice options and rejects anything
 * else. demo then opens the database and hands DemoPractice a callback that stamps each step with
 * the seconds since the start. At the end it prints the counts of everything created. The options
 * are checked before the database is opened, so a typing error costs no connection.
 */
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"
#include "service/DemoPractice.h"

#include <QElapsedTimer>

namespace velmora::AdminDemoCommands {

namespace {

// Upper bounds of the accepted values; the lower bound of both is 1.
constexpr int kMaxPatients = 1000000;
constexpr int kMaxYears = 20;

Result<DemoPractice::Options> parseOptions(const QStringList& arguments)
{
    DemoPractice::Options o;
    bool patientsGiven = false;
    // Each switch must be followed by its value, and the loop steps over that value with ++i. So
    // `--years 5 --patients 100` reads as two pairs, while a trailing `--seed` with no value
    // fails.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a != QLatin1String("--patients") && a != QLatin1String("--years") && a != QLatin1String("--seed"))
            return Result<DemoPractice::Options>::failure(QStringLiteral("Neznámý přepínač %1.").arg(a));
        if (i + 1 >= arguments.size())
            return Result<DemoPractice::Options>::failure(QStringLiteral("Chybí hodnota přepínače %1.").arg(a));
        const QString value = arguments[++i];
        bool ok = false;
        if (a == QLatin1String("--seed")) {
            o.seed = value.toULongLong(&ok);
            if (!ok)
                return Result<DemoPractice::Options>::failure(
                    QStringLiteral("Chybné semínko %1, zadejte celé nezáporné číslo.").arg(value));
            continue;
        }
        // --years and --patients share one integer parse and differ only in their range. So
        // `--years 0` and `--patients abc` both fail, each with its own message.
        const int n = value.toInt(&ok);
        if (a == QLatin1String("--patients")) {
            if (!ok || n < 1 || n > kMaxPatients)
                return Result<DemoPractice::Options>::failure(
                    QStringLiteral("Chybný počet pacientů %1, zadejte číslo od 1 do %2.").arg(value).arg(kMaxPatients));
            o.patients = n;
            patientsGiven = true;
        } else {
            if (!ok || n < 1 || n > kMaxYears)
                return Result<DemoPractice::Options>::failure(
                    QStringLiteral("Chybný počet let %1, zadejte číslo od 1 do %2.").arg(value).arg(kMaxYears));
            o.years = n;
        }
    }
    // Years and seed keep the default values of DemoPractice::Options when left out; the patient
    // count has no default and must be given.
    if (!patientsGiven)
        return Result<DemoPractice::Options>::failure(QStringLiteral("Chybí počet pacientů (--patients)."));
    return o;
}

} // namespace

int demo(AdminContext& c, const QStringList& arguments)
{
    const auto options = parseOptions(arguments);
    if (!options)
        return c.fail(options.message());
    Database db;
    if (!c.open(db))
        return 1;
    QElapsedTimer timer;
    timer.start();
    // Each step is printed with the elapsed seconds to one decimal, e.g. 1534 ms shows as `[1.5
    // s]`.
    DemoPractice practice(db, *options, [&c, &timer](const QString& step) {
        c.out() << QStringLiteral("[%1 s] ").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1) << step << Qt::endl;
    });
    const auto made = practice.create();
    if (!made)
        return c.fail(made.message());
    c.out() << QStringLiteral("Ukázková praxe vytvořena za %1 s: %2 pacientů, %3 žádanek, %4 výkonů, %5 lékařů, "
                              "%6 dávek, %7 faktur.")
                   .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
                   .arg(made->patients)
                   .arg(made->referrals)
                   .arg(made->procedures)
                   .arg(made->doctors)
                   .arg(made->batches)
                   .arg(made->invoices)
            << Qt::endl;
    return 0;
}

} // namespace velmora::AdminDemoCommands
