// One workstation of the several-workstations test: opens the program database from a program folder as
// the program does, then for a given time runs a seeded random mix of the work of a practice through the
// same core the windows use (the patient card's datasets with their rules, the batch moves, the batch
// computation, creation and cancellation, the invoices), and writes one line per attempt to its log:
//
//   <seq> TAB <operation> TAB saved|refused|failed TAB <key=value;...> TAB <message, newlines as \n>
//
// "refused" is any save or action the core turned down with its message; "failed" is an attempt that
// could not even be made (a row the worker looked for was not there). The last line is "end".

#include "WorkstationPlan.h"

#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "billing/BatchCancellation.h"
#include "billing/BatchComputation.h"
#include "billing/BatchCreation.h"
#include "billing/InvoiceStore.h"
#include "data/Database.h"
#include "records/BatchMoves.h"
#include "records/CardData.h"
#include "records/ProcedureRules.h"
#include "records/RecordStore.h"
#include "records/ReferralRules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <array>
#include <functional>
#include <optional>

using namespace velmora;
using namespace velmora::records;
using namespace velmora::billing;
namespace plan = velmora::concurrency;

namespace {

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

class Workstation
{
public:
    Workstation(Database& db, QFile& log, quint32 seed, QString staff)
        : m_db(db), m_out(&log), m_random(seed), m_staff(std::move(staff)), m_card(db)
    {
        m_card.setStaff(m_staff, QStringLiteral("A"));
        m_card.setPrompts([](const Question&) { return true; },
                          [this](MessageKind, const QString& text) { m_told << text; });
    }

    Status open() { return m_card.open(); }

    void run(qint64 milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            const int pick = m_random.bounded(1000); // per mille
            if (pick < 400)
                enterProcedure();
            else if (pick < 500)
                editProcedure();
            else if (pick < 580)
                editPatient();
            else if (pick < 640)
                editReferral();
            else if (pick < 660)
                enterReferral();
            else if (pick < 800)
                moveProcedure();
            else if (pick < 812) // a month has 99 batch numbers: they must last the run
                createBatches();
            else if (pick < 826)
                cancelBatch();
            else
                issueInvoice();
        }
        m_out << "end\t" << m_seq << Qt::endl;
    }

private:
    void write(const char* operation, const char* outcome, const QStringList& keys,
               const QString& message = {})
    {
        m_out << ++m_seq << '\t' << operation << '\t' << outcome << '\t' << keys.join(QLatin1Char(';'))
              << '\t' << escaped(message) << '\n';
        m_out.flush();
    }

    template <typename T> T any(const QList<T>& list) { return list.at(m_random.bounded(int(list.size()))); }

    // A patient and one of his referrals, as the user finds them in the card; the lists read again.
    bool findReferral(int& patient, int& referral)
    {
        auto rows =
            m_db.query(QStringLiteral("select PKPacienta, IDZadanky from Zadanky order by IDZadanky"));
        if (!rows)
            return false;
        QList<QPair<int, int>> all;
        while (rows->next())
            all.append({rows->value(0).toInt(), rows->value(1).toInt()});
        if (all.isEmpty())
            return false;
        const auto chosen = any(all);
        patient = chosen.first;
        referral = chosen.second;
        return locate(patient, referral, 0);
    }

    bool locate(int patient, int referral, int procedure)
    {
        if (!m_card.locate(patient, 0, 0))
            return false;
        if (referral > 0) {
            m_card.zadanky().refresh();
            if (!m_card.zadanky().locateValue(QStringLiteral("IDZadanky"), referral))
                return false;
            m_card.vykony().refresh();
        }
        return procedure <= 0 || m_card.vykony().locateValue(QStringLiteral("IDVykonu"), procedure);
    }

    // What the user is told of a refused save: the message line of the card for a check that names its
    // control (the save itself then fails silently), otherwise the save's own message.
    QString refusalOf(const Status& s) const
    {
        if (!s.message().isEmpty())
            return s.message();
        return m_card.hasError() ? m_card.message() : QString();
    }

