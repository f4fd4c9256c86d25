// Crash consistency of velmora-admin's long operations: each trial copies a prepared practice, starts
// one operation, kills it with SIGKILL after a random delay between 0 and the operation's uninterrupted
// duration, checks what the kill left, runs the operation again and compares the end with that of an
// uninterrupted run. Prints a table operation x trials x inconsistent; exit code 1 when any trial was
// inconsistent.
//
// crash_consistency --admin PATH --work DIR [--engine sqlite|postgresql] [--server HOST:PORT]
//                   [--trials N] [--patients N] [--seed S] [--operations a,b,...]

#include "app/Passwords.h"
#include "data/Database.h"
#include "data/IntegrityCheck.h"
#include "data/Schema.h"
#include "data/SqlDialect.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace velmora;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

struct Config
{
    Engine engine = Engine::SQLite;
    QString host = QStringLiteral("127.0.0.1");
    int port = 54329;
    QString admin;
    QString work;
    int trials = 5;
    int patients = 1000;
    quint64 seed = 0;
    QStringList operations;
};
Config cfg;

// A program folder and its database ("Velmora" + dbf).
struct Practice
{
    QString dir;
    QString dbf;
    QString database() const { return QStringLiteral("Velmora") + dbf; }
};

ConnectionParams serverParams()
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = cfg.host;
    p.port = cfg.port;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("master");
    p.workstationId = QStringLiteral("crash");
    return p;
}

ConnectionParams paramsOf(const Practice& p)
{
    ConnectionParams c = cfg.engine == Engine::PostgreSQL ? serverParams() : ConnectionParams{};
    c.engine = cfg.engine;
    c.database = p.database();
    if (cfg.engine == Engine::SQLite)
        c.dataDir = QDir(p.dir).filePath(QStringLiteral("Data"));
    return c;
}

// The administration connection to the server (PostgreSQL only), opened once and closed by main while
// the application still stands.
std::unique_ptr<Database> serverConnection;

Database& server()
{
    if (!serverConnection) {
        serverConnection = std::make_unique<Database>();
        if (Status s = serverConnection->open(serverParams()); !s)
            qFatal("server: %s", qPrintable(s.message()));
    }
    return *serverConnection;
}

void serverExec(const QString& sql)
{
    if (auto r = server().exec(sql); !r)
        qFatal("%s: %s", qPrintable(sql), qPrintable(r.message()));
}

void writeIni(const Practice& p)
{
    QDir().mkpath(QDir(p.dir).filePath(QStringLiteral("Data")));
    QFile ini(QDir(p.dir).filePath(QStringLiteral("Velmora.INI")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(ini.fileName()));
    QString text = QStringLiteral("[Connect]\nDBF=%1\n").arg(p.dbf);
    if (cfg.engine == Engine::PostgreSQL)
        text += QStringLiteral("Engine=PostgreSQL\nDataSource=%1:%2\nUser=postgres\n").arg(cfg.host).arg(cfg.port);
    ini.write(text.toUtf8());
}

void dropPractice(const Practice& p)
{
    QDir(p.dir).removeRecursively();
    if (cfg.engine == Engine::PostgreSQL)
        serverExec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(p.database()));
}

