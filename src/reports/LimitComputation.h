#pragma once

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Money.h"
#include "reports/LimitTypes.h"

namespace velmora::reports {

// Which patients of the summary are shown.
enum class SummaryFilter
{
    All,
    SelectedDiagnoses, // VD1 or VD2
    NoAddedDiagnosis,  // VD2=0
    Vd3,
    Costly // MNPac
};

// The sums of the summary's shown patients.
struct SummaryTotals
{
    std::int64_t patients = 0;
    std::int64_t vd1 = 0;
    std::int64_t vd2 = 0;
    std::int64_t vd3 = 0;
    std::int64_t count = 0;
    std::int64_t points = 0;
    Money amount;
    std::int64_t kn1 = 0;
    std::int64_t kn2 = 0;
    std::int64_t costly = 0;
};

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

    // The rows and the summary for the window's grid, read a page at a time as it is scrolled: the rows
    // by birth number and date (`count` as fillProcedures returned it), the summary by birth number.
    static QStringList rowFields();
    static QStringList summaryFields();
    static Status openRows(Dataset& rows, qint64 count);
    static Status openSummary(Dataset& rows, SummaryFilter filter);
    static Result<SummaryTotals> summaryTotals(Database& db, SummaryFilter filter);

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
    static QString condition(SummaryFilter filter);
    Status markCostly(const ReferenceFigures& reference);

    Database& m_db;
    LimitInput m_input;
};

} // namespace velmora::reports
