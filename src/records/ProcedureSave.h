#pragma once

#include "records/ProcedureRules.h"

namespace velmora::records::ProcedureRules {

// The checks and the write of a procedure inside the caller's transaction, without the referral-state
// guards of save(): a batch move changes procedures of closed referrals too.
Result<Saved> saveChecked(Database& db, ProcedureEntry& e, const Patient& patient, const Referral& referral,
                          const QDate& today);

} // namespace velmora::records::ProcedureRules
