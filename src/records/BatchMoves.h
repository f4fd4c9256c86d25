#pragma once

#include "data/Dataset.h"
#include "records/RecordTypes.h"

namespace velmora::records {

// Taking a billed procedure out of its batch: "O" into the next corrective batch, "B" back into the
// next regular batch. Each move writes a journal row into VykOpr.
namespace BatchMoves {

enum class Kind
{
    Corrective,
    Regular
}; // "O", "B"

struct Buttons
{
    bool corrective = false; // BbDoOpr
    bool regular = false;    // BbDoBez
};

// Which move buttons the procedure's batch state and the access right ("U" user, "A" administrator) enable.
Buttons enabled(const Procedure& p, const QString& right);

struct Moved
{
    Check refusal;     // the conflict message, or a check refusing the procedure's save
    bool asked = true;         // false when the user answered No (nothing happened)
    bool done = false;
    bool saveRefused = false;  // the row's own save refused, its dataset's message function told why
};

// Takes the procedure under the cursor of `v` out of its batch without asking: writes the journal row
// with the procedure as stored, then the row itself with its batch columns changed, through the
// dataset's own write and hooks, in one transaction (a savepoint inside a caller's). A procedure never
// billed (PorD 0) is refused with the conflict message, and so is a row whose batch columns as read
// differ from the stored ones (another workstation billed or moved it: Refresh shows it); a refused save
// writes neither and leaves the row in editing with the batch state it was read with.
Result<Moved> release(Kind kind, Dataset& v, const Patient& patient, const Referral& referral,
                      const QString& staff, const QDateTime& now);
// The card's move of the procedure under the cursor of `vykony`: asks, releases it as above (every
// check of its save runs as the dataset's hooks) and says where it goes.
Result<Moved> moveRow(Kind kind, Dataset& vykony, const Patient& patient, const Referral& referral,
                      const QString& staff, const QDateTime& now, const AskFn& ask, const MessageFn& tell);
// The same for the procedure `e` (the values typed; the batch columns are taken from the database),
// checked against `patient` and `referral`.
Result<Moved> move(Database& db, Kind kind, ProcedureEntry& e, const Patient& patient,
                   const Referral& referral, const QString& staff, const QDate& today, const QDateTime& now,
                   const AskFn& ask, const MessageFn& tell);

} // namespace BatchMoves
} // namespace velmora::records