// The program folder with every file (database files renamed to the copy's name) and the database.
void copyPractice(const Practice& from, const Practice& to)
{
    dropPractice(to);
    QDirIterator it(from.dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QString ownDb = QStringLiteral("Data/") + from.database() + QStringLiteral(".db");
    while (it.hasNext()) {
        const QString path = it.next();
        QString relative = QDir(from.dir).relativeFilePath(path);
        if (relative == QLatin1String("Velmora.INI"))
            continue;
        if (relative.startsWith(ownDb))
            relative = QStringLiteral("Data/") + to.database() + QStringLiteral(".db") + relative.mid(ownDb.size());
        const QString target = QDir(to.dir).filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            qFatal("cannot copy %s", qPrintable(path));
    }
    writeIni(to);
    if (cfg.engine == Engine::PostgreSQL)
        serverExec(QStringLiteral("create database \"%1\" template \"%2\"").arg(to.database(), from.database()));
}

struct Run
{
    int exitCode = -1;
    bool killed = false; // still running when the delay was over
    qint64 ms = 0;
    QString output;
};

// Runs velmora-admin on the practice; with `killAfterMicros` >= 0 kills it with SIGKILL after that long.
Run runAdmin(const Practice& p, const QStringList& arguments, qint64 killAfterMicros = -1)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(cfg.admin, QStringList{QStringLiteral("--dir"), p.dir} + arguments);
    Run run;
    if (!process.waitForStarted(-1))
        qFatal("cannot start %s", qPrintable(cfg.admin));
    if (killAfterMicros >= 0) {
        while (process.state() != QProcess::NotRunning && timer.nsecsElapsed() / 1000 < killAfterMicros)
            process.waitForFinished(int(std::min<qint64>(1, (killAfterMicros - timer.nsecsElapsed() / 1000) / 1000)));
        if (process.state() != QProcess::NotRunning) {
            process.kill(); // SIGKILL
            run.killed = true;
        }
    }
    process.waitForFinished(-1);
    run.ms = timer.elapsed();
    run.output = QString::fromUtf8(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

void mustRun(const Practice& p, const QStringList& arguments)
{
    const Run run = runAdmin(p, arguments);
    if (run.exitCode != 0)
        qFatal("velmora-admin %s: %s", qPrintable(arguments.join(u' ')), qPrintable(run.output));
}

// ---- what a database holds -------------------------------------------------------------------------

// Columns left out of the comparison of end states, with the reason:
// - DavkyZP.IDDavky, Vykony.PKDavky, Faktury.IDFaktury: identity values; PostgreSQL does not give back
//   the numbers a killed transaction drew, so the rerun's batch and invoice get later ones. The batch
//   number (Davka) identifies the batch in both runs.
// - Historie.IDHistorie (identity, as above), Klic (the key of a batch or invoice row is such an identity
//   value), Cas (the clock), Zmeny (holds the identity values and times of the changed rows): what
//   stays compared is which table, what action, who and where, row for row.
// - TranZnacky.Zacatek: the clock.
// - Vykony.Doklad and the document numbers of the batch files' E records: a document number begins with
//   the last four digits of the batch's identity value (see above); it is compared without them, and
//   checkBilling checks them against the batch on every inspection.
// Stored password hashes carry a random salt: a hash compares as "hash", so a password left readable
// still shows.
bool ignoredColumn(const QString& table, const QString& column)
{
    static const QMultiMap<QString, QString> ignored = {
        {QStringLiteral("davkyzp"), QStringLiteral("iddavky")},  {QStringLiteral("vykony"), QStringLiteral("pkdavky")},
        {QStringLiteral("faktury"), QStringLiteral("idfaktury")}, {QStringLiteral("historie"), QStringLiteral("idhistorie")},
        {QStringLiteral("historie"), QStringLiteral("klic")},     {QStringLiteral("historie"), QStringLiteral("cas")},
        {QStringLiteral("historie"), QStringLiteral("zmeny")},    {QStringLiteral("tranznacky"), QStringLiteral("zacatek")},
    };
    return ignored.contains(table.toLower(), column.toLower());
}

struct Inspection
{
    QStringList faults;
    int version = 0;
    std::map<QString, QByteArray> tables; // lower-case name -> hash of its sorted rows
    std::map<QString, int> rowCounts;
    QByteArray files; // hash of the batch and sending folders
    QStringList fileNames;
    int leftoverFiles = 0;
};

QString valueText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("\\N");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    const QString text = v.toString();
    return Passwords::isHash(text) ? QStringLiteral("<hash>") : text;
}

Result<int> readVersion(Database& db)
{
    if (db.tableExists(QStringLiteral("VerDat"))) {
        auto v = db.scalar(QStringLiteral("select VerDat from VerDat"));
        if (!v)
            return v.status();
        return v->toInt();
    }
    // The oldest databases keep it in the facility parameters.
    auto v = db.scalar(QStringLiteral("select VerDat from Param"));
    if (!v)
        return v.status();
    return v->toInt();
}

// Every table read whole (each value of each row), its rows hashed in a canonical order.
void readTables(Database& db, Inspection& in)
{
    for (const QString& name : db.userTables()) {
        auto q = db.query(QStringLiteral("select * from ") + name);
        if (!q) {
            in.faults << QStringLiteral("table %1 cannot be read: %2").arg(name, q.message());
            continue;
        }
        const QSqlRecord record = q->record();
        std::vector<int> kept;
        int document = -1;
        for (int i = 0; i < record.count(); ++i) {
            if (!ignoredColumn(name, record.fieldName(i)))
                kept.push_back(i);
            if (name.compare(QLatin1String("Vykony"), Qt::CaseInsensitive) == 0 &&
                record.fieldName(i).compare(QLatin1String("Doklad"), Qt::CaseInsensitive) == 0)
                document = i;
        }
        QStringList rows;
        while (q->next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i) {
                QString text = valueText(q->value(i)); // every value is read, kept or not
                if (i == document && text.size() == 7 && text != QLatin1String("0000000"))
                    text.replace(0, 4, QStringLiteral("####"));
                if (std::find(kept.begin(), kept.end(), i) != kept.end())
                    values << text;
            }
            rows << values.join(QChar(0x1f));
        }
        rows.sort();
        in.tables[name.toLower()] = QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1);
        in.rowCounts[name.toLower()] = int(rows.size());
    }
}

