#pragma once

#include "data/Database.h"

namespace velmora::billing {

// Cancels a batch in one named transaction "Davka" marked "zcd:" + number: the batch keeps its row and
// number with the kind "X", and its procedures leave it with one batch fewer in `PorD`, so a corrective
// batch's procedures stay released for correction and a regular batch's become unbilled again.
// The batch file stays as it is; marking the cover is the caller's part, whatever the outcome.
class BatchCancellation
{
public:
    // On success the message to show; on failure why nothing changed.
    static Result<QString> cancel(Database& db, const QString& number);
};

} // namespace velmora::billing
