#pragma once

#include "data/Result.h"

#include <QString>

namespace velmora {

class Database;
class MemoryReportData;

// Data of the staff list "Pracovnici": the dataset Pracov (every staff member by code; never the
// passwords) and the one-row dataset Param (the facility printed in the header).
class StaffReport
{
public:
    static QString name() { return QStringLiteral("Pracovnici"); }
    // The facility is the Param row of `facilityIcz`, else the first facility.
    static Status load(Database& db, const QString& facilityIcz, MemoryReportData& data);
};

} // namespace velmora
