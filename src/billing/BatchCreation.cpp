/*
 * Turns the ticked rows of the work table into batches. create checks the facility parameters and
 * the cut-off date, reads the computed lines, and stops when the total is not above zero. It then
 * clears ticks of rows with nothing counted and calls createOne for each remaining ticked insurer
 * and kind, collecting failures and created batches. createOne nests a plain transaction (table
 * lock and numbering) and the named transaction "Davka". It inserts the DavkyZP row, marks
 * procedures with the same condition text BatchComputation counted, and takes the sums from what
 * was actually marked. On any failure it unwinds to the depth it started at. Messages go through
 * the MessageFn given at construction.
 */
#include "billing/BatchCreation.h"

#include "billing/BatchComputation.h"

#include <QSqlQuery>

namespace velmora::billing {

namespace {

const QString kTransaction = QStringLiteral("Davka");

QString failureMessage(BatchKind kind, const QString& kodZP)
{
    return (kind == BatchKind::Regular ? QStringLiteral("Běžná dávka pro ZP %1 se neprovedla")
                                       : QStringLiteral("Opravná dávka pro ZP %1 se neprovedla"))
        .arg(kodZP);
}

} // namespace

BatchCreation::BatchCreation(Database& db, MessageFn tell) : m_db(db), m_tell(std::move(tell)) {}

QString BatchCreation::numberPrefix(const QDate& cutoff)
{
    // Two digits of year then two of month; nextNumber compares exactly these four characters of
    // Davka.
    return cutoff.toString(QStringLiteral("yyMM"));
}

QString BatchCreation::nothingToBillMessage()
{
    return QStringLiteral("Celková částka je nulová.\nNejsou data pro dávku.");
}

// There are three outcomes: a query error passes its status through; no Param row reports all
// three fields blank with a failure; and a row with fields that are empty after trimming lists
// just those fields with a failure.
BatchCreation::FacilityCheck BatchCreation::checkFacility(Database& db, const QString& facilityIcz)
{
    const QString hint =
        QStringLiteral("\nNelze pokračovat!\n(Číselníky - Parametry - Smluvní kódy (IČZ/IČP))");
    const QStringList fields = {QStringLiteral("SmlZariz"), QStringLiteral("SmlPrac"),
                                QStringLiteral("SmlOdb")};
    FacilityCheck check;
    auto q = db.query(QStringLiteral("select SmlZariz, SmlPrac, SmlOdb from Param where SmlZariz=:icz"),
                      {{QStringLiteral(":icz"), facilityIcz}});
    if (!q) {
        check.status = q.status();
        return check;
    }
    check.rowFound = q->next();
    if (!check.rowFound) {
        check.blankFields = fields;
        check.status = Status::failure(
            QStringLiteral("Pracoviště IČZ %1 nemá parametry pracoviště.").arg(facilityIcz.trimmed()) + hint);
        return check;
    }
    for (int i = 0; i < fields.size(); ++i)
        if (q->value(i).toString().trimmed().isEmpty())
            check.blankFields << fields[i];
    if (!check.blankFields.isEmpty())
        check.status =
            Status::failure(QStringLiteral("Nejsou vyplněny základní parametry pracoviště.") + hint);
    return check;
}

Result<CreationRun> BatchCreation::create(const BatchRequest& request)
{
    // A failed facility check ends the run before anything is read or changed.
    if (const FacilityCheck check = checkFacility(m_db, request.facilityIcz); !check.status)
        return check.status;
    if (!request.cutoff.isValid())
        return Result<CreationRun>::failure(
            QStringLiteral("Není zadáno datum, do kterého se výkony účtují."));
    const BatchComputation computation(m_db);
    const auto lines = computation.lines();
    if (!lines)
        return lines.status();

    CreationRun run;
    // With nothing to bill, the run reports nothingToBill and leaves the work table untouched.
    if (BatchComputation::total(*lines) <= Money()) {
        run.nothingToBill = true;
        tell(m_tell, nothingToBillMessage());
        return run;
    }
    // A ticked insurer with nothing counted makes no batch.
    for (const char* sql :
         {"update VypDavLok set NVyber=0 where NPocet=0", "update VypDavLok set OVyber=0 where OPocet=0"})
        if (auto r = m_db.exec(QString::fromLatin1(sql)); !r)
            return r.status();

    // The lines were read before the ticks were cleared, so the loop checks the counted procedures
    // again itself.
    for (const InsurerLine& line : *lines) {
        for (BatchKind kind : {BatchKind::Regular, BatchKind::Corrective}) {
            const bool ticked = kind == BatchKind::Regular ? line.regularTicked : line.correctiveTicked;
            const BatchSums& counted = kind == BatchKind::Regular ? line.regular : line.corrective;
            if (!ticked || counted.procedures == 0)
                continue;
            auto made = createOne(request, line, kind);
            // One failed batch is rolled back by createOne alone; its message is told and
            // collected, and the next insurer or kind goes on.
            if (!made) {
                const QString message = failureMessage(kind, line.kodZP) + QLatin1Char('\n') + made.message();
                run.failures << message;
                tell(m_tell, message, MessageKind::Error);
                continue;
            }
            // After a batch is made, that insurer's tick and sums for this kind are zeroed so a
            // repeated create cannot bill them again. If zeroing fails, the message is only told:
            // the batch is already committed and is kept in the run.
            const QString prefix = kind == BatchKind::Regular ? QStringLiteral("N") : QStringLiteral("O");
            const auto cleared = m_db.exec(
                QStringLiteral("update VypDavLok set %1Vyber=0, %1Pocet=0, %1Minuty=0, %1Body=0, %1HodKc=0 "
                               "where KodZP=:zp")
                    .arg(prefix),
                {{QStringLiteral(":zp"), line.kodZP}});
            if (!cleared)
                tell(m_tell, cleared.message(), MessageKind::Error);
            run.created.push_back(std::move(*made));
        }
    }
    return run;
}

Result<QString> BatchCreation::nextNumber(const QString& prefix)
{
    // Over every batch of the month whatever its facility or kind, cancelled ones included.
    const auto last =
        m_db.scalar(QStringLiteral("select max(Davka) from DavkyZP where substr(Davka,1,4)=:prefix"),
                    {{QStringLiteral(":prefix"), prefix}});
    if (!last)
        return last.status();
    // The sequence is characters 5 and 6 of the highest number: a number ending in 07 gives 08
    // next, and no batch yet gives 01.
    const int sequence = last->isNull() ? 0 : last->toString().mid(4, 2).toInt();
    // Two digits allow at most 99 batches per prefix; the 100th is refused rather than widening
    // the number.
    if (sequence >= 99)
        return Result<QString>::failure(
            QStringLiteral(
                "Pro měsíc %1 je již vytvořeno 99 dávek (poslední číslo %2), další dávku nelze očíslovat.")
                .arg(prefix, last->toString().trimmed()));
    return prefix + QStringLiteral("%1").arg(sequence + 1, 2, 10, QLatin1Char('0'));
}

Result<CreatedBatch> BatchCreation::createOne(const BatchRequest& request, const InsurerLine& line,
                                              BatchKind kind)
{
    // The number is read and taken under the lock of the batch table, so that two workstations creating
    // batches at once never take the same one; the mark names the number, so the named transaction
    // begins inside the locked one.
    const int outer = m_db.transactionDepth();
    if (Status s = m_db.begin(); !s)
        return s;
    bool named = false;
    // The named transaction is rolled back first, then plain rollbacks continue until the depth is
    // back where this call started.
    auto fail = [&](const QString& message) {
        if (named)
            m_db.rollbackNamed(kTransaction);
        while (m_db.transactionDepth() > outer)
            m_db.rollback();
        return Result<CreatedBatch>::failure(message);
    };
    // An empty statement means the dialect has no lock to take, and none is run.
    if (const QString lock = m_db.dialect().lockTableExclusive(QStringLiteral("DavkyZP")); !lock.isEmpty())
        if (auto r = m_db.exec(lock); !r)
            return fail(r.message());
    const auto number = nextNumber(numberPrefix(request.cutoff));
    if (!number)
        return fail(number.message());
    // The journal mark contains the number, so it can only begin once nextNumber has produced that
    // number.
    if (Status s = m_db.beginNamed(kTransaction, QStringLiteral("vcd:") + *number); !s)
        return fail(s.message());
    named = true;

    CreatedBatch batch;
    batch.number = *number;
    batch.kind = kind;
    batch.kodZP = line.kodZP;
    batch.insuranceType = request.insuranceType;
    batch.date = request.cutoff;
    batch.pointValue = line.pointValue;
    const SqlParams key = {{QStringLiteral(":davka"), batch.number}};

    // The counts start at 0 and are set once the marked procedures are summed.
    auto inserted = m_db.exec(
        QStringLiteral(
            "insert into DavkyZP (ICZ, Davka, KodZP, TypPoj, Druh, Datum, Vykony, Minuty, Body, HodBodu, "
            "Faktura) values (:icz, :davka, :zp, :typ, :druh, :datum, 0, 0, 0, :hodnota, 0)"),
        {{QStringLiteral(":icz"), request.facilityIcz},
         {QStringLiteral(":davka"), batch.number},
         {QStringLiteral(":zp"), batch.kodZP},
         {QStringLiteral(":typ"), batch.insuranceType},
         {QStringLiteral(":druh"), kindCode(kind)},
         {QStringLiteral(":datum"), batch.date},
         {QStringLiteral(":hodnota"), batch.pointValue.toString()}});
    if (!inserted)
        return fail(inserted.message());
    // The id is read back by the number, which nextNumber made unique under the lock.
    const auto id = m_db.scalar(QStringLiteral("select IDDavky from DavkyZP where Davka=:davka"), key);
    if (!id)
        return fail(id.message());
    batch.id = id->toInt();

    SqlParams params = {{QStringLiteral(":id"), batch.id},
                        {QStringLiteral(":davka"), batch.number},
                        {QStringLiteral(":zp"), batch.kodZP}};
    BatchComputation::bind(params, request);
    // KodZP narrows the shared condition to this insurer. PorD+1 records one more batch, which
    // cancellation takes back with PorD-1.
    const auto marked = m_db.exec(QStringLiteral("update Vykony set PKDavky=:id, Davka=:davka, PorD=PorD+1 "
                                                 "where Vykony.KodZP=:zp and %1")
                                      .arg(BatchComputation::eligible(kind)),
                                  params);
    if (!marked)
        return fail(marked.message());

    // The batch holds what was marked: another workstation may have billed some procedures since the
    // computation.
    auto sums = m_db.query(QStringLiteral("select count(*), sum(Pocet), sum(Pocet*JMinuty), sum(Pocet*JBody) "
                                          "from Vykony where PKDavky=:id"),
                           {{QStringLiteral(":id"), batch.id}});
    if (!sums)
        return fail(sums.message());
    // An aggregate without grouping always returns one row, so next() lands on it. A count of 0
    // means another station marked the procedures first, and the empty batch row is rolled back.
    sums->next();
    if (sums->value(0).toInt() == 0)
        return fail(QStringLiteral("Výkony této dávky mezitím zařadila do dávky jiná stanice."));
    // The amount comes from the points actually marked, not from the computation's figures.
    batch.sums = BatchSums{sums->value(1).toInt(), sums->value(2).toInt(), sums->value(3).toInt(),
                           batch.pointValue.timesPoints(sums->value(3).toInt())};
    const auto totals = m_db.exec(
        QStringLiteral("update DavkyZP set Vykony=:pocet, Minuty=:minuty, Body=:body where IDDavky=:id"),
        {{QStringLiteral(":pocet"), batch.sums.procedures},
         {QStringLiteral(":minuty"), batch.sums.minutes},
         {QStringLiteral(":body"), batch.sums.points},
         {QStringLiteral(":id"), batch.id}});
    if (!totals)
        return fail(totals.message());
    if (Status s = m_db.commitNamed(kTransaction); !s)
        return fail(s.message());
    return batch;
}

} // namespace velmora::billing
