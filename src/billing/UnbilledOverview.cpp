/*
 * Finds the facility's procedures that no batch has taken and that were performed before the
 * recent period ending at the cut-off date. firstRecentDay gives that period's first day,
 * olderThanRecent queries with it and turns each row into an UnbilledProcedure with trimmed texts.
 */
#include "billing/UnbilledOverview.h"

#include "data/SqlValue.h"

#include <QSqlQuery>

namespace velmora::billing {

QDate UnbilledOverview::firstRecentDay(const QDate& cutoff)
{
    // Procedures on this day are recent, since the query compares with strict less-than: 92 days
    // before the cut-off is kept out, 93 days before is listed.
    return cutoff.addDays(-92);
}

Result<std::vector<UnbilledProcedure>> UnbilledOverview::olderThanRecent(Database& db, const QString& facilityIcz,
                                                                         const QDate& cutoff)
{
    std::vector<UnbilledProcedure> rows;
    // An invalid cut-off yields an empty list, not an error.
    if (!cutoff.isValid())
        return rows;
    auto q = db.query(
        QStringLiteral("select pr.ICZ, v.KodZP, p.RC, p.TypPoj, z.DatumZad, v.Vykon, v.Datum, v.Pocet, "
                       "v.Pocet*v.JMinuty, v.Pocet*v.JBody, v.RHPrac, v.PorD "
                       "from Vykony v "
                       "join Pacienti p on p.IDPacienta=v.PKPacienta "
                       "join Zadanky z on z.IDZadanky=v.PKZadanky "
                       "join Pracov pr on pr.Kod=v.RHPrac "
                       "where v.Davka=:none and pr.ICZ=:icz and v.Datum<:recent "
                       "order by v.KodZP, v.Datum, v.IDVykonu"),
        {{QStringLiteral(":none"), QStringLiteral("000000")},
         {QStringLiteral(":icz"), facilityIcz},
         {QStringLiteral(":recent"), firstRecentDay(cutoff)}});
    // A failed query returns its status and no rows.
    if (!q)
        return q.status();
    while (q->next()) {
        UnbilledProcedure r;
        r.facilityIcz = q->value(0).toString().trimmed();
        r.kodZP = q->value(1).toString().trimmed();
        r.birthNumber = q->value(2).toString().trimmed();
        r.insuranceType = q->value(3).toString().trimmed();
        r.referralDate = dateOf(q->value(4));
        r.code = q->value(5).toString().trimmed();
        r.date = dateOf(q->value(6));
        r.count = q->value(7).toInt();
        // Minutes and points arrive already multiplied by the count in the query.
        r.minutes = q->value(8).toInt();
        r.points = q->value(9).toInt();
        r.staff = q->value(10).toString().trimmed();
        r.porD = q->value(11).toInt();
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace velmora::billing
