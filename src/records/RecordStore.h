#pragma once

#include "data/Database.h"
#include "data/SqlValue.h"
#include "records/RecordTypes.h"

namespace velmora::records {

// Reading and writing the card's rows as value structs. Codes come back without their padding blanks.
Result<Patient> loadPatient(Database& db, int id);
Result<Referral> loadReferral(Database& db, int id);
Result<Procedure> loadProcedure(Database& db, int id);

// Inserts (id 0, the new id is stored back) or updates the row as it stands, with no checks.
Status writeProcedure(Database& db, Procedure& p);
Status writeReferral(Database& db, Referral& r);

} // namespace velmora::records
