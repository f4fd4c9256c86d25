#include "reports/engine/StaffReport.h"

#include "data/Database.h"
#include "reports/engine/MemoryReportData.h"

namespace velmora {

// Fills data with the two datasets of the staff list: Param, which holds the facility, and Pracov,
// which holds the staff, ordered by Kod. The facility is first looked up by SmlZariz. If no row
// matches, the first Param row by IDParam is loaded under the same dataset name, so the header is
// not left empty. Each query failure returns its status at once.
Status StaffReport::load(Database& db, const QString& facilityIcz, MemoryReportData& data)
{
    const QString facilityColumns =
        QStringLiteral("select Nazev, DodNaz, Ulice, PSC, Misto, ICO, SmlZariz, SmlPrac, Telefon, Mail from Param");
    auto facility = db.query(facilityColumns + QStringLiteral(" where SmlZariz = :icz order by IDParam"),
                             {{QStringLiteral(":icz"), facilityIcz}});
    if (!facility)
        return facility.status();
    data.addQuery(QStringLiteral("Param"), *facility);
    if (data.rowCount(QStringLiteral("Param")) == 0) {
        facility = db.query(facilityColumns + QStringLiteral(" order by IDParam limit 1"));
        if (!facility)
            return facility.status();
        data.addQuery(QStringLiteral("Param"), *facility);
    }

    auto staff = db.query(QStringLiteral("select Kod, Titul, Prijmeni, Jmeno, Odbornost, ICZ, SmlPrac, UzP "
                                         "from Pracov order by Kod"));
    if (!staff)
        return staff.status();
    data.addQuery(QStringLiteral("Pracov"), *staff);
    return {};
}

} // namespace velmora