    // Any procedure the statement lists (IDVykonu, PKPacienta, PKZadanky), shown in the card; nothing when
    // there is none or it cannot be shown (logged as failed).
    std::optional<std::array<int, 3>> pickProcedure(const char* operation, const QString& sql)
    {
        auto rows = m_db.query(sql);
        if (!rows) {
            write(operation, "failed", {}, rows.message());
            return std::nullopt;
        }
        QList<std::array<int, 3>> all;
        while (rows->next())
            all.append({rows->value(0).toInt(), rows->value(1).toInt(), rows->value(2).toInt()});
        if (all.isEmpty())
            return std::nullopt;
        const std::array<int, 3> picked = any(all);
        if (!locate(picked[1], picked[2], picked[0])) {
            write(operation, "failed", {QStringLiteral("id=%1").arg(picked[0])}, QStringLiteral("výkon nenalezen"));
            return std::nullopt;
        }
        return picked;
    }

    void cancelEditing(Dataset& d)
    {
        if (d.isEditing())
            d.cancel();
    }

    enum class Start
    {
        Insert,
        Edit
    };
    // Starts a row as the card does, fills it and posts it. A refusal is reported under `operation` and
    // leaves nothing in editing; returns whether the row was written.
    bool saveRow(Dataset& d, Start start, const std::function<Status()>& fill, const char* operation,
                 const QStringList& keys)
    {
        m_card.resetMessage();
        Status s = start == Start::Insert ? d.insert() : d.edit();
        if (s)
            s = fill();
        if (s)
            s = d.post();
        if (!s) {
            cancelEditing(d);
            write(operation, "refused", keys, refusalOf(s));
        }
        return bool(s);
    }

    // A new procedure as the card starts it (pre-filled from the referral), with code, date and count typed.
    void enterProcedure()
    {
        int patient = 0, referral = 0;
        if (!findReferral(patient, referral))
            return write("procedure-insert", "failed", {}, QStringLiteral("žádanka nenalezena"));
        Dataset& v = m_card.vykony();
        const QString code = plan::pickCode(m_random.bounded(100));
        const QDate date = plan::procedureDay(QDate::currentDate(), m_random.bounded(plan::kDays));
        const int count = m_random.bounded(100) < 80 ? 1 : 2;
        QStringList keys = {QStringLiteral("pac=%1").arg(patient), QStringLiteral("zad=%1").arg(referral),
                            QStringLiteral("vykon=") + code,
                            QStringLiteral("datum=") + date.toString(Qt::ISODate),
                            QStringLiteral("pocet=%1").arg(count)};
        auto stored = loadReferral(m_db, referral);
        if (!stored)
            return write("procedure-insert", "refused", keys, stored.message());
        auto started = ProcedureRules::start(m_db, *stored, std::nullopt, m_staff, QDate::currentDate());
        if (!started)
            return write("procedure-insert", "refused", keys, started.message());
        if (!started->refusal.passed())
            return write("procedure-insert", "refused", keys, started->refusal.message);
        Procedure row = started->row;
        row.vykon = code;
        row.datum = date;
        row.pocet = count;
        if (!saveRow(v, Start::Insert, [&] { return assignProcedure(v, row, false); }, "procedure-insert", keys))
            return;
        keys << QStringLiteral("id=%1").arg(v.value(QStringLiteral("IDVykonu")).toInt());
        write("procedure-insert", "saved", keys);
    }

