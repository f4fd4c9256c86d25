#pragma once

#include "reports/overview/OverviewCriteria.h"
#include "reports/overview/OverviewPages.h"
#include "reports/overview/OverviewQueries.h"
#include "reports/overview/OverviewTotals.h"

#include <array>
#include <memory>
#include <optional>

namespace velmora {

class Database;
class Dataset;

// The overview behind one window: its own selection, the six pages read lazily, their counts and sums.
// A rebuild prepares everything anew and only then replaces what is shown, so a rebuild that fails (a
// time-out, the server gone) leaves the previous pages, totals and selection as they were.
class OverviewEngine
{
public:
    // `fullAccess`: the user may see the financial data (batches, invoices, points).
    OverviewEngine(Database& db, bool fullAccess);
    ~OverviewEngine();
    OverviewEngine(const OverviewEngine&) = delete;
    OverviewEngine& operator=(const OverviewEngine&) = delete;

    bool fullAccess() const { return m_fullAccess; }
    // The last confirmed selection, normalised.
    const OverviewCriteria& selection() const;

    // Normalises the criteria, keeps them as this window's selection and rebuilds every page with its
    // counts and sums; returns the corrected criteria for the window to show. The summary returns to its
    // order by referral count.
    Result<OverviewCriteria> confirm(const OverviewCriteria& criteria);
    Status sortSummary(SummaryOrder order);
    SummaryOrder summaryOrder() const;

    // Lists patients without referrals, referrals without procedures and invoices without a batch (no
    // criterion acts); off again, the pages return to the selection.
    Status setWithoutDependants(bool on);
    bool withoutDependants() const;

    // Null for a page that is not open (financial pages without full access; pages without dependants).
    Dataset* page(OverviewPage page) const;
    // The statement a page was opened with; exports read it again row by row.
    std::optional<OverviewStatement> statement(OverviewPage page) const;
    const OverviewTotals& totals() const;
    // The last rebuild selected a day of next visits (the visits plan prints only then).
    bool hadNextVisitDay() const;
    bool isBuilt() const;

private:
    struct State;
    Status build(State& state, const OverviewCriteria& criteria);
    Status buildWithoutDependants(State& state);
    Status openPage(State& state, OverviewPage page, const OverviewStatement& statement);
    Result<std::vector<QVariant>> firstRow(const QString& sql, const SqlParams& params);
    // Opens a page and reads its counts and sums: `countSelect` ("select count(*), sum(...)") over its rows.
    Result<std::vector<QVariant>> openCounted(State& state, OverviewPage page, const OverviewStatement& statement,
                                              const QString& countSelect);
    Status openSummary(State& state, const OverviewQueries& queries, SummaryOrder order);
    Status failed(const Status& cause) const;

    Database& m_db;
    bool m_fullAccess;
    std::unique_ptr<State> m_shown;
};

} // namespace velmora
