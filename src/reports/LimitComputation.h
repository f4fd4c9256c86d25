#pragma once

#include "data/Database.h"
#include "reports/LimitTypes.h"

namespace velmora::reports {

// The estimate of the reimbursement cap by the yearly decrees. The per-procedure rows and the per-patient
// summary live in two temporary tables of this connection, so two workstations never see each other's
// rows; every figure is read back as a whole-number aggregate and combined exactly.
class LimitComputation
{
public:
    enum class Period
    {
        Reference,
        Evaluated
    };

    LimitComputation(Database& db, LimitInput input);

    static QString procedureTable() { return QStringLiteral("VypUVx"); }
    static QString summaryTable() { return QStringLiteral("SumVypUVx"); }

    // Periods given and in order, an insurer code that the code list knows, a facility with parameters.
    static Status checkInput(Database& db, const LimitInput& input);
    static Status prepareTables(Database& db);

    // One row per procedure of the period; returns their number. None stops with the Czech message.
    Result<int> fillProcedures(Period period);
    // One row per patient of the rows filled last.
    Status summarize();
    // After the summary of the reference period.
    Result<ReferenceFigures> referenceStep();
    // After the summary of the evaluated period. A cap of 0 leaves the share undefined: a message.
    Result<LimitResult> evaluatedStep(const ReferenceFigures& reference);

    // The four steps in a row, for the terminal and the benchmark.
    Result<LimitResult> run();

private:
    Status markCostly(const ReferenceFigures& reference);

    Database& m_db;
    LimitInput m_input;
};

} // namespace velmora::reports