    // The count of a procedure not in a batch changed, as the card lets it be.
    void editProcedure()
    {
        const auto picked = pickProcedure("procedure-edit",
                                          QStringLiteral("select IDVykonu, PKPacienta, PKZadanky from Vykony where PKDavky=0"));
        if (!picked)
            return;
        const auto [id, patient, referral] = *picked;
        QStringList keys = {QStringLiteral("id=%1").arg(id)};
        Dataset& v = m_card.vykony();
        auto p = loadProcedure(m_db, id);
        auto r = loadReferral(m_db, referral);
        if (!p || !r)
            return write("procedure-edit", "failed", keys, QStringLiteral("výkon nenalezen"));
        const int before = v.value(QStringLiteral("Pocet")).toInt();
        const int after = before == 1 ? 2 : 1;
        keys << QStringLiteral("pocet=%1").arg(after) << QStringLiteral("z=%1").arg(before);
        const ReferralRules::EditPermission allowed = ReferralRules::canEditProcedure(*p, *r);
        if (!allowed.allowed || allowed.valueFieldsReadOnly)
            return write("procedure-edit", "refused", keys, allowed.messages.join(QLatin1Char('\n')));
        if (!saveRow(v, Start::Edit, [&] { return v.setValue(QStringLiteral("Pocet"), after); }, "procedure-edit",
                     keys))
            return;
        write("procedure-edit", "saved", keys);
    }

    void editPatient()
    {
        int patient = 0, referral = 0;
        if (!findReferral(patient, referral))
            return write("patient-edit", "failed", {}, QStringLiteral("pacient nenalezen"));
        Dataset& p = m_card.pacienti();
        const QString street = QStringLiteral("%1 %2").arg(plan::streetOf(m_staff)).arg(m_seq + 1);
        const QStringList keys = {QStringLiteral("id=%1").arg(patient), QStringLiteral("ulice=") + street};
        p.refreshRow();
        if (!saveRow(p, Start::Edit, [&] { return p.setValue(QStringLiteral("Ulice"), street); }, "patient-edit",
                     keys))
            return;
        write("patient-edit", "saved", keys);
    }

    // A referral's texts, or (one time in four) its insurer, which the card then asks to apply to the
    // referral's procedures; refused while any of them was ever billed, the old insurer kept.
    void editReferral()
    {
        int patient = 0, referral = 0;
        if (!findReferral(patient, referral))
            return write("referral-edit", "failed", {}, QStringLiteral("žádanka nenalezena"));
        Dataset& z = m_card.zadanky();
        const QString text = QStringLiteral("%1 %2").arg(plan::streetOf(m_staff)).arg(m_seq + 1);
        const bool insurer = m_random.bounded(4) == 0;
        const QString kodZP = z.value(QStringLiteral("KodZP")).toString().trimmed() == QLatin1String("111")
                                  ? QStringLiteral("205")
                                  : QStringLiteral("111");
        QStringList keys = {QStringLiteral("id=%1").arg(referral), QStringLiteral("popis=") + text};
        m_told.clear();
        const auto fill = [&] {
            Status s = z.setValue(QStringLiteral("PopisDL"), text);
            if (s && insurer)
                s = z.setValue(QStringLiteral("KodZP"), kodZP);
            return s;
        };
        if (!saveRow(z, Start::Edit, fill, "referral-edit", keys))
            return;
        keys << QStringLiteral("zp=") + z.value(QStringLiteral("KodZP")).toString().trimmed();
        write("referral-edit", "saved", keys, m_told.join(QLatin1Char('\n')));
    }

    // A new referral of a patient, started as the card starts it.
    void enterReferral()
    {
        int patient = 0, referral = 0;
        if (!findReferral(patient, referral))
            return write("referral-insert", "failed", {}, QStringLiteral("pacient nenalezen"));
        auto p = loadPatient(m_db, patient);
        if (!p)
            return write("referral-insert", "failed", {}, p.message());
        auto started = ReferralRules::start(m_db, *p, m_staff, [](const Question&) { return false; });
        if (!started)
            return write("referral-insert", "refused", {}, started.message());
        Referral r = started->row;
        r.kodZP = m_random.bounded(2) ? QStringLiteral("111") : QStringLiteral("205");
        r.lekarICZ = r.garantICZ = QStringLiteral("12345678");
        r.diagZakl = QStringLiteral("M545");
        r.datumZad = QDate::currentDate().addDays(-120);
        QStringList keys = {QStringLiteral("pac=%1").arg(patient), QStringLiteral("zp=") + r.kodZP};
        Dataset& z = m_card.zadanky();
        if (!saveRow(z, Start::Insert, [&] { return assignReferral(z, r); }, "referral-insert", keys))
            return;
        keys << QStringLiteral("id=%1").arg(z.value(QStringLiteral("IDZadanky")).toInt());
        write("referral-insert", "saved", keys);
    }

