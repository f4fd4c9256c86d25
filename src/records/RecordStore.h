#pragma once

#include "data/Dataset.h"
#include "data/SqlValue.h"
#include "records/RecordTypes.h"

#include <memory>

namespace velmora::records {

// Reading the card's rows as value structs. Codes come back without their padding blanks.
Result<Patient> loadPatient(Database& db, int id);
Result<Referral> loadReferral(Database& db, int id);
Result<Procedure> loadProcedure(Database& db, int id);
// The columns those read, for a statement that reads a patient or a referral along with other things
// (`alias` names the table), and the struct from them, starting at column `first`.
QString patientColumns(const QString& alias);
QString referralColumns(const QString& alias);
inline constexpr int kPatientColumnCount = 5;
Patient patientAt(const QSqlQuery& q, int first);
Referral referralAt(const QSqlQuery& q, int first);

// Procedures and referrals are written only through a dataset over their table: the card's own, or one
// opened here on a single row. An update writes just the changed columns and finds its row only while
// those, and a procedure's batch columns, still hold what was read; otherwise it is refused with the
// dataset's conflict message. The rules run as the dataset's hooks, in the write's transaction.
Status setUpProcedures(Dataset& vykony);
// A procedure's batch state, which the batches and the batch moves change.
const QStringList& batchColumns();
// The stored row `id`, in editing; id 0 gives an empty dataset with a new row being inserted.
Result<std::unique_ptr<Dataset>> editProcedure(Database& db, int id);
Result<std::unique_ptr<Dataset>> editReferral(Database& db, int id);

// The row under the cursor as a value struct, and back into the row being edited. Only columns whose
// value differs are assigned; a procedure's batch columns only into a new row or when `batch` is set
// (a batch move), never from what a window showed.
Patient patientOf(const Dataset& pacienti);
Procedure procedureOf(const Dataset& vykony);
Referral referralOf(const Dataset& zadanky);
Status assignProcedure(Dataset& vykony, const Procedure& p, bool batch);
Status assignReferral(Dataset& zadanky, const Referral& r);

// A check's verdict as a hook's refusal: its message, the control to focus in the dataset's "focus"
// property and whether it is shown in a box in its "dialog" property (CardData::refuse's convention).
// verdictOf reads them back.
Status refusal(Dataset& d, const Check& c);
Check verdictOf(Dataset& d, const Status& refused);

// Writes the struct's row through a dataset with the given hooks: a new row (id 0, the new id is
// stored back) whole, a stored one in the columns that differ from it.
Status writeProcedure(Database& db, Procedure& p, const Dataset::Check& beforePost = {},
                      const Dataset::Check& afterWrite = {});
Status writeReferral(Database& db, Referral& r, const Dataset::Check& beforePost = {});

} // namespace velmora::records
