#pragma once

#include "data/Dataset.h"
#include "records/RecordTypes.h"
#include "records/ReferralLimits.h"

#include <optional>

namespace velmora::records {

// Rules of entering a procedure on the patient card: starting and numbering a new one, the checks when
// a field is left (warnings) and before it is written (refusals), the frequency check and the save.
namespace ProcedureRules {

constexpr int kPrivateInsurerFrom = 900; // insurer codes from here on are private payers
inline const QString kPrivateSpecialty = QStringLiteral("999");
constexpr int kMaxDaysAhead = 31;
constexpr int kMaxPoradi = 999;

// Result of the frequency check ("Chyba"): 0 passed, 1/2 first/second limit, 3 both, 4 LTV with 21215.
enum FrequencyResult
{
    Passed = 0,
    FirstPeriod = 1,
    SecondPeriod = 2,
    BothPeriods = 3,
    LtvWith21215 = 4
};
QString frequencyMessage(int chyba);

// Length in days of one frequency period: `count` periods of the letter; 0 means "no check".
int periodDays(int count, const QString& letter);

// The next order number within the referral (1 for its first procedure); may be 1000 when full.
Result<int> nextPoradi(Database& db, int referralId);

struct NewProcedure
{
    Check refusal;   // failed when no procedure may be started
    Procedure row;   // the pre-filled row
    QString vKoment; // comment of the previously current procedure, for F4 in the comment
};

// Starts a new procedure on `referral` (none: the patient has no referral yet), pre-filled from the
// procedure that is current in the list (`previous`, none when the referral has none yet).
Result<NewProcedure> start(Database& db, const std::optional<Referral>& referral,
                           const std::optional<Procedure>& previous, const QString& staff,
                           const QDate& today);

// Checks made when a field is left. They only warn; `tell` receives the range dialog of the date.
Check leaveDatum(const ProcedureEntry& e, const Patient& patient, const Referral& referral,
                 const QDate& today, const MessageFn& tell);
// Warns (never refuses) when a procedure being inserted, or whose date changed, lies after the care
// limit of its referral, or is the referral's first one and lies after the limit for starting therapy.
Status warnReferralLimits(Database& db, const ProcedureEntry& e, const Referral& referral,
                          const ReferralLimits& limits, const MessageFn& tell);
Result<Check> leaveStaff(Database& db, const QString& staff);
Result<Check> leaveVykon(Database& db, const ProcedureEntry& e, const Patient& patient,
                         const Referral& referral);
Result<Check> leavePocet(Database& db, const ProcedureEntry& e);

// The frequency and LTV check of the procedure being inserted or edited.
Result<int> kontrObdVyk(Database& db, const ProcedureEntry& e);

// Every check before a procedure is written, in order. Copies JMinuty and JBody from the procedures in
// use into `e.row` first (0 when the code is not in use).
Result<Check> checkBeforeSave(Database& db, ProcedureEntry& e, const Patient& patient,
                              const Referral& referral, const QDate& today);

// The hooks of every dataset that writes procedures (the card's own and those of the saves below), run
// in the write's transaction. beforePost checks the row against the patient and the referral as stored
// (read in the statement that locks the patient's row, no round trip of their own), checkRow against the
// given ones: the closed-referral guards (passed by a batch move, which is what
// changes a stored row's batch columns), the patient's procedures locked, a taken order number
// replaced, then every check before saving; the minutes and points of the code are copied into the row.
// A refusal names its control (RecordStore's refusal()).
Status beforePost(Dataset& vykony, const QDate& today);
Status checkRow(Dataset& vykony, const Patient& patient, const Referral& referral, const QDate& today);
// After the write: the first procedure's date is the referral's start.
Status afterWrite(Dataset& vykony);

struct Saved
{
    Check refusal;             // failed: nothing was written
    int id = 0;                // the procedure's id
    int ageAtProcedure = -1;   // whole years at the procedure's date; -1 without a date of birth
    bool startDateSet = false; // procedure "001" moved the referral's start
};

// Checks and writes the procedure through a dataset with the hooks above. `e.row` receives the id and
// the copied minutes and points.
Result<Saved> save(Database& db, ProcedureEntry& e, const Patient& patient, const Referral& referral,
                   const QDate& today);

} // namespace ProcedureRules
} // namespace velmora::records