    // "O" or "B" on a billed procedure (or "B" on one released for correction), as the card's buttons.
    void moveProcedure()
    {
        const auto picked = pickProcedure("batch-move",
                                          QStringLiteral("select IDVykonu, PKPacienta, PKZadanky from Vykony where PorD>0"));
        if (!picked)
            return;
        const auto [id, patient, referral] = *picked;
        QStringList keys = {QStringLiteral("id=%1").arg(id)};
        // The batch as the card shows it now, which the move's journal row keeps.
        const int batch = m_card.vykony().value(QStringLiteral("PKDavky")).toInt();
        const bool corrective = batch != 0 && m_random.bounded(2) == 0;
        const BatchMoves::Kind kind = corrective ? BatchMoves::Kind::Corrective : BatchMoves::Kind::Regular;
        keys << QStringLiteral("druh=") + (corrective ? "O" : "B") << QStringLiteral("z=%1").arg(batch);
        auto p = loadPatient(m_db, patient);
        auto r = loadReferral(m_db, referral);
        if (!p || !r)
            return write("batch-move", "failed", keys, QStringLiteral("výkon nenalezen"));
        Dataset& v = m_card.vykony();
        m_told.clear();
        m_card.resetMessage();
        auto moved = BatchMoves::moveRow(
            kind, v, *p, *r, m_staff, QDateTime::currentDateTime(), [](const Question&) { return true; },
            [this](MessageKind, const QString& text) { m_told << text; });
        if (!moved) {
            cancelEditing(v);
            return write("batch-move", "refused", keys, moved.message());
        }
        if (!moved->done) {
            cancelEditing(v);
            return write("batch-move", "refused", keys,
                         moved->refusal.message.isEmpty() ? refusalOf(Status::failure(QString()))
                                                          : moved->refusal.message);
        }
        write("batch-move", "saved", keys, m_told.join(QLatin1Char('\n')));
    }

    // The batch window's computation and creation for one month: one insurer's line ticked, or all.
    void createBatches()
    {
        const BatchRequest request{plan::kFacility, plan::cutoff(QDate::currentDate(), m_random.bounded(3)),
                                   QStringLiteral("1")};
        BatchComputation computation(m_db);
        Status s = computation.prepare();
        if (s && m_random.bounded(4) == 0)
            s = computation.tickAll(true, true);
        else if (s)
            s = computation.tick(m_random.bounded(2) ? QStringLiteral("111") : QStringLiteral("205"),
                                 m_random.bounded(2) ? BatchKind::Regular : BatchKind::Corrective, true);
        if (s)
            s = computation.compute(request);
        if (!s)
            return write("batch-create", "refused", {}, s.message());
        m_told.clear();
        auto run =
            BatchCreation(m_db, [this](MessageKind, const QString& text) { m_told << text; }).create(request);
        if (!run)
            return write("batch-create", "refused", {}, run.message());
        for (const CreatedBatch& b : run->created)
            write("batch-create", "saved",
                  {QStringLiteral("cislo=") + b.number, QStringLiteral("id=%1").arg(b.id),
                   QStringLiteral("druh=") + kindCode(b.kind), QStringLiteral("zp=") + b.kodZP,
                   QStringLiteral("pocet=%1").arg(b.sums.procedures),
                   QStringLiteral("body=%1").arg(b.sums.points)});
        for (const QString& failure : run->failures)
            write("batch-create", "refused", {}, failure);
        if (run->nothingToBill)
            write("batch-create", "refused", {}, BatchCreation::nothingToBillMessage());
    }

