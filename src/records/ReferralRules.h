#pragma once

#include "data/Dataset.h"
#include "data/Money.h"
#include "records/RecordTypes.h"
#include "records/ReferralLimits.h"

#include <optional>

namespace velmora::records {

// Rules of referrals on the patient card: starting one, the yearly amount indicator, the field rules,
// the save with the change of insurer, ending and closing, and what may change on its procedures.
namespace ReferralRules {

struct NewReferral
{
    Referral row;
    bool newPatient = false;
};

// Starts a referral of `patient`; asks "Je to nový pacient ?" when it is the patient's first one.
Result<NewReferral> start(Database& db, const Patient& patient, const QString& staff, const AskFn& ask);

enum class IndicatorColour
{
    Green,
    Yellow,
    OrangeRed
};

struct YearlyAmount
{
    Money sum;
    Money limit;
    int year = 0;
    IndicatorColour colour = IndicatorColour::Green;
    QString text; // "800 / 1000 Kč pro 2026"
};

// The patient's amount this year against the insurer's yearly limit per birth number; nothing when the
// insurer sets no limit or its year is before 2000.
Result<std::optional<YearlyAmount>> yearlyAmount(Database& db, const Patient& patient, const QDate& today);
// The same with the insurer's limit (KcMaxRc) and its year (KcMaxRok, blank for this year) already known.
Result<std::optional<YearlyAmount>> yearlyAmount(Database& db, const Patient& patient, qint64 limit,
                                                 const QString& limitYear, const QDate& today);
IndicatorColour indicatorColour(Money sum, Money limit);

// Field rules (warnings). `inserting` tells a new referral from an edited one; a new one older than the
// booking limit of its issue date is warned about.
Check leaveDatumZad(const QDate& datumZad, bool inserting, const QDate& today, const ReferralLimits& limits,
                    const MessageFn& tell);
Result<Check> leaveLekar(Database& db, const QString& icz, const MessageFn& tell);
// The guarantor to show when the field is entered: the treating doctor's while inserting with none.
QString enterGarant(const Referral& r, bool inserting);
Result<Check> leaveGarant(Database& db, const QString& icz, const MessageFn& tell);
Result<Check> leaveZadZP(Database& db, const Referral& r);
Result<Check> leaveZadPrac(Database& db, const QString& staff);
Result<Check> leaveDiagZ(Database& db, const QString& code);
Result<Check> leaveDiag(Database& db, const QString& code, const QString& control);
// Closing: Uzavrena follows UzavDne; a closed referral without an end gets its newest procedure's date.
Status leaveUzavReh(Database& db, Referral& r);

// The save checks in order (refusals) without writing anything.
Result<Check> checkBeforeSave(Database& db, Referral& r);

// The hook of every dataset that writes referrals, run in the write's transaction: the save checks (a
// refusal names its control, RecordStore's refusal()), then a changed insurer: applied to all the
// referral's procedures after asking, or refused while any of them was ever billed, the old insurer then
// kept. `previousInsurer` is the insurer when editing began (empty for a new referral); beforePost takes
// it from the row as read.
Status beforePost(Dataset& zadanky, const AskFn& ask, const MessageFn& tell);
Status checkRow(Dataset& zadanky, const QString& previousInsurer, const AskFn& ask, const MessageFn& tell,
                bool* insurerChanged);

struct Saved
{
    Check refusal;
    bool insurerChanged = false; // the procedures now carry the new insurer
};

// Checks and writes the referral through a dataset with the hook above; referral and procedures change
// in one transaction.
Result<Saved> save(Database& db, Referral& r, const QString& previousInsurer, const AskFn& ask,
                   const MessageFn& tell);

struct EditPermission
{
    bool allowed = true;
    bool valueFieldsReadOnly = false; // date, staff, code and count
    QStringList messages;             // dialogs shown, in order
};

// What may change on a procedure when its editing starts (outside a batch move).
EditPermission canEditProcedure(const Procedure& p, const Referral& r);
Check canDeleteProcedure(const Procedure& p, const Referral& r);

} // namespace ReferralRules
} // namespace velmora::records
