// Four workstations on one database at once (tests/concurrency/WorkstationWorker.cpp is one of them), each
// for a minute (VELMORA_WORKSTATIONS_SECONDS shortens it for a quick local run). Afterwards the database
// must hold no batch or invoice number twice, no procedure in two batches, no frequency or same-day rule
// passed, everything a workstation reported saved, and nothing it did not; every refusal must have come
// with one of the program's Czech messages.

#include "WorkstationPlan.h"

#include "data/Database.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>

namespace velmora::concurrency::test {

namespace {

// Each of the workers gets staff code "0<n>" (01 to 04, the Pracov rows SetUp inserts), station
// "W<n>", log "W<n>.log" and the seed plus n-1.
constexpr int kWorkstations = 4;

// One parsed line of a worker's log. The station is stored as "Velmora-W<n>", the form the test
// compares with the history's Stanice column and, by its last character, with the journal's Kdo.
struct Line
{
    QString station;
    int seq = 0;
    QString operation;
    QString outcome;
    // The key=value pairs of the fourth column. A key the line did not log reads back as an empty
    // string.
    QMap<QString, QString> keys;
    QString message;
};

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is copied as it stands.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            out += text[i + 1] == u'n' ? QChar(u'\n') : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The beginnings of the messages a refusal may carry: the rules' own texts, the conflict with another
// workstation and the wait for it. A server's own text, or an empty one, is a fault.
const QStringList& knownRefusals()
{
    // Entries are prefixes, matched with startsWith, so a message that only begins with one of
    // them counts as known. The busy message is taken from Database itself rather than repeated
    // here.
    static const QStringList known = {
        QStringLiteral(" Příliš mnoho aplikací výkonu v "),
        QStringLiteral(" Další výkony LTV nelze v jeden den kombinovat s výkonem 21215"),
        QStringLiteral(" Pro tento den byl již použit některý z výkonů "),
        QStringLiteral(" Pro věk"),
        QStringLiteral("Záznam mezitím změnil jiný uživatel."),
        QStringLiteral("Pacient s tímto rodným číslem je již v evidenci!?"),
        Database::busyMessage(),
        QStringLiteral("Běžná dávka pro ZP "),
        QStringLiteral("Opravná dávka pro ZP "),
        QStringLiteral("Celková částka je nulová."),
        QStringLiteral("Kofliktní situace stavu položky."),
        QStringLiteral("Položka již byla zahrnuta do dávky."),
        QStringLiteral("Zrušení dávky "),
        QStringLiteral("Dávka "),
        QStringLiteral("Duplicitní číslo faktury!"),
    };
    return known;
}

class Workstations : public ::testing::Test
{
protected:
    // Builds the practice on a fresh test database. It sets two insurers' point values and the
    // practice record, whose facility is the kFacility the workers bill under. It adds the four
    // staff members, the doctor and diagnosis the worker's new referrals use, and the catalogue of
    // the eight codes pickCode can return.
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        // The test database is made only after the engine requirement above, which is why `t` is
        // an optional.
        t.emplace();
        const QDate today = QDate::currentDate();
        const char* rows[] = {
            "update ZdrPoj set HodBodu=1.05 where KodZP='111'",
            "update ZdrPoj set HodBodu=0.98 where KodZP='205'",
            "insert into Param (Nazev, SmlZariz, SmlPrac, SmlOdb, Faktura) values "
            "('Rehabilitace Lipová', '11111111', '11111112', '902', '000001')",
            "insert into Pracov (Kod, Prijmeni, Jmeno, ICZ, UzP) values "
            "('01', 'SVOBODOVÁ', 'Eva', '11111111', 'A'), ('02', 'DVOŘÁK', 'Petr', '11111111', 'A'), "
            "('03', 'NOVÁ', 'Ida', '11111111', 'A'), ('04', 'KRÁL', 'Jiří', '11111111', 'A')",
            "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Platnost) values ('12345678', 'MUDr.', "
            "'NOVÁK', "
            "'Jan', 0)",
            "insert into Diagnozy (KodDiag, Nazev) values ('M545', 'Bolest zad')",
            "insert into VykUziv (Vykon, Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz) "
            "values "
            "('21111', '902', 30, 100, 1, 1, 'D', 0, 0, ' ', 'FT '), "
            "('21113', '902', 20, 60, 2, 2, 'D', 0, 0, ' ', 'FT '), "
            "('21001', '902', 10, 40, 0, 0, ' ', 0, 0, ' ', 'FT '), "
            "('09556', '902', 30, 150, 0, 0, ' ', 0, 0, ' ', 'KR '), "
            "('09557', '902', 30, 150, 0, 0, ' ', 0, 0, ' ', 'KR '), "
            "('21211', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
            "('21215', '902', 15, 70, 0, 0, ' ', 0, 0, ' ', 'LTV'), "
            "('21221', '902', 15, 50, 0, 0, ' ', 0, 0, ' ', 'LTV')",
        };
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        for (const char* sql : rows)
            ASSERT_TRUE(db().exec(QString::fromUtf8(sql)).ok())
                << sql << db().lastError().text().toStdString();
        // Adults of both insurers, a child of 8 (09556) and a boy of 14 (09557); two referrals each.
        const struct
        {
            const char* rc;
            int years;
            const char* kodZP;
        } patients[] = {{"8001011238", 46, "111"}, {"8502023453", 41, "205"}, {"7503035672", 51, "111"},
                        {"7004047897", 56, "205"}, {"1855051231", 8, "111"},  {"1206061230", 14, "205"}};
        for (const auto& p : patients) {
            // The referral rows reuse these parameters, so every referral carries its patient's
            // insurer and birth number.
            const SqlParams params = {{QStringLiteral(":rc"), QString::fromLatin1(p.rc)},
                                      {QStringLiteral(":dn"), today.addYears(-p.years).addDays(-100)},
                                      {QStringLiteral(":zp"), QString::fromLatin1(p.kodZP)}};
            auto id = db().scalar(
                QStringLiteral("insert into Pacienti (RC, Prijmeni, Jmeno, DatNar, KodZP, TypPoj) "
                               "values (:rc, 'TESTOVÁ', 'Jana', :dn, :zp, '1') returning IDPacienta"),
                params);
            // The returned IDPacienta becomes the referrals' PKPacienta.
            ASSERT_TRUE(id.ok()) << id.message().toStdString();
            // Two referrals for each of the six patients make the 12 rows the final Zadanky count
            // starts from. They are dated 120 and 119 days back, earlier than the oldest procedure
            // day, 6 + 4 × 19 = 82 days back.
            for (int referral = 0; referral < 2; ++referral) {
                SqlParams r = params;
                r.insert(QStringLiteral(":pac"), id->toInt());
                r.insert(QStringLiteral(":dz"), today.addDays(-120 + referral));
                auto z = db().exec(
                    QStringLiteral("insert into Zadanky (PKPacienta, RC, KodZP, LekarICZ, GarantICZ, "
                                   "DatumZad, DiagZakl, KodPrac, Novy, Uzavrena, UzavTisk) values "
                                   "(:pac, :rc, :zp, '12345678', '12345678', :dz, 'M545', '01', 0, 0, 0)"),
                    r);
                ASSERT_TRUE(z.ok()) << z.message().toStdString();
            }
        }
        // This runs after all rows are in place and before any worker starts, since each worker
        // opens the database through the settings in the program folder.
        t->writeSettings();
    }