    void cancelBatch()
    {
        auto rows = m_db.query(QStringLiteral("select Davka from DavkyZP where Druh<>'X'"));
        if (!rows)
            return write("batch-cancel", "failed", {}, rows.message());
        QStringList all;
        while (rows->next())
            all << rows->value(0).toString().trimmed();
        if (all.isEmpty())
            return;
        const QString number = any(all);
        const QStringList keys = {QStringLiteral("cislo=") + number};
        auto done = BatchCancellation::cancel(m_db, number);
        if (!done)
            return write("batch-cancel", "refused", keys, done.message());
        write("batch-cancel", "saved", keys, *done);
    }

    // The invoices window's new invoice for a regular batch offered by the picker (not invoiced yet).
    void issueInvoice()
    {
        auto rows = m_db.query(QStringLiteral("select Davka from DavkyZP where Druh='1' and Faktura=0"));
        if (!rows)
            return write("invoice", "failed", {}, rows.message());
        QStringList all;
        while (rows->next())
            all << rows->value(0).toString().trimmed();
        if (all.isEmpty())
            return;
        const QString batch = any(all);
        QStringList keys = {QStringLiteral("davka=") + batch};
        InvoiceStore store(m_db);
        auto invoice = store.fromBatch(batch, QDate::currentDate());
        if (!invoice)
            return write("invoice", "refused", keys, invoice.message());
        auto saved = store.save(*invoice);
        if (!saved)
            return write("invoice", "refused", keys, saved.message());
        keys << QStringLiteral("cislo=") + saved->number << QStringLiteral("id=%1").arg(saved->id);
        write("invoice", "saved", keys);
    }

    Database& m_db;
    QTextStream m_out;
    QRandomGenerator m_random;
    QString m_staff;
    CardData m_card;
    QStringList m_told;
    int m_seq = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    const QCommandLineOption dirOption(QStringLiteral("dir"), QString(), QStringLiteral("folder"));
    const QCommandLineOption stationOption(QStringLiteral("station"), QString(), QStringLiteral("name"));
    const QCommandLineOption staffOption(QStringLiteral("staff"), QString(), QStringLiteral("code"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QString(), QStringLiteral("number"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QString(), QStringLiteral("number"));
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    options.addOptions({dirOption, stationOption, staffOption, seedOption, secondsOption, logOption});
    options.process(app);
    QTextStream err(stderr);

    QFile log(options.value(logOption));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        err << "log " << log.fileName() << ": " << log.errorString() << Qt::endl;
        return 2;
    }
    // The program's own way in: the program folder, its settings file and the program's login; only the
    // workstation's name is this worker's, as each workstation's settings file would give it.
    auto programDir = ProgramDir::prepare(options.value(dirOption));
    if (!programDir) {
        err << programDir.message() << Qt::endl;
        return 2;
    }
    const Settings settings(programDir->settingsFile());
    auto name = ConnectionSettings::databaseName(settings);
    if (!name) {
        err << name.message() << Qt::endl;
        return 2;
    }
    auto params = ConnectionSettings::build(settings, *programDir, LoginKind::Own, *name);
    if (!params) {
        err << params.message() << Qt::endl;
        return 2;
    }
    params->workstationId = options.value(stationOption);
    Database db;
    if (Status s = db.open(*params); !s) {
        err << s.message() << Qt::endl;
        return 2;
    }
    const QString staff = options.value(staffOption);
    if (Status s = db.setActor(staff); !s) {
        err << s.message() << Qt::endl;
        return 2;
    }
    Workstation w(db, log, options.value(seedOption).toUInt(), staff);
    if (Status s = w.open(); !s) {
        err << s.message() << Qt::endl;
        return 2;
    }
    w.run(qint64(options.value(secondsOption).toDouble() * 1000));
    return 0;
}