// The files of the batch folder and the sending folder; the line with the time of writing is left out
// of a cover. A temporary file of an interrupted write counts as a leftover, not as content.
void readFiles(const Practice& p, Inspection& in)
{
    QStringList entries;
    for (const char* folder : {"Davky", "Odeslat"}) {
        QDir dir(QDir(p.dir).filePath(QString::fromLatin1(folder)));
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (info.fileName().startsWith(u'.') || info.fileName().contains(QLatin1String(".XX")) ||
                info.fileName().count(u'.') > 1) {
                ++in.leftoverFiles;
                continue;
            }
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringDecoder cp1250("windows-1250");
            QStringList lines = QString(cp1250.decode(file.readAll())).split(u'\n');
            lines.removeIf([](const QString& l) { return l.contains(QStringLiteral("Datum vytvoření")); });
            for (QString& l : lines)
                if (l.startsWith(u'E') && l.size() > 8)
                    l.replace(1, 4, QStringLiteral("####"));
            const QString name = QString::fromLatin1(folder) + u'/' + info.fileName();
            in.fileNames << name;
            entries << name + u'\n' + lines.join(u'\n');
        }
    }
    in.files = QCryptographicHash::hash(entries.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1);
}

// The tables and columns of the database are those of its data version.
void checkShape(Database& db, Inspection& in)
{
    const QStringList present = db.userTables();
    auto has = [&present](const QString& table) {
        return std::any_of(present.begin(), present.end(),
                           [&table](const QString& t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
    };
    // Version 2 keeps its version in Param; the upgrade first moves it into a table of its own (still
    // version 2). Either form, never both.
    const bool versionTable = has(QStringLiteral("VerDat"));
    for (const Schema::Table& table : Schema::tables()) {
        const bool expected =
            table.existsAt(in.version) && !(table.name == QLatin1String("VerDat") && in.version == 2 && !versionTable);
        if (expected != has(table.name)) {
            in.faults << QStringLiteral("version %1: table %2 %3").arg(in.version).arg(table.name,
                                                                                       expected ? "missing" : "present");
            continue;
        }
        if (!expected)
            continue;
        QStringList want;
        for (const Schema::Column& c : table.columnsAt(in.version))
            want << c.name.toLower();
        if (table.name == QLatin1String("Param") && in.version == 2 && !versionTable)
            want << QStringLiteral("verdat");
        const QSqlRecord record =
            db.connection().record(db.engine() == Engine::PostgreSQL ? table.name.toLower() : table.name);
        QStringList got;
        for (int i = 0; i < record.count(); ++i)
            got << record.fieldName(i).toLower();
        want.sort();
        got.sort();
        if (want != got)
            in.faults << QStringLiteral("version %1: table %2 has columns %3, its version has %4")
                             .arg(in.version)
                             .arg(table.name, got.join(u','), want.join(u','));
    }
}

// Every named relation of the version is in force.
void checkRelations(Database& db, Inspection& in)
{
    for (const Schema::ForeignKey& fk : Schema::foreignKeys()) {
        if (fk.since > in.version)
            continue;
        auto n = db.engine() == Engine::PostgreSQL
                     ? db.scalar(QStringLiteral("select count(*) from pg_constraint where lower(conname)=lower(:n)"),
                                 {{QStringLiteral(":n"), fk.name}})
                     : db.scalar(QStringLiteral("select count(*) from sqlite_master where type='trigger' and name like :n"),
                                 {{QStringLiteral(":n"), QStringLiteral("vm_fk_") + fk.name + QStringLiteral("_%")}});
        if (!n || n->toInt() == 0)
            in.faults << QStringLiteral("relation %1 is not in force").arg(fk.name);
    }
}

QStringList firstValues(Database& db, const QString& sql, Inspection& in)
{
    QStringList values;
    auto q = db.query(sql);
    if (!q) {
        in.faults << q.message();
        return values;
    }
    while (q->next() && values.size() < 5) {
        QStringList row;
        for (int i = 0; i < q->record().count(); ++i)
            row << valueText(q->value(i)).trimmed();
        values << row.join(u'/');
    }
    return values;
}

// Every procedure in exactly one batch state; each batch's counts equal the sums of its procedures; no
// invoice without its batch's mark and no mark without its invoice.
void checkBilling(Database& db, Inspection& in)
{
    const struct
    {
        const char* what;
        const char* sql;
    } checks[] = {
        {"procedures in no valid batch state",
         "select v.IDVykonu, v.PKDavky, v.Davka, v.Doklad, v.PorD from Vykony v where not ("
         "(v.PKDavky=0 and v.Davka='000000' and coalesce(v.Doklad,'0000000')='0000000' and v.PorD>=0) or "
         "(v.PKDavky>0 and v.PorD>=1 and exists(select 1 from DavkyZP d where d.IDDavky=v.PKDavky "
         "and d.Davka=v.Davka and d.Druh<>'X')))"},
        {"batches whose counts are not the sums of their procedures",
         "select d.Davka, d.Vykony, d.Minuty, d.Body, s.n, s.m, s.b from DavkyZP d left join "
         "(select PKDavky, sum(Pocet) n, sum(Pocet*JMinuty) m, sum(Pocet*JBody) b from Vykony where PKDavky>0 "
         "group by PKDavky) s on s.PKDavky=d.IDDavky where d.Druh<>'X' and (s.n is null or d.Vykony<>s.n "
         "or d.Minuty<>s.m or d.Body<>s.b)"},
        {"batch numbers taken twice", "select Davka from DavkyZP group by Davka having count(*)>1"},
        {"invoices without their batch's mark",
         "select f.CisFa, f.Davka from Faktury f where not exists(select 1 from DavkyZP d where d.Davka=f.Davka "
         "and d.Faktura=1 and d.CisFa=f.CisFa)"},
        {"batches marked invoiced without an invoice",
         "select d.Davka, d.CisFa from DavkyZP d where d.Faktura=1 and not exists(select 1 from Faktury f "
         "where f.Davka=d.Davka and f.CisFa=d.CisFa)"},
    };
    // A document number begins with the last four digits of its batch's identity value.
    auto q = db.query(QStringLiteral("select v.IDVykonu, v.Doklad, d.IDDavky from Vykony v join DavkyZP d "
                                     "on d.IDDavky=v.PKDavky where v.Doklad<>'0000000'"));
    QStringList misnumbered;
    while (q && q->next())
        if (q->value(1).toString().left(4) != q->value(2).toString().right(4).rightJustified(4, u'0'))
            misnumbered << q->value(0).toString() + u'/' + q->value(1).toString();
    if (!misnumbered.isEmpty())
        in.faults << QStringLiteral("procedures numbered for another batch: ") + misnumbered.mid(0, 5).join(u',');
    for (const auto& c : checks)
        if (const QStringList found = firstValues(db, QString::fromLatin1(c.sql), in); !found.isEmpty())
            in.faults << QStringLiteral("%1: %2").arg(QString::fromLatin1(c.what), found.join(QStringLiteral(", ")));
}

// ---- operations ------------------------------------------------------------------------------------

struct Operation;
using Check = std::function<void(const Operation&, Database&, Inspection&)>;

struct Operation
{
    QString name;
    Practice start;
    QStringList arguments;
    bool billingInvariants = true;
    // The hand-written old database has only the relations its version had; the upgrade adds some.
    bool allRelations = true;
    Check check; // what this operation's interrupted state must show beyond the common checks
    Inspection before, after;
    qint64 durationMicros = 0;
};

Operation operation(const QString& name, const Practice& start, const QStringList& arguments, bool billing = true)
{
    Operation op;
    op.name = name;
    op.start = start;
    op.arguments = arguments;
    op.billingInvariants = billing;
    return op;
}

// `withIntegrity` false skips the engine's integrity check: after a rerun, whose end is compared row for
// row with the checked end of an uninterrupted run.
Inspection inspect(const Operation& op, const Practice& p, bool withOwnChecks, bool withIntegrity = true)
{
    Inspection in;
    Database db;
    if (Status s = db.open(paramsOf(p)); !s) {
        in.faults << QStringLiteral("the database does not open: ") + s.message();
        return in;
    }
    if (withIntegrity) {
        const auto integrity = IntegrityCheck::run(db);
        if (!integrity)
            in.faults << QStringLiteral("integrity check did not run: ") + integrity.message();
        else
            for (const QString& f : integrity->faults)
                in.faults << QStringLiteral("integrity: ") + f;
    }
    const auto version = readVersion(db);
    if (!version) {
        in.faults << QStringLiteral("no data version: ") + version.message();
        return in;
    }
    in.version = *version;
    if (in.version < Schema::kOldestVersion || in.version > Schema::kCurrentVersion)
        in.faults << QStringLiteral("data version %1").arg(in.version);
    checkShape(db, in);
    readTables(db, in);
    readFiles(p, in);
    if (in.version == Schema::kCurrentVersion) {
        if (op.allRelations)
            checkRelations(db, in);
        if (op.billingInvariants)
            checkBilling(db, in);
    }
    if (withOwnChecks && op.check)
        op.check(op, db, in);
    return in;
}

// The tables that differ between two inspections.
QStringList differingTables(const Inspection& a, const Inspection& b)
{
    QStringList names;
    for (const auto& [name, hash] : a.tables) {
        const auto other = b.tables.find(name);
        if (other == b.tables.end() || other->second != hash)
            names << QStringLiteral("%1 (%2 rows, %3)")
                         .arg(name)
                         .arg(a.rowCounts.at(name))
                         .arg(other == b.tables.end() ? -1 : b.rowCounts.at(name));
    }
    for (const auto& [name, hash] : b.tables)
        if (!a.tables.count(name))
            names << name + QStringLiteral(" (missing)");
    return names;
}

// The listed tables are each wholly as before or wholly as after.
void wholeTables(const Operation& op, const QStringList& tables, Inspection& in)
{
    for (const QString& t : tables) {
        const QByteArray now = in.tables[t], was = op.before.tables.at(t), will = op.after.tables.at(t);
        if (now != was && now != will)
            in.faults << QStringLiteral("table %1 is neither as before nor as after (%2 rows; %3 before, %4 after)")
                             .arg(t)
                             .arg(in.rowCounts[t])
                             .arg(op.before.rowCounts.at(t))
                             .arg(op.after.rowCounts.at(t));
    }
}

// ---- the prepared practices ------------------------------------------------------------------------

Practice practice(const QString& name)
{
    QString dbf = QStringLiteral("Crash") + name;
    dbf[5] = dbf[5].toUpper();
    return {QDir(cfg.work).filePath(name), dbf};
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QString scalarText(const Practice& p, const QString& sql)
{
    Database db;
    if (Status s = db.open(paramsOf(p)); !s)
        qFatal("%s", qPrintable(s.message()));
    auto v = db.scalar(sql);
    if (!v)
        qFatal("%s: %s", qPrintable(sql), qPrintable(v.message()));
    return v->toString().trimmed();
}

// A database of data version 2 from the hand-written fixture, its procedures and referrals multiplied so
// that the upgrade steps have rows to change.
void makeVersion2(const Practice& p)
{
    dropPractice(p);
    writeIni(p);
    if (cfg.engine == Engine::PostgreSQL)
        serverExec(QStringLiteral("create database \"%1\"").arg(p.database()));
    Database db;
    if (Status s = db.open(paramsOf(p), true); !s)
        qFatal("%s", qPrintable(s.message()));
    QFile file(QStringLiteral(VELMORA_UPGRADE_FIXTURES "/version2.%1.sql")
                   .arg(cfg.engine == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QString statement;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            if (auto r = db.exec(statement.trimmed().chopped(1)); !r)
                qFatal("%s", qPrintable(r.message()));
            statement.clear();
        }
    }
    // Unbilled procedures only, so that the batches keep their sums.
    for (const char* table : {"Zadanky", "Vykony"}) {
        QStringList columns;
        for (const Schema::Column& c : Schema::table(QString::fromLatin1(table))->columnsAt(2))
            if (c.type != Schema::Type::Identity)
                columns << c.name;
        const QString list = columns.join(u',');
        // 2^14 procedures for a practice of 1000 patients, fewer for the short run of a smaller one.
        const int rounds = (QString::fromLatin1(table) == QLatin1String("Vykony") ? 14 : 11) - (cfg.patients < 1000 ? 5 : 0);
        for (int i = 0; i < rounds; ++i)
            if (auto r = db.exec(QStringLiteral("insert into %1 (%2) select %2 from %1%3")
                                     .arg(QString::fromLatin1(table), list,
                                          QString::fromLatin1(table) == QLatin1String("Vykony")
                                              ? QStringLiteral(" where PKDavky=0")
                                              : QString()));
                !r)
                qFatal("%s", qPrintable(r.message()));
    }
}

// A script of `rows` inserts into `table`, values made up per column type; `key` numbers rows apart.
void writeScript(const QString& path, const QString& table, int rows, const QString& codeFormat)
{
    const Schema::Table* t = Schema::table(table);
    QStringList names;
    for (const Schema::Column& c : t->columnsAt(Schema::kCurrentVersion))
        names << c.name;
    QString text = QStringLiteral("-- %1\r\n").arg(table);
    for (int i = 0; i < rows; ++i) {
        QStringList values;
        bool first = true;
        for (const Schema::Column& c : t->columnsAt(Schema::kCurrentVersion)) {
            switch (c.type) {
            case Schema::Type::Char:
            case Schema::Type::Varchar:
                values << (first ? QStringLiteral("'%1'").arg(codeFormat.arg(i, 4, 10, QLatin1Char('0')))
                                 : QStringLiteral("'%1'").arg(QStringLiteral("Nový %1").arg(i).left(std::max(1, c.size))));
                break;
            case Schema::Type::Text:
                values << QStringLiteral("'Popis ''%1'''").arg(i);
                break;
            case Schema::Type::DateTime:
                values << QStringLiteral("'2026-04-01'");
                break;
            case Schema::Type::Decimal:
                values << QStringLiteral("1.25");
                break;
            default:
                values << QString::number(i % 97 + 1);
            }
            first = false;
        }
        text += QStringLiteral("insert into %1 (%2) values (%3);\r\n").arg(table, names.join(u','), values.join(u','));
    }
    QFile file(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

std::vector<Operation> prepare()
{
    QDir().mkpath(cfg.work);
    const Practice base = practice(QStringLiteral("base"));
    err << "Practice of " << cfg.patients << " patients..." << Qt::endl;
    dropPractice(base);
    writeIni(base);
    mustRun(base, {QStringLiteral("init")});
    mustRun(base, {QStringLiteral("demo"), QStringLiteral("--patients"), QString::number(cfg.patients),
                   QStringLiteral("--years"), QStringLiteral("5"), QStringLiteral("--seed"), QString::number(cfg.seed)});
    // The facility with the most procedures waiting for a batch.
    const QString facility = scalarText(
        base, QStringLiteral("select p.ICZ from Vykony v join Pracov p on p.Kod=v.RHPrac where v.PKDavky=0 "
                             "group by p.ICZ order by count(*) desc, p.ICZ"));
    const QStringList batchArguments = {QStringLiteral("batch"), QStringLiteral("--facility"), facility,
                                        QStringLiteral("--cutoff"), today()};

    // Billed: the base after one batch run, as batch-cancel, invoice and restore start from it.
    const Practice billed = practice(QStringLiteral("billed"));
    copyPractice(base, billed);
    mustRun(billed, batchArguments);
    const QString biggest = scalarText(
        billed, QStringLiteral("select Davka from DavkyZP where Datum=(select max(Datum) from DavkyZP) and Druh='1' "
                               "order by Vykony desc, Davka"));

    const QString backup = QDir(cfg.work).filePath(QStringLiteral("base.bak"));
    QFile::remove(backup);
    mustRun(base, {QStringLiteral("backup"), backup});

    const Practice upgradeStart = practice(QStringLiteral("version2"));
    makeVersion2(upgradeStart);

    const Practice loadStart = practice(QStringLiteral("load"));
    copyPractice(base, loadStart);
    const QString list = QDir(loadStart.dir).filePath(QStringLiteral("FileSQL/VYK_ZP.SQL"));
    {
        QString text = QStringLiteral("--01.04.2026 Číselník výkonů ZP\r\n");
        // Sizes in proportion to the practice, so that the short run stays short.
        for (int i = 0; i < std::min(8000, cfg.patients * 8); ++i)
            text += QStringLiteral("insert into VykDist (Vykon,Minuty,Body,Odbornost,PlatOd,Popis) values "
                                   "('%1',%2,%3,'902','2026-04-01','Výkon ''%1''');\r\n")
                        .arg(10000 + i)
                        .arg(i % 60 + 5)
                        .arg(i % 400 + 20);
        QFile file(list);
        QDir().mkpath(QFileInfo(list).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(list));
        file.write(text.toUtf8());
    }

    const Practice convertStart = practice(QStringLiteral("convert"));
    copyPractice(base, convertStart);
    const QString scripts = QDir(convertStart.dir).filePath(QStringLiteral("FileSQL"));
    writeScript(QDir(scripts).filePath(QStringLiteral("PSC.SQL")), QStringLiteral("PSC"), std::min(2500, cfg.patients * 5 / 2), QStringLiteral("1%1"));
    writeScript(QDir(scripts).filePath(QStringLiteral("Diagnozy.SQL")), QStringLiteral("Diagnozy"), std::min(2500, cfg.patients * 5 / 2),
                QStringLiteral("X%1"));
    writeScript(QDir(scripts).filePath(QStringLiteral("DrVykZP.SQL")), QStringLiteral("VykDist"), std::min(2500, cfg.patients * 5 / 2),
                QStringLiteral("5%1"));

    std::vector<Operation> all;
    auto add = [&all](Operation op) {
        if (cfg.operations.isEmpty() || cfg.operations.contains(op.name))
            all.push_back(std::move(op));
    };
    {
        Operation op = operation(QStringLiteral("upgrade"), upgradeStart, {QStringLiteral("upgrade")}, false);
        op.allRelations = false;
        add(op);
    }
    {
        Operation op = operation(QStringLiteral("restore"), billed, {QStringLiteral("restore"), backup});
        op.check = [](const Operation& op, Database&, Inspection& in) {
            if (!differingTables(in, op.before).isEmpty() && !differingTables(in, op.after).isEmpty())
                in.faults << QStringLiteral("the database is neither the old one nor the restored one: ") +
                                 differingTables(in, op.after).join(QStringLiteral(", "));
        };
        add(op);
    }
    {
        Operation op = operation(QStringLiteral("procedures-load"), loadStart, {QStringLiteral("procedures-load"), list});
        op.check = [](const Operation& op, Database&, Inspection& in) {
            wholeTables(op, {QStringLiteral("vykdist")}, in);
        };
        add(op);
    }
    {
        Operation op = operation(QStringLiteral("batch"), base, batchArguments);
        add(op);
    }
    {
        Operation op = operation(QStringLiteral("batch-cancel"), billed, {QStringLiteral("batch-cancel"), biggest});
        op.check = [](const Operation& op, Database&, Inspection& in) {
            wholeTables(op, {QStringLiteral("vykony"), QStringLiteral("davkyzp")}, in);
        };
        add(op);
    }
    {
        Operation op = operation(QStringLiteral("invoice"),
                     billed,
                     {QStringLiteral("invoice"), QStringLiteral("--batch"), biggest, QStringLiteral("--issued"), today()});
        op.check = [](const Operation& op, Database&, Inspection& in) {
            wholeTables(op, {QStringLiteral("faktury"), QStringLiteral("davkyzp"), QStringLiteral("param")}, in);
        };
        add(op);
    }
    {
        // Each table's deletion stands alone, in a fixed order: what a kill leaves is the first few done.
        Operation op = operation(QStringLiteral("reduce"),
                     base,
                     {QStringLiteral("reduce"), QStringLiteral("--before"),
                      QDate::currentDate().addDays(-1100).toString(Qt::ISODate)},
                     false);
        op.check = [](const Operation& op, Database&, Inspection& in) {
            const QStringList order = {QStringLiteral("vykony"), QStringLiteral("zadanky"), QStringLiteral("pacienti"),
                                       QStringLiteral("davkyzp"), QStringLiteral("faktury")};
            wholeTables(op, order, in);
            bool pending = false;
            for (const QString& t : order) {
                if (op.before.tables.at(t) == op.after.tables.at(t))
                    continue;
                const bool done = in.tables[t] == op.after.tables.at(t);
                if (done && pending)
                    in.faults << QStringLiteral("table %1 reduced before an earlier table").arg(t);
                pending = pending || !done;
            }
        };
        add(op);
    }
    {
        Operation op = operation(QStringLiteral("convert"),
                     convertStart,
                     {QStringLiteral("convert"), QStringLiteral("--tables"), QStringLiteral("PSC,Diagnozy,VykZP")});
        op.check = [](const Operation& op, Database&, Inspection& in) {
            wholeTables(op, {QStringLiteral("psc"), QStringLiteral("diagnozy"), QStringLiteral("vykdist")}, in);
        };
        add(op);
    }
    return all;
}

// ---- trials ----------------------------------------------------------------------------------------

struct Tally
{
    int trials = 0;
    int killedMidRun = 0;
    int rerunRefused = 0; // the kill came after the work was done; the rerun refused a repeat
    int inconsistent = 0;
    int leftovers = 0;
};

void report(const Operation& op, int trial, qint64 delay, const QStringList& faults)
{
    err << QStringLiteral("INCONSISTENT %1 trial %2 (killed after %3 µs):").arg(op.name).arg(trial).arg(delay)
        << Qt::endl;
    for (const QString& f : faults)
        err << "  " << f << Qt::endl;
}

Tally runTrials(Operation& op, QRandomGenerator& random)
{
    const Practice trial = practice(QStringLiteral("trial"));
    // The reference: uninterrupted runs, the median of three durations (one for a short run).
    std::vector<qint64> durations;
    const int references = cfg.trials >= 20 ? 3 : 1;
    for (int i = 0; i < references; ++i) {
        copyPractice(op.start, trial);
        QElapsedTimer t;
        t.start();
        const Run run = runAdmin(trial, op.arguments);
        durations.push_back(t.nsecsElapsed() / 1000);
        if (run.exitCode != 0)
            qFatal("%s: the uninterrupted run failed: %s", qPrintable(op.name), qPrintable(run.output));
        if (i == 0) {
            op.after = inspect(op, trial, false);
            if (!op.after.faults.isEmpty())
                qFatal("%s: the uninterrupted run ends inconsistent: %s", qPrintable(op.name),
                       qPrintable(op.after.faults.join(u'\n')));
        }
    }
    std::sort(durations.begin(), durations.end());
    op.durationMicros = durations[durations.size() / 2];
    op.before = inspect(op, op.start, false);
    if (!op.before.faults.isEmpty())
        qFatal("%s: the start is inconsistent: %s", qPrintable(op.name), qPrintable(op.before.faults.join(u'\n')));
    err << QStringLiteral("%1: uninterrupted %2 ms").arg(op.name).arg(op.durationMicros / 1000.0, 0, 'f', 1)
        << Qt::endl;

    Tally tally;
    for (int i = 1; i <= cfg.trials; ++i) {
        copyPractice(op.start, trial);
        const qint64 delay = qint64(random.bounded(quint64(op.durationMicros + 1)));
        const Run first = runAdmin(trial, op.arguments, delay);
        ++tally.trials;
        tally.killedMidRun += first.killed ? 1 : 0;
        QStringList faults;
        const Inspection left = inspect(op, trial, true);
        for (const QString& f : left.faults)
            faults << QStringLiteral("after the kill: ") + f;
        const Run again = runAdmin(trial, op.arguments);
        const Inspection end = inspect(op, trial, false, false);
        tally.leftovers += end.leftoverFiles > 0 ? 1 : 0;
        for (const QString& f : end.faults)
            faults << QStringLiteral("after the rerun: ") + f;
        const QStringList differ = differingTables(end, op.after);
        if (!differ.isEmpty())
            faults << QStringLiteral("the end differs from an uninterrupted run in ") + differ.join(QStringLiteral(", "));
        if (end.files != op.after.files)
            faults << QStringLiteral("the files differ from an uninterrupted run: %1 against %2")
                          .arg(end.fileNames.join(u' '), op.after.fileNames.join(u' '));
        if (again.exitCode != 0) {
            // A repeat of work already done is refused (a cancelled batch, an invoiced one); that is right
            // when the database and files are those of an uninterrupted run.
            if (faults.isEmpty())
                ++tally.rerunRefused;
            else
                faults << QStringLiteral("the rerun failed (%1): %2").arg(again.exitCode).arg(again.output.trimmed());
        }
        if (!faults.isEmpty()) {
            ++tally.inconsistent;
            report(op, i, delay, faults);
        }
    }
    return tally;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    cfg.seed = quint64(QDateTime::currentMSecsSinceEpoch());
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& v = args[i + 1];
        if (a == QLatin1String("--engine"))
            cfg.engine = v.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0 ? Engine::PostgreSQL
                                                                                           : Engine::SQLite;
        else if (a == QLatin1String("--server")) {
            cfg.host = v.section(u':', 0, 0);
            cfg.port = v.section(u':', 1, 1).toInt();
        } else if (a == QLatin1String("--admin"))
            cfg.admin = QFileInfo(v).absoluteFilePath();
        else if (a == QLatin1String("--work"))
            cfg.work = QFileInfo(v).absoluteFilePath();
        else if (a == QLatin1String("--trials"))
            cfg.trials = v.toInt();
        else if (a == QLatin1String("--patients"))
            cfg.patients = v.toInt();
        else if (a == QLatin1String("--seed"))
            cfg.seed = v.toULongLong();
        else if (a == QLatin1String("--operations"))
            cfg.operations = v.split(u',', Qt::SkipEmptyParts);
        else {
            err << "unknown option " << a << Qt::endl;
            return 2;
        }
    }
    if (cfg.admin.isEmpty() || cfg.work.isEmpty()) {
        err << "usage: crash_consistency --admin PATH --work DIR [--engine sqlite|postgresql] [--server HOST:PORT] "
               "[--trials N] [--patients N] [--seed S] [--operations a,b]"
            << Qt::endl;
        return 2;
    }
    err << "seed " << cfg.seed << Qt::endl;
    QRandomGenerator random(quint32(cfg.seed ^ (cfg.seed >> 32)));
    std::vector<Operation> operations = prepare();
    QList<std::pair<QString, Tally>> tallies;
    QElapsedTimer total;
    total.start();
    for (Operation& op : operations) {
        tallies.append({op.name, runTrials(op, random)});
        // Each operation's figures as soon as they are known, so an interrupted run keeps them.
        const Tally& t = tallies.last().second;
        err << QStringLiteral("%1: %2 trials, %3 killed while running, %4 reruns refused a repeat, %5 inconsistent")
                   .arg(op.name)
                   .arg(t.trials)
                   .arg(t.killedMidRun)
                   .arg(t.rerunRefused)
                   .arg(t.inconsistent)
            << Qt::endl;
    }

    const QString engine = cfg.engine == Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    out << QStringLiteral("| operation (%1, %2 patients) | uninterrupted ms | trials | killed mid-run | "
                          "rerun refused a repeat | temporary files left | inconsistent |")
               .arg(engine)
               .arg(cfg.patients)
        << Qt::endl
        << "|---|---|---|---|---|---|---|" << Qt::endl;
    int inconsistent = 0;
    for (qsizetype i = 0; i < tallies.size(); ++i) {
        const Tally& t = tallies[i].second;
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |")
                   .arg(tallies[i].first)
                   .arg(operations[size_t(i)].durationMicros / 1000.0, 0, 'f', 0)
                   .arg(t.trials)
                   .arg(t.killedMidRun)
                   .arg(t.rerunRefused)
                   .arg(t.leftovers)
                   .arg(t.inconsistent)
            << Qt::endl;
        inconsistent += t.inconsistent;
    }
    out << QStringLiteral("trials took %1 s").arg(total.elapsed() / 1000.0, 0, 'f', 0) << Qt::endl;
    // The scratch databases of the run.
    if (cfg.engine == Engine::PostgreSQL) {
        auto q = server().query(QStringLiteral("select datname from pg_database where datname like 'VelmoraCrash%'"));
        QStringList names;
        while (q && q->next())
            names << q->value(0).toString();
        for (const QString& name : names)
            server().exec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(name));
        serverConnection.reset();
    }
    return inconsistent == 0 ? 0 : 1;
}
