#pragma once

#include "data/Database.h"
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
    bool asked = true; // false when the user answered No (nothing happened)
    bool done = false;
};

// Moves the procedure `e` (values as on the card; the batch columns are taken from the database) after
// asking. The journal row and the procedure change are written in one transaction: a refused save
// writes neither, and the card keeps the procedure in editing for another try.
Result<Moved> move(Database& db, Kind kind, ProcedureEntry& e, const Patient& patient,
                   const Referral& referral, const QString& staff, const QDate& today, const QDateTime& now,
                   const AskFn& ask, const MessageFn& tell);

} // namespace BatchMoves
} // namespace velmora::records
