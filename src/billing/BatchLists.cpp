/*
 * Builds the parameterised SQL over DavkyZP for the batch lists. A shared helper limits every
 * query except `all` to one facility's ICZ. It then adds an optional raw condition and an optional
 * insurer filter, and ends with the order clause. The public builders choose only the condition
 * and the order.
 */
#include "billing/BatchLists.h"

namespace velmora::billing {

namespace {

// `condition` and `order` go into the SQL as text, while the facility and insurer are bound as
// parameters. An insurer that is blank after trimming adds no KodZP filter, so " 111 " binds ":zp"
// as "111" and "  " lists every insurer.
BatchLists::Query ofFacility(const QString& facilityIcz, const QString& condition, const QString& order,
                             const QString& insurer = {})
{
    BatchLists::Query q;
    q.sql = QStringLiteral("select * from DavkyZP where ICZ=:icz");
    q.params.insert(QStringLiteral(":icz"), facilityIcz);
    if (!condition.isEmpty())
        q.sql += QStringLiteral(" and ") + condition;
    if (!insurer.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" and KodZP=:zp");
        q.params.insert(QStringLiteral(":zp"), insurer.trimmed());
    }
    q.sql += QStringLiteral(" order by ") + order;
    return q;
}

const QString kNewestNumberFirst = QStringLiteral("Davka desc");

} // namespace

BatchLists::Query BatchLists::createdOn(const QString& facilityIcz, const QDate& date)
{
    Query q = ofFacility(facilityIcz, QStringLiteral("Datum=:datum"), QStringLiteral("Davka"));
    q.params.insert(QStringLiteral(":datum"), date);
    return q;
}

BatchLists::Query BatchLists::forPicker(const QString& facilityIcz, PickerMode mode, const QString& insurer)
{
    if (mode == PickerMode::AllByDate)
        return ofFacility(facilityIcz, {}, QStringLiteral("Datum desc, Davka"), insurer);
    // The WithoutInvoice mode: regular batches (Druh '1') whose Faktura flag is 0, with the
    // highest batch number first.
    return ofFacility(facilityIcz, QStringLiteral("Druh='1' and Faktura=0"), kNewestNumberFirst, insurer);
}

BatchLists::Query BatchLists::regularOf(const QString& facilityIcz, const QString& insurer)
{
    return ofFacility(facilityIcz, QStringLiteral("Druh='1'"), kNewestNumberFirst, insurer);
}

BatchLists::Query BatchLists::allRegular(const QString& facilityIcz)
{
    return ofFacility(facilityIcz, QStringLiteral("Druh='1'"), kNewestNumberFirst);
}

BatchLists::Query BatchLists::all()
{
    // Has no WHERE clause and no parameters, so batches of every facility come back, in the
    // server's order.
    return {QStringLiteral("select * from DavkyZP"), {}};
}

} // namespace velmora::billing
