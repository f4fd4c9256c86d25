/*
 * Loads and saves the reimbursement window's inputs, kept in two tables of one row each. UlozPar1
 * holds the insurer and both periods, and UlozPar2 the three figures of the point-value check.
 * load reads each table's first row and falls back to fixed defaults when UlozPar1 is missing or
 * marked with kNeverUsed. save updates each table and inserts a row when the update touched none,
 * all in one transaction.
 */
#include "reports/ShbParameters.h"

#include <tuple>

namespace velmora::reports {

namespace {

const QString kNeverUsed = QStringLiteral("00000000");

// An invalid date becomes a typed null QDate variant, so the column gets SQL null.
QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

// A null gives an invalid date, and a date-time gives its date part. Anything else is read as the
// first ten characters of its text in ISO form, so "2012-07-01 00:00:00" gives 1 July 2012; text
// that does not parse gives an invalid date.
QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

Result<ShbParameters> ShbParameters::load(Database& db, const QString& facilityIcz)
{
    ShbParameters p;
    // The ICZ comes from the caller; the stored SHB_ICZ is only checked against the marker.
    p.facilityIcz = facilityIcz;
    auto first = db.query(QStringLiteral(
        "select SHB_ICZ, SHB_ZP, SHB_DatOdRo, SHB_DatDoRo, SHB_DatOdHo, SHB_DatDoHo from UlozPar1"));
    if (!first)
        return first.status();
    // A missing row counts as never used, the same as the marker.
    const bool stored = first->next() && first->value(0).toString().trimmed() != kNeverUsed;
    if (stored) {
        p.insurer = first->value(1).toString().trimmed();
        p.referenceFrom = dateOf(first->value(2));
        p.referenceTo = dateOf(first->value(3));
        p.evaluatedFrom = dateOf(first->value(4));
        p.evaluatedTo = dateOf(first->value(5));
    } else {
        p.insurer = QStringLiteral("111");
        p.referenceFrom = QDate(2010, 7, 1);
        p.referenceTo = QDate(2010, 12, 31);
        p.evaluatedFrom = QDate(2012, 7, 1);
        p.evaluatedTo = QDate(2012, 12, 31);
    }
    // Without a UlozPar2 row the three figures stay 0.
    auto second = db.query(QStringLiteral("select SHB_PBRo, SHB_PORo, SHB_POHo from UlozPar2"));
    if (!second)
        return second.status();
    if (second->next()) {
        p.pbRo = second->value(0).toLongLong();
        p.poRo = second->value(1).toLongLong();
        p.poHo = second->value(2).toLongLong();
    }
    return p;
}

Status ShbParameters::save(Database& db) const
{
    // Every failure below returns before commit, so commit is reached only after both rows are
    // written.
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // The insurer is trimmed as load trims it.
    const SqlParams first{{QStringLiteral(":icz"), facilityIcz},
                          {QStringLiteral(":zp"), insurer.trimmed()},
                          {QStringLiteral(":odro"), dateOrNull(referenceFrom)},
                          {QStringLiteral(":doro"), dateOrNull(referenceTo)},
                          {QStringLiteral(":odho"), dateOrNull(evaluatedFrom)},
                          {QStringLiteral(":doho"), dateOrNull(evaluatedTo)}};
    const SqlParams second{{QStringLiteral(":icz"), facilityIcz},
                           {QStringLiteral(":pb"), qlonglong(pbRo)},
                           {QStringLiteral(":por"), qlonglong(poRo)},
                           {QStringLiteral(":poh"), qlonglong(poHo)}};
    // The tables hold one row each; a database that lost it gets it back.
    for (const auto& [update, insert, params] :
         {std::tuple{
              QStringLiteral("update UlozPar1 set SHB_ICZ=:icz, SHB_ZP=:zp, SHB_DatOdRo=:odro, "
                             "SHB_DatDoRo=:doro, SHB_DatOdHo=:odho, SHB_DatDoHo=:doho"),
              QStringLiteral("insert into UlozPar1 (SHB_ICZ, SHB_ZP, SHB_DatOdRo, SHB_DatDoRo, SHB_DatOdHo, "
                             "SHB_DatDoHo) values (:icz, :zp, :odro, :doro, :odho, :doho)"),
              first},
          std::tuple{
              QStringLiteral("update UlozPar2 set SHB_ICZ=:icz, SHB_PBRo=:pb, SHB_PORo=:por, SHB_POHo=:poh"),
              QStringLiteral("insert into UlozPar2 (SHB_ICZ, SHB_PBRo, SHB_PORo, SHB_POHo) "
                             "values (:icz, :pb, :por, :poh)"),
              second}}) {
        // The update has no where clause and rewrites every row present. A count of 0 affected
        // rows means the row is gone, and the insert puts it back with the same parameters.
        const auto r = db.exec(update, params);
        if (!r)
            return r.status();
        if (*r == 0)
            if (auto i = db.exec(insert, params); !i)
                return i.status();
    }
    // The commit's status is the result.
    return tx.commit();
}

} // namespace velmora::reports
