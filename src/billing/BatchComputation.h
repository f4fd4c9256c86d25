#pragma once

#include "billing/BatchTypes.h"
#include "data/Database.h"

#include <vector>

namespace velmora::billing {

// The pre-computation of the batches: one row per insurer with the ticks and the sums of what a
// regular and a corrective batch would take. The rows live in a temporary table of this connection,
// so each workstation computes apart and opening the batch window elsewhere empties nothing here.
// The window's grid reads and ticks `workTable()` directly; it has the columns of `VypDav`.
class BatchComputation
{
public:
    explicit BatchComputation(Database& db);

    static QString workTable();

    // A fresh row for every insurer (code, district, abbreviation, name, point value), nothing ticked,
    // every sum 0.
    Status prepare();
    // Ticks or clears the regular and the corrective tick of every row (Ctrl+A, Ctrl+N).
    Status tickAll(bool regular, bool corrective);
    // Ticks or clears one tick of one insurer; an insurer without a row is refused.
    Status tick(const QString& kodZP, BatchKind kind, bool on);
    // Fills the sums of the ticked rows with the unbilled procedures of `request`; unticked rows get 0.
    Status compute(const BatchRequest& request);

    Result<std::vector<InsurerLine>> lines() const;
    static Money total(const std::vector<InsurerLine>& lines);

    // The conditions a procedure of `Vykony` meets to be taken by a batch of `request` of `kind`;
    // binds :icz, :typ and :after (see `bind`). Counting and marking use the same text, so a batch
    // takes exactly what the computation counted.
    static QString eligible(BatchKind kind);
    static void bind(SqlParams& params, const BatchRequest& request);

private:
    Database& m_db;
};

} // namespace velmora::billing
