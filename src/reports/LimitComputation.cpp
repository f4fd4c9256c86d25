/*
 * Estimates a reimbursement cap in SQL work tables. fillProcedures loads one row per procedure of
 * a period with its referral's diagnosis flags, and summarize folds those rows into one row per
 * patient. The reference and evaluated steps read whole-number aggregates back and combine them as
 * exact Ratio values. All steps share the temporary tables VypUVx, VypUVxZad and SumVypUVx, and
 * each fill empties them first, so the reference period must be filled, summarised and evaluated
 * before the evaluated period overwrites them, as run() does. The static helpers open the same
 * tables page by page for a grid and sum the summary under a filter.
 */
#include "reports/LimitComputation.h"

#include "data/Money.h"
#include "reports/Workload.h"

#include <algorithm>

namespace velmora::reports {

namespace {

// Returned when a period yields no procedure rows, or when an aggregate query yields no row.
const QString kNoRows =
    QStringLiteral("Pro zadaná vstupní data nejsou žádné záznamy.\nVe výpočtu nelze dál pokračovat.");

bool periodOk(const QDate& from, const QDate& to)
{
    // Both dates must be valid and not reversed; a one-day period with from equal to to passes.
    return from.isValid() && to.isValid() && from <= to;
}

std::int64_t whole(const QSqlQuery& q, int column)
{
    // A NULL value reads as 0 through toLongLong.
    return q.value(column).toLongLong();
}

} // namespace

LimitComputation::LimitComputation(Database& db, LimitInput input) : m_db(db), m_input(std::move(input)) {}

Status LimitComputation::checkInput(Database& db, const LimitInput& input)
{
    // The insurer code is trimmed here and in every later query, so spaces typed around it never
    // matter.
    if (!periodOk(input.referenceFrom, input.referenceTo) ||
        !periodOk(input.evaluatedFrom, input.evaluatedTo) || input.insurer.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Nejsou správně vyplněné vstupní hodnoty pro výběr."));
    // A count of zero means the code is absent from the insurer list, and the computation stops
    // with a message that names it.
    const auto insurer = db.scalar(QStringLiteral("select count(*) from ZdrPoj where KodZP=:zp"),
                                   {{QStringLiteral(":zp"), input.insurer.trimmed()}});
    if (!insurer)
        return insurer.status();
    if (insurer->toInt() == 0)
        return Status::failure(QStringLiteral("Zdravotní pojišťovna %1 není v číselníku pojišťoven.")
                                   .arg(input.insurer.trimmed()));
    // Only whether the facility's staff figure can be read matters here; the value itself is
    // dropped.
    return Workload::staffHundredths(db, input.facilityIcz).status();
}

namespace {

Schema::Column column(const char* name, Schema::Type type, int size = 0, int scale = 0)
{
    // size and scale default to 0 for types that need neither.
    return {QString::fromLatin1(name), type, size, scale};
}

// The work tables' columns: their create statements and the grid's field types both come from here.
const std::vector<Schema::Column>& rowColumns()
{
    using T = Schema::Type;
    // Built once on first use. This order is the order of the created columns and of the grid's
    // fields.
    static const std::vector<Schema::Column> columns = {
        column("RC", T::Char, 10),       column("Jmeno", T::Varchar, 15), column("VD1", T::Int),
        column("VD2", T::Int),           column("VD3", T::Int),           column("Vykon", T::Char, 5),
        column("Datum", T::DateTime),    column("Pocet", T::Int),         column("Body", T::Int),
        column("Kc", T::Decimal, 12, 2), column("KN1", T::Int),           column("KN2", T::Int),
        column("DiagZakl", T::Char, 5),  column("Diag1", T::Varchar, 5),  column("Diag2", T::Varchar, 5),
        column("Diag3", T::Varchar, 5),  column("IDVykonu", T::Int)};
    return columns;
}

const std::vector<Schema::Column>& summaryColumns()
{
    using T = Schema::Type;
    static const std::vector<Schema::Column> columns = {
        column("RC", T::Char, 10), column("Jmeno", T::Varchar, 15), column("VD1", T::Int),
        column("VD2", T::Int),     column("VD3", T::Int),           column("Pocet", T::Int),
        column("Body", T::Int),    column("Kc", T::Decimal, 12, 2), column("KN1", T::Int),
        column("KN2", T::Int),     column("MNPac", T::Int)};
    return columns;
}

// A work table's rows for a grid: read-only, a page at a time in `order` (which ends with a key).
Status openWorkRows(Dataset& rows, const QString& table, const std::vector<Schema::Column>& columns,
                    const QStringList& shown, const QString& condition, const QStringList& order,
                    qint64 knownCount)
{
    // Closing first lets the same dataset be reopened for another filter or after a new
    // computation.
    rows.close();
    // The paging order doubles as the key, so each row's position is unique. The rows end with
    // IDVykonu, and the summary with RC and Jmeno, the pair it is grouped by.
    if (Status s = rows.setKeyFields(order); !s)
        return s;
    std::vector<Dataset::OrderColumn> ordered;
    for (const QString& c : order)
        ordered.push_back({c});
    if (Status s = rows.setOrderedPaging(ordered); !s)
        return s;
    for (const Schema::Column& c : columns) {
        Field& f = rows.declare(c.name);
        f.setType(c.type, c.size, c.scale);
        if (c.type == Schema::Type::Decimal)
            f.setDisplayFormat(QStringLiteral("0.00"));
    }
    // condition is either empty or a complete where clause, so the statement reads either "select
    // ... from table" or "... where ...".
    rows.setSql(QStringLiteral("select %1 from %2 %3").arg(shown.join(QLatin1Char(',')), table, condition));
    // A negative count, as openSummary passes, leaves the dataset without a known row count.
    if (knownCount >= 0)
        rows.setKnownRowCount(knownCount);
    return rows.open();
}

} // namespace

Status LimitComputation::prepareTables(Database& db)
{
    // Each table is created only if missing, so a later run on the same connection keeps the
    // tables and relies on fillProcedures and summarize to empty them.
    return db.execAll(
        {db.dialect().createTempTable(procedureTable(), rowColumns()),
         // The referrals of the period's procedures with their flags and diagnoses, keyed for the join.
         QStringLiteral("create temp table if not exists VypUVxZad (IDZadanky int primary key, VD1 int, "
                        "VD2 int, VD3 int, DiagZakl char(5), Diag1 varchar(5), Diag2 varchar(5), "
                        "Diag3 varchar(5))"),
         db.dialect().createTempTable(summaryTable(), summaryColumns())});
}

QStringList LimitComputation::rowFields()
{
    // Every row column except IDVykonu; openRows appends that column itself.
    QStringList names;
    for (const Schema::Column& c : rowColumns())
        if (c.name != QLatin1String("IDVykonu"))
            names << c.name;
    return names;
}

QStringList LimitComputation::summaryFields()
{
    QStringList names;
    for (const Schema::Column& c : summaryColumns())
        names << c.name;
    return names;
}

Status LimitComputation::openRows(Dataset& rows, qint64 count)
{
    QStringList all = rowFields();
    // IDVykonu is selected last so the paging order RC, Datum, IDVykonu can use it, even though
    // rowFields does not list it.
    all << QStringLiteral("IDVykonu");
    return openWorkRows(rows, procedureTable(), rowColumns(), all, {},
                        {QStringLiteral("RC"), QStringLiteral("Datum"), QStringLiteral("IDVykonu")}, count);
}

// The same clause filters the grid in openSummary and the sums in summaryTotals, so the totals
// always cover exactly the patients shown.
QString LimitComputation::condition(SummaryFilter filter)
{
    switch (filter) {
    case SummaryFilter::All:
        // All yields an empty string, which means no where clause.
        break;
    case SummaryFilter::SelectedDiagnoses:
        return QStringLiteral("where (VD1=1) or (VD2=1)");
    case SummaryFilter::NoAddedDiagnosis:
        return QStringLiteral("where (VD2=0)");
    case SummaryFilter::Vd3:
        return QStringLiteral("where (VD3=1)");
    case SummaryFilter::Costly:
        return QStringLiteral("where MNPac>0");
    }
    // Reached for All and for any value outside the listed cases.
    return {};
}

Status LimitComputation::openSummary(Dataset& rows, SummaryFilter filter)
{
    return openWorkRows(rows, summaryTable(), summaryColumns(), summaryFields(), condition(filter),
                        {QStringLiteral("RC"), QStringLiteral("Jmeno")}, -1);
}

Result<SummaryTotals> LimitComputation::summaryTotals(Database& db, SummaryFilter filter)
{
    // coalesce keeps each sum at 0 when the filter leaves no patient, and count(distinct RC) is
    // then 0 as well.
    auto q = db.query(QStringLiteral("select count(distinct RC),coalesce(sum(VD1),0),coalesce(sum(VD2),0),"
                                     "coalesce(sum(Pocet),0),coalesce(sum(Body),0),coalesce(sum(Kc),0),"
                                     "coalesce(sum(KN1),0),coalesce(sum(KN2),0),coalesce(sum(MNPac),0),"
                                     "coalesce(sum(VD3),0) from SumVypUVx ") +
                      condition(filter));
    if (!q)
        return q.status();
    SummaryTotals t;
    // An aggregate without group by returns one row; if there is none, the fields keep their zero
    // defaults.
    if (q->next()) {
        t.patients = whole(*q, 0);
        t.vd1 = whole(*q, 1);
        t.vd2 = whole(*q, 2);
        t.count = whole(*q, 3);
        t.points = whole(*q, 4);
        // The decimal sum goes through Money, and a value Money cannot read becomes an empty
        // Money.
        t.amount = Money::fromVariant(q->value(5)).value_or(Money());
        t.kn1 = whole(*q, 6);
        t.kn2 = whole(*q, 7);
        t.costly = whole(*q, 8);
        t.vd3 = whole(*q, 9);
    }
    return t;
}

Result<int> LimitComputation::fillProcedures(Period period)
{
    const LimitFormula& f = LimitFormula::of(m_input.type);
    const bool reference = period == Period::Reference;
    // :po is the day after the period's end and the test is Datum < :po. A procedure at any time
    // on the last day D therefore counts, up to but not including midnight of D+1.
    const SqlParams selection{
        {QStringLiteral(":icz"), m_input.facilityIcz},
        {QStringLiteral(":zp"), m_input.insurer.trimmed()},
        {QStringLiteral(":od"), reference ? m_input.referenceFrom : m_input.evaluatedFrom},
        {QStringLiteral(":po"), (reference ? m_input.referenceTo : m_input.evaluatedTo).addDays(1)}};
    // The facility's staff as a list of codes, so that the index on (RHPrac, Datum, KodZP, ...) holds
    // every column the statements read of a procedure.
    const QString procedures =
        QStringLiteral("Vykony.RHPrac in (select Pracov.Kod from Pracov where Pracov.ICZ=:icz) "
                       "and Vykony.KodZP=:zp and Vykony.Datum>=:od and Vykony.Datum<:po");
    // The diagnosis flags once per referral, not once per procedure: a referral carries a few dozen. The
    // referrals of every procedure of the period are flagged; the patient's insurance type filters the
    // rows below. The codes are trimmed once per referral (padded codes compare as typed) in a
    // materialised step, so that the many tests of the flags do not trim them again. PostgreSQL compares
    // them byte by byte as SQLite does: the codes are letters and digits, whose order every collation
    // shares, and the locale's comparison made the tests several times slower.
    const bool postgres = m_db.engine() == Engine::PostgreSQL;
    // The clause follows each trimmed code in the materialised select, so every later comparison
    // of D0 to D3 uses it; engines other than PostgreSQL get no clause.
    const QString bytewise = postgres ? QStringLiteral(" collate \"C\"") : QString();
    // flags starts as a copy of the selection because the referral statement also uses :icz, :zp,
    // :od and :po. flagSql then adds its own parameter names to it.
    SqlParams flags = selection;
    const QStringList codes = {QStringLiteral("d.D0"), QStringLiteral("d.D1"), QStringLiteral("d.D2"),
                               QStringLiteral("d.D3")};
    // The prefixes a, b and c keep the three sets' parameter names apart within one statement. An
    // empty set yields the constant 0.
    const QString vd1 = LimitFormula::flagSql(f.selected, QStringLiteral("a"), flags, codes);
    const QString vd2 = LimitFormula::flagSql(f.additional, QStringLiteral("b"), flags, codes);
    const QString vd3 = LimitFormula::flagSql(f.excluded, QStringLiteral("c"), flags, codes);
    // The multi-argument arg fills %1 to %5 in one pass, so SQL text inserted for one marker is
    // not scanned again for the others.
    const QString referrals =
        QStringLiteral("with d as materialized (select Zadanky.IDZadanky, Zadanky.DiagZakl, Zadanky.Diag1, "
                       "Zadanky.Diag2, Zadanky.Diag3, trim(coalesce(Zadanky.DiagZakl,''))%5 as D0, "
                       "trim(coalesce(Zadanky.Diag1,''))%5 as D1, trim(coalesce(Zadanky.Diag2,''))%5 as D2, "
                       "trim(coalesce(Zadanky.Diag3,''))%5 as D3 from Zadanky "
                       "where Zadanky.IDZadanky in (select Vykony.PKZadanky from Vykony where %4)) "
                       "insert into VypUVxZad (IDZadanky,VD1,VD2,VD3,DiagZakl,Diag1,Diag2,Diag3) "
                       "select d.IDZadanky, %1, %2, %3, d.DiagZakl, d.Diag1, d.Diag2, d.Diag3 from d")
            .arg(vd1, vd2, vd3, procedures, bytewise);
    // KN1 counts the procedures 21113, 21115 and 21315; KN2 the procedures 21221 and 21415.
    const QString rowsSql = QStringLiteral(
        "insert into VypUVx "
        "(RC,Jmeno,VD1,VD2,VD3,Vykon,Datum,Pocet,Body,Kc,KN1,KN2,DiagZakl,Diag1,Diag2,Diag3,IDVykonu) "
        "select Pacienti.RC, "
        "substr(coalesce(Pacienti.Prijmeni,'')||' '||coalesce(Pacienti.Jmeno,''),1,15), "
        "VypUVxZad.VD1, VypUVxZad.VD2, VypUVxZad.VD3, Vykony.Vykon, Vykony.Datum, Vykony.Pocet, "
        "Vykony.Pocet*Vykony.JBody, Vykony.Pocet*Vykony.JBody*cast(:pv as integer)/100.0, "
        "case when Vykony.Vykon in ('21113','21115','21315') then Vykony.Pocet else 0 end, "
        "case when Vykony.Vykon in ('21221','21415') then Vykony.Pocet else 0 end, "
        "VypUVxZad.DiagZakl, VypUVxZad.Diag1, VypUVxZad.Diag2, VypUVxZad.Diag3, Vykony.IDVykonu "
        "from Vykony join VypUVxZad on VypUVxZad.IDZadanky=Vykony.PKZadanky "
        "join Pacienti on Pacienti.IDPacienta=Vykony.PKPacienta "
        "where Pacienti.TypPoj in ('1','9') and %1").arg(procedures);
    // :pv is bound only for the rows statement, because the referral statement does not use it.
    SqlParams rowParams = selection;
    rowParams.insert(QStringLiteral(":pv"), f.pointValue);
    // Both work tables outlive a run on this connection, so they are emptied first; otherwise rows
    // of the other period would be counted again.
    if (Status s =
            m_db.execAll({QStringLiteral("delete from VypUVx"), QStringLiteral("delete from VypUVxZad")});
        !s)
        return s;
    if (auto r = m_db.exec(referrals, flags); !r)
        return r.status();
    // A temporary table has no statistics until told: without them PostgreSQL expects a few referrals and
    // looks every patient up one procedure at a time instead of joining them in one pass.
    if (postgres)
        if (auto r = m_db.exec(QStringLiteral("analyze VypUVxZad (IDZadanky)")); !r)
            return r.status();
    // The result is taken as the number of inserted rows. The inner join drops any procedure whose
    // referral was not inserted into VypUVxZad.
    const auto rows = m_db.exec(rowsSql, rowParams);
    if (!rows)
        return rows.status();
    // A period without any row stops here with kNoRows.
    if (*rows == 0)
        return Result<int>::failure(kNoRows);
    return *rows;
}

Status LimitComputation::summarize()
{
    // A flag of the summary says whether any procedure's referral had such a diagnosis. The crowns are
    // the points at the point value, as in every row: the same amount, and PostgreSQL keeps the groups in
    // memory without a decimal sum per patient (with it, the groups of a year spilled to disk).
    if (auto r = m_db.exec(QStringLiteral("delete from SumVypUVx")); !r)
        return r.status();
    // One row per RC and Jmeno. The max of a flag is 1 when any of the patient's rows had it, and
    // MNPac starts at 0 for markCostly to set. Kc works out the same way as in the rows: 1000
    // points at a point value of 85 give 1000*85/100.0 = 850.0.
    return m_db
        .exec(QStringLiteral("insert into SumVypUVx (RC,Jmeno,VD1,VD2,VD3,Pocet,Body,Kc,KN1,KN2,MNPac) "
                             "select RC,Jmeno,max(VD1),max(VD2),max(VD3),sum(Pocet),sum(Body),"
                             "sum(Body)*cast(:pv as integer)/100.0,sum(KN1),sum(KN2),0 from VypUVx "
                             "group by RC,Jmeno"),
              {{QStringLiteral(":pv"), LimitFormula::of(m_input.type).pointValue}})
        .status();
}

Status LimitComputation::markCostly(const ReferenceFigures& reference)
{
    // Kc >= 5 x PUROo, with both sides in points of one point value and multiplied out, so the border
    // itself counts exactly.
    return m_db
        .exec(QStringLiteral("update SumVypUVx set MNPac=1 where VD1=1 "
                             "and cast(Body as bigint)*cast(:n as bigint)>=cast(:five as bigint)"),
              {{QStringLiteral(":n"), qlonglong(reference.averagePatients)},
               {QStringLiteral(":five"), qlonglong(5 * reference.averagePoints)}})
        .status();
}

Result<ReferenceFigures> LimitComputation::referenceStep()
{
    const LimitFormula& f = LimitFormula::of(m_input.type);
    ReferenceFigures r;
    {
        // The average counts only patients without an added diagnosis (VD2=0), both in patients
        // and in points.
        auto q = m_db.query(
            QStringLiteral("select count(distinct RC), coalesce(sum(Body),0) from SumVypUVx where VD2=0"));
        if (!q)
            return q.status();
        if (q->next()) {
            r.averagePatients = whole(*q, 0);
            r.averagePoints = whole(*q, 1);
        }
    }
    // With no such patient PUROo would divide by zero, so the step stops with a message instead.
    if (r.averagePatients == 0)
        return Result<ReferenceFigures>::failure(
            QStringLiteral("V referenčním období není žádný pojištěnec bez přídatné diagnózy (VD2=0), "
                           "průměrnou úhradu PUROo nelze spočítat."));
    // Marks the reference period's costly patients before the second query counts them.
    if (Status s = markCostly(r); !s)
        return s;
    auto q =
        m_db.query(QStringLiteral("select count(distinct RC), coalesce(sum(MNPac),0), coalesce(sum(case when "
                                  "MNPac=1 then Body else 0 end),0), "
                                  "coalesce(sum(case when MNPac=0 then VD2 else 0 end),0) from SumVypUVx"));
    if (!q)
        return q.status();
    if (!q->next())
        return Result<ReferenceFigures>::failure(kNoRows);
    r.patients = whole(*q, 0);
    r.costlyPatients = whole(*q, 1);
    r.costlyPoints = whole(*q, 2);
    // popRefZ is all patients, minus the costly ones, minus the non-costly ones with VD2=1. A
    // costly patient with VD2 is therefore subtracted only once.
    r.popRefZ = r.patients - r.costlyPatients - whole(*q, 3);
    // Both figures are in the point value's units, hundredths of a crown, as the SQL divides by
    // 100 for Kc. For example, a point value of 85 with 10000 points over 40 patients gives PUROo
    // = 850000/40 = 21250. UHRMr is the point value times the costly patients' points.
    r.puroo = Ratio(Ratio::Int(f.pointValue) * r.averagePoints, r.averagePatients);
    r.uhrmr = Ratio(std::int64_t(f.pointValue) * r.costlyPoints);
    return r;
}

Result<LimitResult> LimitComputation::evaluatedStep(const ReferenceFigures& reference)
{
    const LimitFormula& f = LimitFormula::of(m_input.type);
    // The reference period's averages decide which patients of the evaluated summary are costly,
    // and summarize has just reset every MNPac to 0.
    if (Status s = markCostly(reference); !s)
        return s;
    auto q = m_db.query(QStringLiteral(
        "select count(distinct RC), coalesce(sum(VD1),0), coalesce(sum(VD3),0), coalesce(sum(Pocet),0), "
        "coalesce(sum(KN1),0), coalesce(sum(KN2),0), coalesce(sum(MNPac),0), "
        "coalesce(sum(case when MNPac=1 then Body else 0 end),0), "
        "coalesce(sum(case when MNPac=0 then VD2 else 0 end),0), "
        "coalesce(sum(case when VD2=0 then Body else 0 end),0) from SumVypUVx"));
    if (!q)
        return q.status();
    if (!q->next())
        return Result<LimitResult>::failure(kNoRows);
    LimitResult r;
    r.reference = reference;
    r.patients = whole(*q, 0);
    const std::int64_t vd1 = whole(*q, 1);
    const std::int64_t vd3 = whole(*q, 2);
    const std::int64_t count = whole(*q, 3);
    const std::int64_t kn1Count = whole(*q, 4);
    const std::int64_t kn2Count = whole(*q, 5);
    r.popZpoMh = whole(*q, 6);
    const std::int64_t costlyPoints = whole(*q, 7);
    r.plusDG = whole(*q, 8);
    const std::int64_t ordinaryPoints = whole(*q, 9);

    // s1 and s2 are the shares of KN1 and KN2 procedures among all procedures; with no procedures
    // both stay zero.
    r.s1 = count > 0 ? Ratio(kn1Count, count) : Ratio();
    r.s2 = count > 0 ? Ratio(kn2Count, count) : Ratio();
    // The 2019 decree knows no excluded diagnoses and no raise.
    r.s3 = r.patients > 0 && f.type != FormulaType::UV2019 ? Ratio(vd1 - vd3, r.patients) : Ratio();
    // KN1 is granted while s1 is below one half; KN2 is granted when s2 exceeds 14 per cent, for
    // example 15 of 100 procedures.
    r.kn1 = r.s1 < Ratio(1, 2) ? f.kn1 : 0;
    r.kn2 = r.s2 > Ratio(14, 100) ? f.kn2 : 0;
    const bool raised = r.s3 > Ratio(5, 100);
    r.kn3 = raised ? f.kn3 : 0;
    r.kn4 = f.kn4Allowed && m_input.educationDocumented ? 2 : 0;
    r.constant = f.constant;
    int raise = 0;
    // Above 5 per cent s3 raises the point value. The higher raise applies only when the formula
    // sets one and s3 also exceeds 7 per cent.
    if (raised)
        raise = f.higherRaise > 0 && r.s3 > Ratio(7, 100) ? f.higherRaise : f.raise;
    // The factor scales reference payments to the raised point value: a point value of 85 raised
    // by 7 gives 92/85. Without a raise the factor is 1.
    r.factor = Ratio(f.pointValue + raise, f.pointValue);

    r.puroo = reference.puroo * r.factor;
    r.uhrmr = reference.uhrmr * r.factor;
    // UHRMh is taken at the raised point value directly, while UHRMr is the reference amount
    // scaled by the factor.
    r.uhrmh = Ratio(std::int64_t(f.pointValue + raise) * costlyPoints);
    // Evaluated-period patients that are neither costly nor non-costly with VD2.
    r.popZpoZ = r.patients - r.popZpoMh - r.plusDG;
    // Compensation formulas count at least as many patients as the reference period had.
    const std::int64_t n = f.compensation ? std::max(r.popZpoZ, reference.popRefZ) : r.popZpoZ;
    const Ratio costly = std::max(Ratio(r.popZpoMh) * r.puroo, r.uhrmh - r.uhrmr);
    // The KN values and the constant are all in hundredths: 2+2+10+2+113 = 129 gives k = 1.29.
    const Ratio k(r.kn1 + r.kn2 + r.kn3 + r.kn4 + r.constant, 100);
    r.maxUhr = k * (Ratio(n) * r.puroo + costly);
    // The current payment counts only VD2=0 points, and at the unraised point value.
    r.aktUhr = Ratio(std::int64_t(f.pointValue) * ordinaryPoints);
    // A cap of zero or less cannot serve as the share's divisor, so the step stops with a message.
    if (r.maxUhr <= Ratio())
        return Result<LimitResult>::failure(
            QStringLiteral("Maximální úhrada MaxUhr vychází nulová, podíl čerpání nelze spočítat."));
    // For example, aktUhr of 900 against a maxUhr of 1200 gives 75 per cent and a remainder of
    // 300.
    r.sharePercent = r.aktUhr / r.maxUhr * Ratio(100);
    r.remainder = r.maxUhr - r.aktUhr;
    return r;
}

Result<LimitResult> LimitComputation::run()
{
    if (Status s = checkInput(m_db, m_input); !s)
        return s;
    if (Status s = prepareTables(m_db); !s)
        return s;
    if (auto rows = fillProcedures(Period::Reference); !rows)
        return rows.status();
    if (Status s = summarize(); !s)
        return s;
    // The reference figures must be read now, because fillProcedures(Evaluated) next empties the
    // work tables and refills them with the other period.
    const auto reference = referenceStep();
    if (!reference)
        return reference.status();
    if (auto rows = fillProcedures(Period::Evaluated); !rows)
        return rows.status();
    if (Status s = summarize(); !s)
        return s;
    return evaluatedStep(*reference);
}

} // namespace velmora::reports
