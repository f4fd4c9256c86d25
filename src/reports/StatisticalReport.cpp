/*
 * Builds a facility's statistical report for a period. It sums procedures per report group,
 * overall and per month, using the group code each procedure has in VykUziv. It counts referrals
 * per diagnosis row of StatDiag by men, women, first referrals and total, and counts distinct
 * patients. computeWithMonths checks the period, reads the group rows, fetches per-day sums once
 * and reuses them for the period and every month, then counts referrals. store zeroes the StatVyk
 * and StatDiag counts through reset and writes the figures back, with Vyber, in one transaction.
 */
#include "reports/StatisticalReport.h"

#include "data/SqlValue.h"
#include "reports/Workload.h"

#include <algorithm>

#include <map>

namespace velmora::reports {

namespace {

// The text starts with " and" so it can follow any where clause; All adds nothing.
QString referralCondition(ReferralState state)
{
    switch (state) {
    case ReferralState::Closed:
        return QStringLiteral(" and Zadanky.Uzavrena=1");
    case ReferralState::Open:
        return QStringLiteral(" and Zadanky.Uzavrena=0");
    case ReferralState::All:
        break;
    }
    return {};
}

// The referrals of the facility's staff in the period, public insurers only (codes below 900). The staff
// is a list of codes, so that the index on (KodPrac, DatumZad, ...) holds everything the counts read.
QString referralConditions(ReferralState state)
{
    // Returns only the from and where part, so each caller puts its own select list in front; the
    // :icz, :od and :po values come from Workload::bind.
    return QStringLiteral("from Zadanky "
                          "where Zadanky.KodPrac in (select Pracov.Kod from Pracov where Pracov.ICZ=:icz) "
                          "and Zadanky.KodZP<'900' "
                          "and Zadanky.DatumZad>=:od and Zadanky.DatumZad<:po") +
           referralCondition(state);
}

// The end of a range left blank stands for every code above its start.
const QString kOpenEnd = QStringLiteral("ZZZZZ");

// One grouped row of the referral query: diagnosis, the birth number's month digits as text, the
// first-referral flag and how many referrals share them.
struct ReferralGroup
{
    QString diagnosis;
    QString month; // third and fourth digit of the birth number
    bool fresh = false;
    std::int64_t count = 0;
};

} // namespace

Status StatisticalReport::reset(Database& db)
{
    // Zeroes every stored count, so a row that gets no figure this time does not keep an old one.
    return db.execAll({QStringLiteral("update StatVyk set Pocet=0"),
                       QStringLiteral("update StatDiag set MPocet=0, ZPocet=0, NPocet=0, CPocet=0")});
}

Result<std::vector<StatGroupRow>> StatisticalReport::groupRows(Database& db)
{
    // Codes are trimmed to match the trimmed group codes of the procedures, and each count starts
    // at 0. Order follows the dialect's stored order.
    auto q = db.query(
        QStringLiteral("select Zkratka, Nazev from StatVyk order by %1").arg(db.dialect().storedOrder()));
    if (!q)
        return q.status();
    std::vector<StatGroupRow> rows;
    while (q->next())
        rows.push_back({q->value(0).toString().trimmed(), q->value(1).toString(), 0});
    return rows;
}

// Gives one entry per day, procedure and group. Several procedures of one group on the same day
// stay separate entries, and countGroups adds them.
Result<std::vector<StatisticalReport::DayCount>>
StatisticalReport::groupsByDay(Database& db, const StatPeriod& period, ReferralState state)
{
    // Summed per day and procedure code by the engine (a few thousand rows for a year), the group code
    // of the few codes joined afterwards; the staff filter is a list of codes so that the index on
    // (RHPrac, Datum) serves the whole sum. The referral is read only when its state matters.
    const QString referral = state == ReferralState::All
                                 ? QString()
                                 : QStringLiteral("join Zadanky on Zadanky.IDZadanky=Vykony.PKZadanky ");
    auto q = db.query(
        QStringLiteral("select d.Den, VykUziv.Vykaz, d.Pocet from "
                       "(select Vykony.Datum as Den, Vykony.Vykon as Vykon, sum(Vykony.Pocet) as Pocet "
                       "from Vykony %1"
                       "where Vykony.RHPrac in (select Pracov.Kod from Pracov where Pracov.ICZ=:icz) "
                       "and Vykony.Datum>=:od and Vykony.Datum<:po%2 "
                       "group by Vykony.Datum, Vykony.Vykon) d "
                       "join VykUziv on VykUziv.Vykon=d.Vykon where VykUziv.Odbornost<>'999'")
            .arg(referral, referralCondition(state)),
        Workload::bind(period));
    if (!q)
        return q.status();
    std::vector<DayCount> days;
    // Procedures whose group code is null are dropped. A blank one trims to "" and so falls to the
    // row for the rest.
    while (q->next())
        if (!q->value(1).isNull())
            days.push_back({dateOf(q->value(0)), q->value(1).toString().trimmed(), q->value(2).toLongLong()});
    return days;
}

void StatisticalReport::countGroups(const std::vector<DayCount>& days, const QDate& from, const QDate& to,
                                    std::vector<StatGroupRow>& groups)
{
    // Sums per code over the days from `from` to `to`, both included. A code with no StatVyk row
    // counts nowhere, and a group with no entries is set to 0 over any earlier count.
    std::map<QString, std::int64_t> byCode;
    for (const DayCount& d : days)
        if (d.day >= from && d.day <= to)
            byCode[d.code] += d.count;
    for (StatGroupRow& g : groups) {
        const auto found = byCode.find(g.code);
        g.count = found == byCode.end() ? 0 : found->second;
    }
}

std::vector<StatisticalReport::Month> StatisticalReport::months(const StatPeriod& period,
                                                                const std::vector<StatGroupRow>& groups,
                                                                const std::vector<DayCount>& days)
{
    std::vector<Month> months;
    // Starts at the first of the month holding period.from and walks month by month while that
    // first day is not after period.to. Each month is clipped to the period, so 15 January to 10
    // March gives 15–31 January, all of February and 1–10 March.
    for (QDate first(period.from.year(), period.from.month(), 1); first <= period.to;
         first = first.addMonths(1)) {
        // A fresh copy per month starts every count at 0 and keeps the group order, so counts[i]
        // belongs to groups[i].
        std::vector<StatGroupRow> rows = groups;
        countGroups(days, std::max(first, period.from), std::min(first.addMonths(1).addDays(-1), period.to),
                    rows);
        Month m{first, {}};
        for (const StatGroupRow& g : rows)
            m.counts.push_back(g.count);
        months.push_back(std::move(m));
    }
    return months;
}

Result<StatisticalFigures> StatisticalReport::compute(Database& db, const StatPeriod& period,
                                                      ReferralState state)
{
    // Runs the whole computation, months included, and keeps only the figures.
    const auto both = computeWithMonths(db, period, state);
    if (!both)
        return both.status();
    return both->figures;
}

Result<StatisticalReport::WithMonths> StatisticalReport::computeWithMonths(Database& db,
                                                                           const StatPeriod& period,
                                                                           ReferralState state)
{
    if (Status s = Workload::checkPeriod(period.from, period.to); !s)
        return s;
    WithMonths result;
    StatisticalFigures& f = result.figures;
    auto groups = groupRows(db);
    if (!groups)
        return groups.status();
    f.groups = std::move(*groups);
    const auto days = groupsByDay(db, period, state);
    if (!days)
        return days.status();
    // groupsTotal takes every group, the blank rest row included; selectedGroups only those with a
    // code.
    countGroups(*days, period.from, period.to, f.groups);
    for (const StatGroupRow& g : f.groups) {
        f.groupsTotal += g.count;
        if (!g.code.isEmpty())
            f.selectedGroups += g.count;
    }
    // The months reuse the per-day rows already fetched, with no second query.
    result.months = months(period, f.groups, *days);
    if (Status s = countReferrals(db, period, state, f); !s)
        return s;
    return result;
}

Status StatisticalReport::countReferrals(Database& db, const StatPeriod& period, ReferralState state,
                                         StatisticalFigures& f)
{
    // Grouped by diagnosis, the third and fourth characters of the birth number, and the Novy
    // flag; a flag of 1 counts as a first referral. Referrals without a main diagnosis are left
    // out here but still count toward the patients below.
    auto referrals =
        db.query(QStringLiteral("select Zadanky.DiagZakl, substr(Zadanky.RC,3,2), Zadanky.Novy, count(*) ") +
                     referralConditions(state) +
                     QStringLiteral(" and Zadanky.DiagZakl is not null "
                                    "group by Zadanky.DiagZakl, substr(Zadanky.RC,3,2), Zadanky.Novy"),
                 Workload::bind(period));
    if (!referrals)
        return referrals.status();
    std::vector<ReferralGroup> counted;
    while (referrals->next())
        counted.push_back({referrals->value(0).toString().trimmed(), referrals->value(1).toString(),
                           referrals->value(2).toInt() == 1, referrals->value(3).toLongLong()});

    // Bounds and line are trimmed, as store compares them trimmed.
    auto rows =
        db.query(QStringLiteral("select DiagOd, DiagDo, Radek, Nazev from StatDiag order by Radek, %1")
                     .arg(db.dialect().storedOrder()));
    if (!rows)
        return rows.status();
    while (rows->next())
        f.diagnoses.push_back({rows->value(0).toString().trimmed(), rows->value(1).toString().trimmed(),
                               rows->value(2).toString().trimmed(), rows->value(3).toString()});

    // Men have the month of the birth number below 50, women above (plus 50).
    StatDiagRow ranged;
    for (StatDiagRow& row : f.diagnoses) {
        // Bounds are compared as text and both are included, so "M50.1" lies between "M50" and
        // "M54". A blank upper bound becomes kOpenEnd; a row with neither bound therefore first
        // takes every diagnosis.
        const QString to = row.to.isEmpty() ? kOpenEnd : row.to;
        for (const ReferralGroup& g : counted) {
            if (g.diagnosis < row.from || g.diagnosis > to)
                continue;
            // Compared as text, "05" counts to men and "55" to women; "50" itself goes to neither
            // but still into the total.
            if (g.month < QLatin1String("50"))
                row.men += g.count;
            if (g.month > QLatin1String("50"))
                row.women += g.count;
            if (g.fresh)
                row.fresh += g.count;
            row.total += g.count;
        }
        // Only rows with both bounds go into `ranged`; a row with just a start is counted but not
        // subtracted below.
        if (!row.from.isEmpty() && !row.to.isEmpty()) {
            ranged.men += row.men;
            ranged.women += row.women;
            ranged.fresh += row.fresh;
            ranged.total += row.total;
        }
    }
    // The row without bounds takes the referrals of every diagnosis no ranged row holds.
    for (StatDiagRow& row : f.diagnoses) {
        // With 100 referrals in all and 70 held by the ranged rows, the row without bounds ends
        // with 100 - 70 = 30.
        if (!row.from.isEmpty() || !row.to.isEmpty())
            continue;
        row.men -= ranged.men;
        row.women -= ranged.women;
        row.fresh -= ranged.fresh;
        row.total -= ranged.total;
    }
    // The totals include the adjusted row without bounds.
    for (const StatDiagRow& row : f.diagnoses) {
        f.men += row.men;
        f.women += row.women;
        f.fresh += row.fresh;
        f.total += row.total;
    }

    // Counts distinct patients over every referral of the period, with or without a diagnosis.
    const auto patients =
        db.scalar(QStringLiteral("select count(distinct Zadanky.PKPacienta) ") + referralConditions(state),
                  Workload::bind(period));
    if (!patients)
        return patients.status();
    f.patients = patients->toLongLong();
    // The figures were filled into `f` in place.
    return {};
}

Status StatisticalReport::store(Database& db, const StatisticalFigures& figures)
{
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // Zeroing runs inside the same transaction, so the old counts are cleared only when the new
    // ones commit.
    if (Status s = reset(db); !s)
        return s;
    for (const StatGroupRow& g : figures.groups) {
        // A null code compares as "" after coalesce, so a group row with a blank code gets the
        // rest's count.
        const auto r =
            db.exec(QStringLiteral("update StatVyk set Pocet=:p where coalesce(trim(Zkratka),'')=:z"),
                    {{QStringLiteral(":p"), qlonglong(g.count)}, {QStringLiteral(":z"), g.code}});
        if (!r)
            return r.status();
    }
    for (const StatDiagRow& row : figures.diagnoses) {
        const auto r =
            db.exec(QStringLiteral("update StatDiag set MPocet=:m, ZPocet=:z, NPocet=:n, CPocet=:c "
                                   "where coalesce(trim(DiagOd),'')=:od and coalesce(trim(DiagDo),'')=:do "
                                   "and coalesce(trim(Radek),'')=:radek"),
                    {{QStringLiteral(":m"), qlonglong(row.men)},
                     {QStringLiteral(":z"), qlonglong(row.women)},
                     {QStringLiteral(":n"), qlonglong(row.fresh)},
                     {QStringLiteral(":c"), qlonglong(row.total)},
                     {QStringLiteral(":od"), row.from},
                     {QStringLiteral(":do"), row.to},
                     {QStringLiteral(":radek"), row.line}});
        if (!r)
            return r.status();
    }
    // No where clause, so every Vyber row gets the selected-group count and the patient count.
    const auto r = db.exec(QStringLiteral("update Vyber set SVVyk=:v, SPPac=:p"),
                           {{QStringLiteral(":v"), qlonglong(figures.selectedGroups)},
                            {QStringLiteral(":p"), qlonglong(figures.patients)}});
    if (!r)
        return r.status();
    return tx.commit();
}

Result<std::vector<StatisticalReport::Month>>
StatisticalReport::monthlyGroups(Database& db, const StatPeriod& period, ReferralState state)
{
    // The same steps as computeWithMonths, without the referral counts.
    if (Status s = Workload::checkPeriod(period.from, period.to); !s)
        return s;
    auto groups = groupRows(db);
    if (!groups)
        return groups.status();
    const auto days = groupsByDay(db, period, state);
    if (!days)
        return days.status();
    return months(period, *groups, *days);
}

Result<QString> StatisticalReport::groupCodesText(Database& db)
{
    // The heads are padded to one width, so "(KR  - " lines up with "(LTV - ".
    const std::pair<QString, QString> heads[] = {{QStringLiteral("LTV"), QStringLiteral("(LTV - ")},
                                                 {QStringLiteral("KR"), QStringLiteral("(KR  - ")},
                                                 {QStringLiteral("FT"), QStringLiteral("(FT  - ")}};
    QString text;
    for (const auto& [code, head] : heads) {
        // Lists the procedure codes whose trimmed group code is this one, in code order. Each line
        // reads head, codes joined by commas, then ")" and a newline.
        auto q = db.query(QStringLiteral("select Vykon from VykUziv where trim(Vykaz)=:g order by Vykon"),
                          {{QStringLiteral(":g"), code}});
        if (!q)
            return q.status();
        QStringList codes;
        while (q->next())
            codes << q->value(0).toString().trimmed();
        text += head + codes.join(QLatin1Char(',')) + QStringLiteral(")\n");
    }
    return text;
}

} // namespace velmora::reports
