#pragma once

#include "data/Database.h"

#include <QDate>
#include <QString>

#include <vector>

namespace velmora::billing {

// A procedure of the facility that no batch has taken although it was performed long before the cut-off
// date: the insurers no longer pay for such procedures, so the batch window shows them before billing.
struct UnbilledProcedure
{
    QString facilityIcz; // of the staff member
    QString kodZP;
    QString birthNumber;
    QString insuranceType; // of the patient
    QDate referralDate;
    QString code;
    QDate date;
    int count = 0;
    int minutes = 0;
    int points = 0;
    QString staff;
    int porD = 0;
};

class UnbilledOverview
{
public:
    // Procedures in no batch, of the facility's staff, performed before the first day counted as recent.
    static Result<std::vector<UnbilledProcedure>> olderThanRecent(Database& db, const QString& facilityIcz,
                                                                  const QDate& cutoff);
    // The first day counted as recent: 92 days before the cut-off date.
    static QDate firstRecentDay(const QDate& cutoff);
};

} // namespace velmora::billing
