#pragma once

#include "data/Database.h"

#include <QDate>

namespace velmora::reports {

// The stored inputs of the reimbursement window: the rows of `UlozPar1` (insurer and the two periods)
// and `UlozPar2` (the three figures of the point-value check), one row each.
struct ShbParameters
{
    QString facilityIcz;
    QString insurer;
    QDate referenceFrom;
    QDate referenceTo;
    QDate evaluatedFrom;
    QDate evaluatedTo;
    std::int64_t pbRo = 0;
    std::int64_t poRo = 0;
    std::int64_t poHo = 0;

    // The stored rows for `facilityIcz`; a database never used here gives insurer "111", the reference
    // period 1.7.-31.12.2010 and the evaluated period 1.7.-31.12.2012.
    static Result<ShbParameters> load(Database& db, const QString& facilityIcz);
    // Writes both rows in one transaction.
    Status save(Database& db) const;
};

} // namespace velmora::reports
