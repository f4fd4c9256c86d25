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
//
// A rebuild counts and sums every page in one statement and reads only the first rows of each page;
// further rows are read as they are shown (Dataset's ordered paging). The summary of frequent patients
// groups the procedures of the whole selected period, so it is read only when first asked for: by
// buildSummary(), or by page(Summary) and totals(), which read it then if it is still waiting.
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
    // The summary is read here if it still waits.
    Dataset* page(OverviewPage page) const;
    // Reads the summary of the last rebuild if it still waits (page and totals).
    Status buildSummary();
    bool summaryWaiting() const;
    // The statement a page was opened with; exports read it again row by row.
    std::optional<OverviewStatement> statement(OverviewPage page) const;
    // Every figure; the summary's are read here if they still wait.
    const OverviewTotals& totals() const;
    // The figures read so far: the summary's are 0 while it waits.
    const OverviewTotals& knownTotals() const;
    // The last rebuild selected a day of next visits (the visits plan prints only then).
    bool hadNextVisitDay() const;
    bool isBuilt() const;

private:
    struct State;
    Status build(State& state, const OverviewCriteria& criteria);
    Status buildWithoutDependants(State& state);
    // Opens a page on its first rows; `rows`: its row count when already counted.
    Status openPage(State& state, OverviewPage page, const OverviewStatement& statement, qint64 rows = -1);
    // The counts and sums of the pages: each `head` ("select count(*), sum(...)") over its page's rows,
    // all in one statement; the values in order.
    Result<std::vector<QVariant>> counts(const std::vector<std::pair<const OverviewStatement*, QString>>& heads);
    Status openSummary(State& state, const OverviewQueries& queries, SummaryOrder order);
    void waitingSummary() const;
    Status failed(const Status& cause) const;

    Database& m_db;
    bool m_fullAccess;
    std::unique_ptr<State> m_shown;
};

} // namespace velmora
