/*
 * Keeps a per-connection work table with one row per insurer, holding ticks and sums for a regular
 * and a corrective batch. prepare() creates and refills the table from ZdrPoj, and tickAll() and
 * tick() set its tick columns. compute() reads the current ticks through lines(), sums the
 * eligible procedures of Vykony per insurer and kind, and writes the sums back in one transaction.
 * eligible() and bind() share the selection text and its parameters with batch creation. prepare()
 * must run first on a connection, because the temporary table exists only after it does.
 */
#include "billing/BatchComputation.h"

#include <QSqlQuery>

#include <map>

namespace velmora::billing {

namespace {

// Column names are built, not bound, because SQL parameters cannot name columns: N is the prefix
// for regular and O for corrective, so column(Corrective, "Pocet") gives "OPocet".
QString column(BatchKind kind, const char* name)
{
    return (kind == BatchKind::Regular ? QLatin1Char('N') : QLatin1Char('O')) + QLatin1String(name);
}

} // namespace

BatchComputation::BatchComputation(Database& db) : m_db(db) {}

QString BatchComputation::workTable()
{
    return QStringLiteral("VypDavLok");
}

// "where 1=0" copies VypDav's columns without any rows. "if not exists" followed by the delete
// lets prepare run again on the same connection and start from zero ticks and sums.
Status BatchComputation::prepare()
{
    const QStringList statements = {
        QStringLiteral("create temp table if not exists VypDavLok as select * from VypDav where 1=0"),
        QStringLiteral("delete from VypDavLok"),
        QStringLiteral(
            "insert into VypDavLok (KodZP, KodOkr, Zkratka, Nazev, HodBodu, NVyber, NPocet, NMinuty, "
            "NBody, NHodKc, OVyber, OPocet, OMinuty, OBody, OHodKc) "
            "select KodZP, KodOkr, Zkratka, Nazev, HodBodu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 from ZdrPoj"),
    };
    // The statements run in order and stop at the first failure, so the table is never refilled
    // without first being emptied.
    for (const QString& sql : statements)
        if (auto r = m_db.exec(sql); !r)
            return r.status();
    return {};
}

Status BatchComputation::tickAll(bool regular, bool corrective)
{
    return m_db
        .exec(QStringLiteral("update VypDavLok set NVyber=:n, OVyber=:o"),
              {{QStringLiteral(":n"), regular ? 1 : 0}, {QStringLiteral(":o"), corrective ? 1 : 0}})
        .status();
}

Status BatchComputation::tick(const QString& kodZP, BatchKind kind, bool on)
{
    const auto r =
        m_db.exec(QStringLiteral("update VypDavLok set %1=:on where KodZP=:zp").arg(column(kind, "Vyber")),
                  {{QStringLiteral(":on"), on ? 1 : 0}, {QStringLiteral(":zp"), kodZP}});
    if (!r)
        return r.status();
    // The exec result is the number of rows changed, so 0 means no row has this code.
    if (*r == 0)
        return Status::failure(QStringLiteral("Zdravotní pojišťovna %1 není v číselníku.").arg(kodZP));
    return {};
}

// A regular batch takes procedures never counted in a batch (PorD=0). A corrective batch takes
// those counted before (PorD>0) that are free again because PKDavky=0.
QString BatchComputation::eligible(BatchKind kind)
{
    // A date with a time of day still counts on the cut-off day, hence "before the next day".
    return QStringLiteral(
               "Vykony.PKDavky=0 and Vykony.Datum<:after and %1 "
               "and exists (select 1 from Pracov where Pracov.Kod=Vykony.RHPrac and Pracov.ICZ=:icz) "
               "and exists (select 1 from Pacienti where Pacienti.IDPacienta=Vykony.PKPacienta "
               "and Pacienti.TypPoj=:typ)")
        .arg(kind == BatchKind::Regular ? QStringLiteral("Vykony.PorD=0") : QStringLiteral("Vykony.PorD>0"));
}

// For a cut-off day D, :after is D+1, so "Datum<:after" also takes a procedure recorded on D with
// a time of day.
void BatchComputation::bind(SqlParams& params, const BatchRequest& request)
{
    params.insert(QStringLiteral(":icz"), request.facilityIcz);
    params.insert(QStringLiteral(":typ"), request.insuranceType);
    params.insert(QStringLiteral(":after"), request.cutoff.addDays(1));
}

Status BatchComputation::compute(const BatchRequest& request)
{
    // The ticks are read from the table itself, so compute sees whatever the grid last wrote
    // there.
    const auto current = lines();
    if (!current)
        return current.status();

    // Keys use the trimmed insurer code, as lines() does, so codes padded with spaces still match.
    std::map<std::pair<QString, BatchKind>, BatchSums> sums;
    for (BatchKind kind : {BatchKind::Regular, BatchKind::Corrective}) {
        SqlParams params;
        bind(params, request);
        // Each kind gets its own grouped query with freshly bound parameters; only the PorD
        // condition differs between them.
        auto q = m_db.query(QStringLiteral("select KodZP, sum(Pocet), sum(Pocet*JMinuty), sum(Pocet*JBody) "
                                           "from Vykony where %1 group by KodZP")
                                .arg(eligible(kind)),
                            params);
        if (!q)
            return q.status();
        while (q->next())
            sums[{q->value(0).toString().trimmed(), kind}] =
                BatchSums{q->value(1).toInt(), q->value(2).toInt(), q->value(3).toInt(), Money()};
    }

    Transaction tx(m_db);
    if (!tx.status())
        return tx.status();
    // Every row and kind is rewritten, so a row that is no longer ticked loses the sums from an
    // earlier run.
    for (const InsurerLine& line : *current) {
        for (BatchKind kind : {BatchKind::Regular, BatchKind::Corrective}) {
            const bool ticked = kind == BatchKind::Regular ? line.regularTicked : line.correctiveTicked;
            BatchSums s;
            // An unticked row, or a ticked row with no eligible procedures, keeps the default
            // BatchSums. The amount is the row's point value applied to the summed points.
            if (const auto found = sums.find({line.kodZP, kind}); ticked && found != sums.end()) {
                s = found->second;
                s.amount = line.pointValue.timesPoints(s.points);
            }
            const auto r = m_db.exec(
                QStringLiteral("update VypDavLok set %1=:pocet, %2=:minuty, %3=:body, %4=:kc where KodZP=:zp")
                    .arg(column(kind, "Pocet"), column(kind, "Minuty"), column(kind, "Body"),
                         column(kind, "HodKc")),
                {{QStringLiteral(":pocet"), s.procedures},
                 {QStringLiteral(":minuty"), s.minutes},
                 {QStringLiteral(":body"), s.points},
                 {QStringLiteral(":kc"), s.amount.toString()},
                 {QStringLiteral(":zp"), line.kodZP}});
            if (!r)
                return r.status();
        }
    }
    // All updates become visible together at this commit.
    return tx.commit();
}

Result<std::vector<InsurerLine>> BatchComputation::lines() const
{
    auto q =
        m_db.query(QStringLiteral("select KodZP, KodOkr, Zkratka, Nazev, HodBodu, NVyber, NPocet, NMinuty, "
                                  "NBody, NHodKc, OVyber, OPocet, OMinuty, OBody, OHodKc "
                                  "from VypDavLok order by KodZP"));
    if (!q)
        return q.status();
    // Reads four consecutive columns as one BatchSums: columns 6 to 9 are the regular sums and 11
    // to 14 the corrective sums. A money value that cannot be read becomes Money().
    auto sumsAt = [&q](int first) {
        return BatchSums{q->value(first).toInt(), q->value(first + 1).toInt(), q->value(first + 2).toInt(),
                         Money::fromVariant(q->value(first + 3)).value_or(Money())};
    };
    std::vector<InsurerLine> result;
    while (q->next()) {
        InsurerLine line;
        line.kodZP = q->value(0).toString().trimmed();
        line.kodOkr = q->value(1).toString();
        line.zkratka = q->value(2).toString();
        line.nazev = q->value(3).toString();
        line.pointValue = Money::fromVariant(q->value(4)).value_or(Money());
        line.regularTicked = q->value(5).toInt() != 0;
        line.regular = sumsAt(6);
        line.correctiveTicked = q->value(10).toInt() != 0;
        line.corrective = sumsAt(11);
        result.push_back(std::move(line));
    }
    return result;
}

// Adds both kinds of every line, ticked or not; compute leaves unticked lines at zero.
Money BatchComputation::total(const std::vector<InsurerLine>& lines)
{
    Money sum;
    for (const InsurerLine& line : lines)
        sum += line.regular.amount + line.corrective.amount;
    return sum;
}

} // namespace velmora::billing
