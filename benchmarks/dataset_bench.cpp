// Opens a grid-sized dataset over 200 000 patients and moves to its last row; prints the timings.
//   dataset_bench [rows]            SQLite in a scratch folder
//   dataset_bench [rows] host:port  PostgreSQL (user postgres), a scratch database dropped afterwards
#include "BenchArguments.h"
#include "ScratchDatabase.h"
#include "data/Database.h"
#include "data/Dataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace velmora;

namespace {

// Inserts the given number of patients one statement at a time inside a single transaction. On the
// first failed insert it rolls back and returns that status.
Status fill(Database& db, int rows)
{
    if (Status s = db.begin(); !s)
        return s;
    static const char* const surnames[] = {"NOVÁK", "SVOBODA",   "NOVOTNÝ", "DVOŘÁK",
                                           "ČERNÝ", "PROCHÁZKA", "KUČERA",  "VESELÝ"};
    for (int i = 0; i < rows; ++i) {
        auto r =
            db.exec(QStringLiteral("insert into Pacienti (RC,Prijmeni,Jmeno,Ulice,Misto,PSC,KodZP,TypPoj) "
                                   "values (:rc,:p,:j,:u,:m,:psc,:zp,:tp)"),
                    {{QStringLiteral(":rc"), QString::number(5000000000LL + i)},
                     {QStringLiteral(":p"), QString::fromUtf8(surnames[i % 8]) + QString::number(i % 997)},
                     {QStringLiteral(":j"), QStringLiteral("Jan")},
                     {QStringLiteral(":u"), QStringLiteral("Dlouhá %1").arg(i % 300)},
                     {QStringLiteral(":m"), QStringLiteral("Praha")},
                     {QStringLiteral(":psc"), QStringLiteral("11000")},
                     {QStringLiteral(":zp"), QStringLiteral("111")},
                     {QStringLiteral(":tp"), QStringLiteral("1")}});
        if (!r) {
            db.rollback();
            return r.status();
        }
    }
    return db.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The row count defaults to 200000 and must lie between 1 and 10000000. A server argument
    // selects PostgreSQL.
    const auto arguments = bench::readArguments(app.arguments().mid(1), 200000, 1, 10000000);
    if (!arguments) {
        std::fprintf(stderr, "usage: dataset_bench [rows] [host:port]\n");
        return 2;
    }
    const int rows = arguments->count;
    const QString server = arguments->server;

    bench::ScratchDatabase scratch(QStringLiteral("VelmoraBench"), server);
    int rc = 0;
    {
        Database db;
        Status s = scratch.open(db);
        QElapsedTimer timer;
        timer.start();
        if (s)
            s = fill(db, rows);
        if (!s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message()));
            return 1;
        }
        std::printf("%s: %d patients generated in %lld ms\n", qPrintable(db.serverIdentity()), rows,
                    static_cast<long long>(timer.elapsed()));

        // Each of the three rounds builds and opens a new dataset, so later rounds show timing
        // with warm caches.
        for (int round = 1; round <= 3; ++round) {
            Dataset patients(db, QStringLiteral("select * from Pacienti order by Prijmeni,Jmeno"));
            patients.setUpdateTable(QStringLiteral("Pacienti"));
            // The calculated full name joins the trimmed surname and first name with one space. It
            // is the column the grid paints.
            patients.addCalculated(QStringLiteral("VCeleJmeno"), Schema::Type::Varchar, 25,
                                   [](const Record& r) {
                                       return QVariant(r.trimmed(QStringLiteral("Prijmeni")) +
                                                       QLatin1Char(' ') + r.trimmed(QStringLiteral("Jmeno")));
                                   });
            // The timer restarts each round, so the last-row time includes opening the dataset.
            timer.restart();
            s = patients.open();
            const qint64 opened = timer.elapsed();
            // What a grid does: paint the first screen, jump to the end, paint the last screen.
            for (int i = 0; i < 40 && i < patients.recordCount(); ++i)
                patients.displayText(i, patients.field(QStringLiteral("VCeleJmeno")));
            patients.last();
            for (int i = patients.recordCount() - 40; i < patients.recordCount(); ++i)
                patients.displayText(i, patients.field(QStringLiteral("VCeleJmeno")));
            const qint64 atLast = timer.elapsed();
            const QString lastName = patients.field(QStringLiteral("VCeleJmeno"))->asString();
            const bool found = patients.locate(QStringLiteral("Prijmeni"), QStringLiteral("kuč"));
            // Only the locate is timed here, measured from the moment the last row had been
            // painted.
            const qint64 located = timer.elapsed() - atLast;
            std::printf(
                "round %d: open %lld ms, open + last row %lld ms (%d rows, last %s), locate %lld ms (%s)\n",
                round, static_cast<long long>(opened), static_cast<long long>(atLast), patients.recordCount(),
                qPrintable(lastName), static_cast<long long>(located),
                found ? qPrintable(patients.value(QStringLiteral("Prijmeni")).toString()) : "-");
            // The exit code becomes 1 when any round fails to open or holds a different number of
            // rows than were inserted.
            if (!s || patients.recordCount() != rows)
                rc = 1;
        }
    }
    return rc;
}
