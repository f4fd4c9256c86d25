#pragma once

#include "data/Result.h"

namespace velmora {

class Dataset;
class TDmVelmora;

// Start values, checks before saving, normalisation and the refusal messages of the code lists. Each is
// a function of the dataset's current record, so a test can call it without a window. A failed check
// is a Status carrying its message; the dataset then keeps the record in editing.
namespace RecordChecks {

void startLekar(Dataset& lekari, const QString& pickedIcz);
void startPracov(Dataset& pracov);
void startVykU(Dataset& vykU);

Status checkLekar(Dataset& lekari);
// Failures name the control that gets the focus in the dataset's "focus" property.
Status checkZdrPoj(Dataset& zdrPoj);
Status checkPracov(Dataset& pracov);
Status checkVykU(Dataset& vykU);
Status checkVykZ(Dataset& vykZ);
// Normalisation only; never refuses.
Status normaliseParam(Dataset& param);

// The warning after saving a staff member without a facility; empty when there is none.
QString warningAfterPostPracov(Dataset& pracov);
// The last staff member is never deleted: he becomes an administrator instead.
Status beforeDeletePracov(Dataset& pracov);

// Binds all of the above, and the Czech messages for the server's refusals, to the data module.
void attach(TDmVelmora& dm);

} // namespace RecordChecks
} // namespace velmora