    Database& db() { return t->db(); }

    // Reads every column of every row. A failing query is recorded as a non-fatal failure and
    // gives an empty list. The "isEmpty" checks below then pass on their own, but the failure is
    // already counted.
    QList<QVariantList> rows(const QString& sql, const SqlParams& params = {})
    {
        QList<QVariantList> out;
        auto q = db().query(sql, params);
        EXPECT_TRUE(q.ok()) << sql.toStdString() << ": " << q.message().toStdString();
        if (!q)
            return out;
        while (q->next()) {
            QVariantList row;
            for (int i = 0, n = q->record().count(); i < n; ++i)
                row << q->value(i);
            out << row;
        }
        return out;
    }

    std::optional<velmora::test::TestDatabase> t;
};

// One change of a row's column as the history triggers kept it, in the order the row was written.
struct Change
{
    // The station that made the change, trimmed, as the history row holds it.
    QString station;
    // The new value: element 1 of the column's array in the history's JSON, trimmed.
    QString after;
};

} // namespace

TEST_F(Workstations, FourAtOnceLoseNothingAndPassNoRule)
{
    // The variable is parsed as a double, so fractional seconds work. A value that does not parse
    // gives 0, and the workers then end almost at once.
    const double seconds = qEnvironmentVariableIsSet("VELMORA_WORKSTATIONS_SECONDS")
                               ? qEnvironmentVariable("VELMORA_WORKSTATIONS_SECONDS").toDouble()
                               : 60.0;
    // The seed is kept below 100000 and attached to every failure message, so a failing run can be
    // repeated with the same seed. Worker n gets seed + n - 1, so the four mixes differ.
    const quint32 seed = QRandomGenerator::global()->generate() % 100000;
    SCOPED_TRACE("seed " + std::to_string(seed));

    // --- the run -------------------------------------------------------------------------------------------
    QList<QProcess*> workers;
    QStringList logs;
    for (int i = 0; i < kWorkstations; ++i) {
        // The processes are created with new and deleted in the waiting loop, after each has
        // stopped.
        auto* p = new QProcess;
        // Only the worker's stderr is forwarded, which is where it reports a startup failure
        // before exiting with code 2.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString staff = QStringLiteral("0%1").arg(i + 1);
        logs << QDir(t->programDir()).filePath(QStringLiteral("W%1.log").arg(i + 1));
        // The worker's executable path comes from the VELMORA_WORKSTATION_WORKER macro. All four
        // workers are started before any is waited for, so they run against the database at the
        // same time.
        p->start(QStringLiteral(VELMORA_WORKSTATION_WORKER),
                 {QStringLiteral("--dir"), t->programDir(), QStringLiteral("--station"),
                  QStringLiteral("W%1").arg(i + 1), QStringLiteral("--staff"), staff,
                  QStringLiteral("--seed"), QString::number(seed + i), QStringLiteral("--seconds"),
                  QString::number(seconds), QStringLiteral("--log"), logs.last()});
        workers << p;
    }
    for (int i = 0; i < kWorkstations; ++i) {
        QProcess* p = workers[i];
        // Each worker may take up to its run time plus two minutes. The waits run one after
        // another, so a late worker only extends the total wait.
        EXPECT_TRUE(p->waitForFinished(int(seconds * 1000) + 120000)) << "W" << i + 1 << " did not end";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "W" << i + 1 << " crashed";
        EXPECT_EQ(p->exitCode(), 0) << "W" << i + 1;
        // A worker still running after the timeout is killed and waited for again before its
        // QProcess is deleted.
        if (p->state() != QProcess::NotRunning)
            p->kill();
        p->waitForFinished();
        delete p;
    }

    // --- the logs ------------------------------------------------------------------------------------------
    QList<Line> lines;
    for (int i = 0; i < kWorkstations; ++i) {
        QFile f(logs[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << logs[i].toStdString();
        // Empty lines are dropped, so the last remaining line must be the worker's "end" line.
        // That line has only two tab-separated columns, so the size check below skips it.
        const QStringList text = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.last().startsWith(QLatin1String("end\t")))
            << "W" << i + 1 << " log ends: " << text.last().toStdString();
        for (const QString& l : text) {
            const QStringList part = l.split(QLatin1Char('\t'));
            // Lines with fewer than five columns are not attempts and are ignored.
            if (part.size() < 5)
                continue;
            Line line;
            line.station = QStringLiteral("Velmora-W%1").arg(i + 1);
            line.seq = part[0].toInt();
            line.operation = part[1];
            line.outcome = part[2];
            for (const QString& kv : part[3].split(QLatin1Char(';'), Qt::SkipEmptyParts))
                line.keys.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
            line.message = unescaped(part[4]);
            lines << line;
        }
    }

    std::map<QString, std::map<QString, int>> outcomes; // operation -> outcome -> count
    // Both "refused" and "failed" lines are counted here under their operation and full message.
    // These counts are printed below as the run's summary.
    std::map<QString, int> refusals;                    // operation and message -> count
    for (const Line& l : lines) {
        ++outcomes[l.operation][l.outcome];
        if (l.outcome == QLatin1String("saved"))
            continue;
        ++refusals[l.operation + QStringLiteral(": ") + l.message];
        // A "failed" line is held to the same list as a refusal. Any worker message not starting
        // with one of the known prefixes, including an empty one, fails the test.
        const bool known = std::any_of(knownRefusals().cbegin(), knownRefusals().cend(),
                                       [&](const QString& k) { return l.message.startsWith(k); });
        EXPECT_TRUE(known) << l.station.toStdString() << " " << l.operation.toStdString() << " "
                           << l.outcome.toStdString() << " with "
                           << (l.message.isEmpty() ? "no message" : l.message.toStdString());
    }
    for (const auto& [operation, counts] : outcomes) {
        std::cout << operation.toStdString() << ":";
        for (const auto& [outcome, n] : counts)
            std::cout << " " << outcome.toStdString() << " " << n;
        std::cout << "\n";
    }
    for (const auto& [message, n] : refusals)
        std::cout << "  " << n << "x "
                  << QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() << "\n";
    // These two checks keep the database checks below from passing on an empty run.
    EXPECT_GT(outcomes["procedure-insert"]["saved"], 0);
    EXPECT_GT(outcomes["batch-create"]["saved"], 0);

    // --- numbers taken once --------------------------------------------------------------------------------
    EXPECT_TRUE(rows(QStringLiteral("select Davka from DavkyZP group by Davka having count(*)>1")).isEmpty())
        << "a batch number taken twice";
    // Invoice numbers need only be unique within one ICZ.
    EXPECT_TRUE(rows(QStringLiteral("select ICZ, CisFa from Faktury group by ICZ, CisFa having count(*)>1"))
                    .isEmpty())
        << "an invoice number taken twice";
    EXPECT_TRUE(rows(QStringLiteral("select Davka from Faktury group by Davka having count(*)>1")).isEmpty())
        << "a batch invoiced twice";

    // --- batches and their procedures ----------------------------------------------------------------------
    EXPECT_TRUE(
        rows(QStringLiteral("select IDVykonu from Vykony v where PKDavky<>0 and not exists (select 1 "
                            "from DavkyZP d where d.IDDavky=v.PKDavky and d.Davka=v.Davka and d.Druh<>'X')"))
            .isEmpty())
        << "a procedure in a batch that is not there, or cancelled";
    // A procedure outside a batch must still have the zero batch and document numbers. One inside
    // a batch must have a PorD of at least 1, and no PorD may be negative.
    EXPECT_TRUE(rows(QStringLiteral("select IDVykonu from Vykony where (PKDavky=0 and (Davka<>'000000' or "
                                    "Doklad<>'0000000')) or (PKDavky<>0 and PorD<1) or PorD<0"))
                    .isEmpty())
        << "a procedure whose batch columns disagree";
    // A batch holds what it counted when made: its procedures now, and those moved out since (as the
    // journal of moves kept them). A procedure marked by a second batch would leave the first one short.
    for (const QVariantList& b : rows(QStringLiteral(
             "select d.Davka, d.Vykony, d.Body, "
             "coalesce((select sum(Pocet) from Vykony v where v.PKDavky=d.IDDavky), 0) + "
             "coalesce((select sum(Pocet) from VykOpr o where o.PKDavky=d.IDDavky), 0), "
             "coalesce((select sum(Pocet*JBody) from Vykony v where v.PKDavky=d.IDDavky), 0) + "
             "coalesce((select sum(Pocet*JBody) from VykOpr o where o.PKDavky=d.IDDavky), 0) "
             "from DavkyZP d where d.Druh<>'X'"))) {
        // Columns 1 and 2 are what the batch row recorded. Columns 3 and 4 are the count and
        // points recomputed from current procedures plus journal rows.
        EXPECT_EQ(b[1].toInt(), b[3].toInt()) << "batch " << b[0].toString().toStdString() << " count";
        EXPECT_EQ(b[2].toInt(), b[4].toInt()) << "batch " << b[0].toString().toStdString() << " points";
    }

    // Within one referral, every procedure's Poradi must be distinct.
    EXPECT_TRUE(rows(QStringLiteral("select PKZadanky, Poradi from Vykony group by PKZadanky, Poradi "
                                    "having count(*)>1"))
                    .isEmpty())
        << "two procedures of a referral with one order number";

    // --- every procedure bills its referral's insurer
    // --------------------------------------------------------
    EXPECT_TRUE(
        rows(QStringLiteral("select v.IDVykonu from Vykony v join Zadanky z on z.IDZadanky=v.PKZadanky "
                            "where v.KodZP<>z.KodZP"))
            .isEmpty())
        << "a procedure whose insurer is not its referral's";

    // --- the rules of entry, recomputed over what is stored ------------------------------------------------
    std::map<std::tuple<int, QDate, QString>, int> perDay; // patient, day, code -> applications
    // The map is keyed by day alone, so codes of different patients on one day are checked
    // together.
    std::map<QDate, std::set<QString>> codesOfDay;         // every patient's codes of a day
    for (const QVariantList& v : rows(QStringLiteral("select PKPacienta, Datum, Vykon, Pocet from Vykony"))) {
        // Datum may come back as a date-time or as a date. Only the date part is used.
        const QDate day = v[1].toDateTime().isValid() ? v[1].toDateTime().date() : v[1].toDate();
        perDay[{v[0].toInt(), day, v[2].toString().trimmed()}] += v[3].toInt();
        codesOfDay[day].insert(v[2].toString().trimmed());
    }
    // Returns 0 for a patient, day and code with no stored procedure.
    auto on = [&](int patient, const QDate& day, const char* code) {
        const auto it = perDay.find({patient, day, QString::fromLatin1(code)});
        return it == perDay.end() ? 0 : it->second;
    };
    // This counts patient-days where 21111 reached its limit of 1. A nonzero count shows the limit
    // was actually approached during the run.
    int limitsFull = 0;
    std::set<std::pair<int, QDate>> patientDays;
    for (const auto& [key, n] : perDay)
        patientDays.insert({std::get<0>(key), std::get<1>(key)});
    // Every patient-day with any procedure is visited. Procedure days are 4 days apart (6, 10, 14…
    // days back), so the next day checked for 21113 never holds procedures here, and the two-day
    // sum equals the one-day count.
    for (const auto& [patient, day] : patientDays) {
        const std::string where =
            "patient " + std::to_string(patient) + " on " + day.toString(Qt::ISODate).toStdString();
        EXPECT_LE(on(patient, day, "21111"), 1) << "21111 more than once a day, " << where;
        EXPECT_LE(on(patient, day, "21113") + on(patient, day.addDays(1), "21113"), 2)
            << "21113 more than twice in two days, " << where;
        // When 21215 is present, the three exercise codes together must total exactly 1, which
        // means a single 21215 and nothing beside it.
        if (on(patient, day, "21215") > 0) {
            EXPECT_EQ(on(patient, day, "21215") + on(patient, day, "21211") + on(patient, day, "21221"), 1)
                << "21215 beside another exercise, " << where;
        }
        limitsFull += on(patient, day, "21111") == 1;
    }
    for (const auto& [day, codes] : codesOfDay) {
        // Only 21211 and 21215 count as exercise here; 21221 is not part of this check.
        const bool age = codes.count(QStringLiteral("09556")) || codes.count(QStringLiteral("09557"));
        const bool exercise = codes.count(QStringLiteral("21211")) || codes.count(QStringLiteral("21215"));
        EXPECT_FALSE(age && exercise) << "0955x and 2121x on " << day.toString(Qt::ISODate).toStdString();
    }
    std::cout << "patient-days with 21111 at its limit: " << limitsFull << "\n";

    // --- what the workstations reported saved, against the database ----------------------------------------
    // The changes of one column of one row, in the order the row was written (the row's lock orders them).
    auto changes = [&](const char* table, int key, const char* column) {
        QList<Change> out;
        for (const QVariantList& h :
             rows(QStringLiteral("select Stanice, Zmeny from Historie where Tabulka=:t and "
                                 "Klic=:k and Akce='U' order by IDHistorie"),
                  {{QStringLiteral(":t"), QString::fromLatin1(table)}, {QStringLiteral(":k"), key}})) {
            const QJsonObject z = QJsonDocument::fromJson(h[1].toString().toUtf8()).object();
            for (auto it = z.begin(); it != z.end(); ++it)
                if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                    out << Change{h[0].toString().trimmed(),
                                  it.value().toArray().at(1).toVariant().toString().trimmed()};
        }
        return out;
    };
    // The count is kept as the logged string, so a procedure never edited can be compared with its
    // stored Pocet as text.
    std::map<int, QString> insertedCount;                        // procedure id -> count entered
    // A multiset, because one station can save the same value on the same row more than once, for
    // example a count toggled 1, 2, then 1 again. Each history change consumes exactly one entry.
    std::multiset<std::tuple<QString, int, QString>> savedEdits; // table and station, id, value
    int savedInserts = 0, savedMoves = 0;
    std::map<std::tuple<int, int, QString>, int> moves; // procedure, batch left, journal's "Kdo" -> moves
    std::map<QString, const Line*> createdBatches;
    std::set<QString> cancelled;
    int savedInvoices = 0, savedReferrals = 0;
    for (const Line& l : lines) {
        if (l.outcome != QLatin1String("saved"))
            continue;
        // A line without an "id" key gives 0.
        const int id = l.keys.value(QStringLiteral("id")).toInt();
        if (l.operation == QLatin1String("procedure-insert")) {
            ++savedInserts;
            insertedCount[id] = l.keys.value(QStringLiteral("pocet"));
            const auto stored =
                rows(QStringLiteral("select PKPacienta, PKZadanky, Vykon, Datum from Vykony where "
                                    "IDVykonu=:id"),
                     {{QStringLiteral(":id"), id}});
            // A fatal check: a procedure reported saved but missing from the database stops the
            // test here.
            ASSERT_EQ(stored.size(), 1)
                << "procedure " << id << " reported saved by " << l.station.toStdString();
            EXPECT_EQ(stored[0][0].toString(), l.keys.value(QStringLiteral("pac")));
            EXPECT_EQ(stored[0][1].toString(), l.keys.value(QStringLiteral("zad")));
            EXPECT_EQ(stored[0][2].toString().trimmed(), l.keys.value(QStringLiteral("vykon")));
            // The stored Datum's string form begins with the ISO date, so its first 10 characters
            // are compared with the logged "datum".
            EXPECT_EQ(stored[0][3].toString().left(10), l.keys.value(QStringLiteral("datum")));
        } else if (l.operation == QLatin1String("procedure-edit")) {
            savedEdits.insert(
                {QStringLiteral("Vykony") + l.station, id, l.keys.value(QStringLiteral("pocet"))});
        } else if (l.operation == QLatin1String("patient-edit")) {
            savedEdits.insert(
                {QStringLiteral("Pacienti") + l.station, id, l.keys.value(QStringLiteral("ulice"))});
        } else if (l.operation == QLatin1String("referral-insert")) {
            ++savedReferrals;
            EXPECT_EQ(
                rows(QStringLiteral("select IDZadanky from Zadanky where IDZadanky=:id and PKPacienta=:p"),
                     {{QStringLiteral(":id"), id},
                      {QStringLiteral(":p"), l.keys.value(QStringLiteral("pac"))}})
                    .size(),
                1)
                << "referral " << id << " reported saved by " << l.station.toStdString();
        } else if (l.operation == QLatin1String("referral-edit")) {
            savedEdits.insert(
                {QStringLiteral("Zadanky") + l.station, id, l.keys.value(QStringLiteral("popis"))});
        } else if (l.operation == QLatin1String("batch-move")) {
            ++savedMoves;
            // This rebuilds the journal's Kdo from the move kind and station number. For example,
            // a "B" move by "Velmora-W3" gives "B" + "03" = "B03".
            const QString kdo =
                l.keys.value(QStringLiteral("druh")) + l.station.right(1).rightJustified(2, u'0');
            ++moves[{id, l.keys.value(QStringLiteral("z")).toInt(), kdo}];
        } else if (l.operation == QLatin1String("batch-create")) {
            // Keyed by batch number. This relies on numbers being unique, which the check above
            // asserts.
            createdBatches[l.keys.value(QStringLiteral("cislo"))] = &l;
        } else if (l.operation == QLatin1String("batch-cancel")) {
            cancelled.insert(l.keys.value(QStringLiteral("cislo")));
        } else if (l.operation == QLatin1String("invoice")) {
            ++savedInvoices;
            EXPECT_EQ(rows(QStringLiteral(
                               "select IDFaktury from Faktury where IDFaktury=:id and CisFa=:c and Davka=:d"),
                           {{QStringLiteral(":id"), id},
                            {QStringLiteral(":c"), l.keys.value(QStringLiteral("cislo"))},
                            {QStringLiteral(":d"), l.keys.value(QStringLiteral("davka"))}})
                          .size(),
                      1)
                << "invoice " << l.keys.value(QStringLiteral("cislo")).toStdString() << " reported saved by "
                << l.station.toStdString();
        }
    }
    // Each move saved has its journal row, with the batch the procedure left and who moved it.
    std::map<std::tuple<int, int, QString>, int> journal;
    // The comparison runs both ways over the two maps. A journal row nobody reported, and a
    // reported move without its journal row, each show up as a mismatch.
    for (const QVariantList& o : rows(QStringLiteral("select IDVykonu, PKDavky, Kdo from VykOpr")))
        ++journal[{o[0].toInt(), o[1].toInt(), o[2].toString().trimmed()}];
    for (const auto& [key, n] : journal)
        EXPECT_EQ(n, moves[key]) << "journal rows of moving procedure " << std::get<0>(key)
                                 << " out of batch " << std::get<1>(key) << " by "
                                 << std::get<2>(key).toStdString();
    for (const auto& [key, n] : moves)
        EXPECT_EQ(n, journal[key]) << "moves of procedure " << std::get<0>(key) << " out of batch "
                                   << std::get<1>(key) << " by " << std::get<2>(key).toStdString()
                                   << " reported saved";
    // Nothing stands in the database that no workstation reported saved.
    EXPECT_EQ(rows(QStringLiteral("select IDVykonu from Vykony")).size(), savedInserts);
    EXPECT_EQ(rows(QStringLiteral("select IDVykonu from VykOpr")).size(), savedMoves);
    EXPECT_EQ(rows(QStringLiteral("select IDFaktury from Faktury")).size(), savedInvoices);
    // The 12 referrals from SetUp plus those the workers reported saved.
    EXPECT_EQ(rows(QStringLiteral("select IDZadanky from Zadanky")).size(), 12 + savedReferrals);
    const auto batches = rows(QStringLiteral("select Davka, IDDavky, Druh, KodZP from DavkyZP"));
    // Batches are matched by number below; equal counts also rule out a reported batch that never
    // reached the database.
    EXPECT_EQ(batches.size(), int(createdBatches.size()));
    for (const QVariantList& b : batches) {
        const QString number = b[0].toString().trimmed();
        const auto made = createdBatches.find(number);
        ASSERT_NE(made, createdBatches.end()) << "batch " << number.toStdString() << " nobody reported made";
        EXPECT_EQ(b[1].toString(), made->second->keys.value(QStringLiteral("id")));
        EXPECT_EQ(b[3].toString().trimmed(), made->second->keys.value(QStringLiteral("zp")));
        // A cancelled batch must now be of kind X. Any other batch must keep the kind logged when
        // it was made.
        EXPECT_EQ(b[2].toString().trimmed(), cancelled.count(number)
                                                 ? QStringLiteral("X")
                                                 : made->second->keys.value(QStringLiteral("druh")))
            << "batch " << number.toStdString();
    }
    // Each saved change is in the row's history under the workstation that saved it, every change there
    // was reported saved, and the row holds the last one.
    const struct
    {
        const char* table;
        const char* column;
        const char* sql;
    } edited[] = {{"Vykony", "Pocet", "select IDVykonu, Pocet from Vykony"},
                  {"Pacienti", "Ulice", "select IDPacienta, Ulice from Pacienti"},
                  {"Zadanky", "PopisDL", "select IDZadanky, PopisDL from Zadanky"}};
    int reported = 0;
    for (const auto& e : edited) {
        for (const QVariantList& row : rows(QString::fromLatin1(e.sql))) {
            const int id = row[0].toInt();
            const QList<Change> history = changes(e.table, id, e.column);
            for (const Change& c : history) {
                // Each change in the history must match one saved edit of the same table, station,
                // row and value. That edit is then used up.
                const auto found = savedEdits.find({QString::fromLatin1(e.table) + c.station, id, c.after});
                if (found == savedEdits.end()) {
                    ADD_FAILURE() << e.table << " " << id << " " << e.column << " changed to "
                                  << c.after.toStdString() << " by " << c.station.toStdString()
                                  << ", never reported saved";
                    continue;
                }
                savedEdits.erase(found);
                ++reported;
            }
            // The row must hold its last recorded change. A procedure never edited must hold the
            // count it was entered with. Patients and referrals without changes keep their seeded
            // values and are not compared.
            const QString expected =
                history.isEmpty()
                    ? (QLatin1String(e.table) == QLatin1String("Vykony") ? insertedCount[id] : QString())
                    : history.last().after;
            if (!history.isEmpty() || QLatin1String(e.table) == QLatin1String("Vykony")) {
                EXPECT_EQ(row[1].toString().trimmed(), expected) << e.table << " " << id << " " << e.column;
            }
        }
    }
    // What is left was reported saved but never appeared in any row's history.
    for (const auto& [station, id, value] : savedEdits)
        ADD_FAILURE() << station.toStdString() << " " << id << " saved " << value.toStdString()
                      << ", missing from the history";
    std::cout << "saved edits found in the history: " << reported << "\n";
}

} // namespace velmora::concurrency::test
