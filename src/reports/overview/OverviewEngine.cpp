/*
 * Builds and holds the result pages of an overview window. One State holds six page datasets,
 * their statements, the totals, and the criteria they came from. confirm() and
 * setWithoutDependants() build a fresh State and swap it in only on success, so a failed query
 * leaves the shown results in place. build() first reads chain values from the first procedure and
 * batch, then runs one combined counting query for all pages, then opens each page with its known
 * row count. The summary page is marked waiting and runs on the first accessor that needs it.
 */
#include "reports/overview/OverviewEngine.h"

#include "data/Database.h"
#include "data/Dataset.h"

#include <QSqlRecord>

namespace velmora {

namespace {

// A SQL sum over no rows is null, so nullopt tells "no rows" apart from a real 0.
std::optional<qint64> sumOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Amounts are summed by the server in whole haléře, never as floating point.
const QString kBatchAmount = QStringLiteral("sum(Body*cast(round(HodBodu*100) as bigint))");
const QString kInvoiceAmount = QStringLiteral("sum(cast(round(Faktury.Celkem*100) as bigint))");

// The tables each page reads from, handed to its Dataset.
QStringList sourceTables(OverviewPage page)
{
    switch (page) {
    case OverviewPage::Patients: return {QStringLiteral("Pacienti")};
    case OverviewPage::Referrals: return {QStringLiteral("Zadanky"), QStringLiteral("Pacienti"), QStringLiteral("Lekari")};
    case OverviewPage::Procedures: return {QStringLiteral("Vykony"), QStringLiteral("Pacienti"), QStringLiteral("Zadanky")};
    case OverviewPage::Batches: return {QStringLiteral("DavkyZP")};
    case OverviewPage::Invoices: return {QStringLiteral("Faktury"), QStringLiteral("DavkyZP")};
    case OverviewPage::Summary: return {QStringLiteral("Pacienti")};
    }
    return {};
}

} // namespace

// Both arrays are indexed by size_t(OverviewPage). A page left null was not built in this state;
// for example, without-dependants mode has no procedures, batches or summary.
struct OverviewEngine::State
{
    std::array<std::unique_ptr<Dataset>, 6> pages;
    std::array<std::optional<OverviewStatement>, 6> statements;
    OverviewTotals totals;
    OverviewCriteria selection = OverviewCriteria::initial();
    SummaryOrder order = SummaryOrder::ByCount;
    bool nextVisitDay = false;
    bool withoutDependants = false;
    bool built = false;
    bool summaryWaiting = false; // built, but its summary not read yet
};

// The first shown state is empty and not built, with the initial criteria.
OverviewEngine::OverviewEngine(Database& db, bool fullAccess)
    : m_db(db), m_fullAccess(fullAccess), m_shown(std::make_unique<State>())
{
}

OverviewEngine::~OverviewEngine() = default;

const OverviewCriteria& OverviewEngine::selection() const { return m_shown->selection; }
SummaryOrder OverviewEngine::summaryOrder() const { return m_shown->order; }
bool OverviewEngine::withoutDependants() const { return m_shown->withoutDependants; }
bool OverviewEngine::hadNextVisitDay() const { return m_shown->nextVisitDay; }
bool OverviewEngine::isBuilt() const { return m_shown->built; }
bool OverviewEngine::summaryWaiting() const { return m_shown->summaryWaiting; }

// totals() may run the waiting summary query to fill the frequent-patient figures; knownTotals()
// never queries.
const OverviewTotals& OverviewEngine::totals() const
{
    waitingSummary();
    return m_shown->totals;
}

const OverviewTotals& OverviewEngine::knownTotals() const
{
    return m_shown->totals;
}

Dataset* OverviewEngine::page(OverviewPage page) const
{
    if (page == OverviewPage::Summary)
        waitingSummary();
    // Only the Summary page is deferred; every other page is either opened by the build or left
    // null.
    return m_shown->pages[size_t(page)].get();
}

// The accessors promise the summary: read it on their first call. A failure leaves it waiting (no rows,
// no figures), and buildSummary() tells why.
void OverviewEngine::waitingSummary() const
{
    // The failure status is dropped here; the summary stays waiting and the next accessor tries
    // again.
    if (m_shown->summaryWaiting)
        const_cast<OverviewEngine*>(this)->buildSummary();
}

Status OverviewEngine::buildSummary()
{
    State& state = *m_shown;
    if (!state.summaryWaiting)
        return {};
    // The first read always uses ByCount, the order of the statement build() stored; sortSummary
    // changes it later.
    if (Status s = openSummary(state, OverviewQueries(m_db.dialect(), state.selection), SummaryOrder::ByCount); !s)
        return failed(s);
    state.summaryWaiting = false;
    return {};
}

std::optional<OverviewStatement> OverviewEngine::statement(OverviewPage page) const
{
    return m_shown->statements[size_t(page)];
}

Status OverviewEngine::failed(const Status& cause) const
{
    QString why;
    // The message is chosen from the database's last error kind: busy, timeout, or otherwise the
    // cause itself while the connection is open. The added note about previous results holds
    // because callers swap in a new State only on success.
    switch (m_db.lastErrorKind()) {
    case SqlErrorKind::Busy: why = Database::busyMessage(); break;
    case SqlErrorKind::Timeout: why = QStringLiteral("Databáze neodpověděla včas."); break;
    default: why = m_db.isOpen() ? cause.message() : QStringLiteral("Spojení s databází není k dispozici."); break;
    }
    return Status::failure(QStringLiteral("Přehledy se nepodařilo přepočítat: %1\nZůstávají zobrazeny předchozí výsledky.")
                               .arg(why));
}

// Refusals from normalised() are returned as they are, without the recalculation wording. On
// success the normalised criteria are returned so the window can show what was actually applied.
Result<OverviewCriteria> OverviewEngine::confirm(const OverviewCriteria& criteria)
{
    const auto normal = criteria.normalised();
    if (!normal)
        return normal;
    auto fresh = std::make_unique<State>();
    if (Status s = build(*fresh, *normal); !s)
        return failed(s);
    m_shown = std::move(fresh);
    return *normal;
}

Status OverviewEngine::setWithoutDependants(bool on)
{
    // Switching the mode off rebuilds every page from scratch with the shown criteria.
    if (!on)
        return confirm(m_shown->selection).status();
    auto fresh = std::make_unique<State>();
    fresh->selection = m_shown->selection;
    if (Status s = buildWithoutDependants(*fresh); !s)
        return failed(s);
    m_shown = std::move(fresh);
    return {};
}

// With no sort, the statement's full text is used. With a sort, the dataset pages through rows in
// that order. A non-negative rows value is given to it as the known count, so the dataset does not
// have to count them again.
Status OverviewEngine::openPage(State& state, OverviewPage page, const OverviewStatement& statement, qint64 rows)
{
    auto ds = std::make_unique<Dataset>(m_db);
    ds->setSourceTables(sourceTables(page));
    if (const QString key = OverviewPages::keyField(page); !key.isEmpty())
        if (Status s = ds->setKeyFields({key}); !s)
            return s;
    if (statement.sort.empty()) {
        ds->setSql(statement.text(), statement.params);
    } else {
        // Read in parts in the page's order: no list of every key at opening.
        std::vector<Dataset::OrderColumn> order;
        for (const OverviewStatement::Sort& key : statement.sort)
            order.push_back({key.column, key.descending});
        if (Status s = ds->setOrderedPaging(order); !s)
            return s;
        ds->setSql(statement.unorderedText(), statement.params);
        if (rows >= 0)
            ds->setKnownRowCount(rows);
    }
    if (Status s = ds->open(); !s)
        return s;
    // The state gets the page and its statement only after the open succeeds.
    state.pages[size_t(page)] = std::move(ds);
    state.statements[size_t(page)] = statement;
    return {};
}

Result<std::vector<QVariant>> OverviewEngine::counts(const std::vector<std::pair<const OverviewStatement*, QString>>& heads)
{
    // All statements' parameters are merged into one map; a name used by two statements keeps the
    // value of the later one.
    SqlParams params;
    for (const auto& head : heads)
        for (auto it = head.first->params.cbegin(); it != head.first->params.cend(); ++it)
            params.insert(it.key(), it.value());
    auto q = m_db.query(OverviewStatement::countsText(heads), params);
    if (!q)
        return q.status();
    std::vector<QVariant> values;
    // Only the first result row is read, column by column in the order of heads; an empty result
    // gives an empty vector, which the callers refuse by its size.
    if (q->next())
        for (int i = 0; i < q->record().count(); ++i)
            values.push_back(q->value(i));
    return values;
}

Status OverviewEngine::openSummary(State& state, const OverviewQueries& queries, SummaryOrder order)
{
    const OverviewStatement summary = queries.summary(order);
    if (Status s = openPage(state, OverviewPage::Summary, summary); !s)
        return s;
    // The summary is read whole, so its totals come from its rows without running it twice.
    Dataset& rows = *state.pages[size_t(OverviewPage::Summary)];
    // frequentPatients is the summary's row count and frequentReferrals the sum of its Pocet
    // column.
    state.totals.frequentPatients = rows.recordCount();
    state.totals.frequentReferrals = 0;
    for (int row = 0; row < rows.recordCount(); ++row)
        state.totals.frequentReferrals += rows.record(row).integer(QStringLiteral("Pocet"));
    state.order = order;
    return {};
}

Status OverviewEngine::build(State& state, const OverviewCriteria& criteria)
{
    state.selection = criteria;
    const OverviewQueries q(m_db.dialect(), criteria);
    OverviewTotals& t = state.totals;

    const OverviewStatement patients = q.patients();
    const OverviewStatement procedures = q.procedures();

    // The document chain follows the first procedure of the document, and the invoice the first batch;
    // those pages hold a document's few rows, read at once.
    QVariant chainReferral, chainBatch, chainInvoice;
    // When the criteria point at a document, the Procedures page is opened early. Its first row
    // gives the referral key and batch number that restrict the referrals and batches pages.
    if (q.hasDocumentChain()) {
        if (Status s = openPage(state, OverviewPage::Procedures, procedures); !s)
            return s;
        Dataset& first = *state.pages[size_t(OverviewPage::Procedures)];
        if (first.first()) {
            chainReferral = first.value(QStringLiteral("PKZadanky"));
            chainBatch = first.value(QStringLiteral("Davka")).toString().trimmed();
        }
    }
    const OverviewStatement referrals = q.referrals(chainReferral);
    const OverviewStatement batches = q.batches(chainBatch);
    if (m_fullAccess && q.hasDocumentChain()) {
        if (Status s = openPage(state, OverviewPage::Batches, batches); !s)
            return s;
        Dataset& first = *state.pages[size_t(OverviewPage::Batches)];
        // A blank invoice number leaves chainInvoice null, so the invoices page is built without
        // that restriction.
        if (const QString invoice = first.first() ? first.value(QStringLiteral("CisFa")).toString().trimmed() : QString();
            !invoice.isEmpty())
            chainInvoice = invoice;
    }
    const OverviewStatement invoices = q.invoices(chainInvoice);

    // Columns per statement are 1 + 5 + 2 = 8. Full access adds 5 + 3, making 16, and v below is
    // read in that fixed order.
    std::vector<std::pair<const OverviewStatement*, QString>> heads = {
        {&patients, QStringLiteral("select count(*)")},
        {&procedures, QStringLiteral("select count(*), sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JMinuty), "
                                     "sum(Vykony.Pocet*Vykony.JBody), count(distinct Vykony.PKPacienta)")},
        {&referrals, QStringLiteral("select count(*), count(distinct Zadanky.PKPacienta)")}};
    if (m_fullAccess) {
        heads.push_back({&batches, QStringLiteral("select count(*), sum(Vykony), sum(Minuty), sum(Body), ") + kBatchAmount});
        heads.push_back({&invoices, QStringLiteral("select count(*), sum(Faktury.CelkBody), ") + kInvoiceAmount});
    }
    const auto n = counts(heads);
    if (!n)
        return n.status();
    if (n->size() != (m_fullAccess ? 16u : 8u))
        return Status::failure(QStringLiteral("Počty přehledů nebyly načteny."));
    const std::vector<QVariant>& v = *n;
    t.patients = v[0].toLongLong();
    t.procedureRows = v[1].toLongLong();
    t.procedures = sumOf(v[2]);
    t.minutes = sumOf(v[3]);
    // The points sum is always queried but kept only with full access.
    if (m_fullAccess)
        t.points = sumOf(v[4]);
    t.treatedPatients = v[5].toLongLong();
    t.referrals = v[6].toLongLong();
    t.referralPatients = v[7].toLongLong();
    if (m_fullAccess) {
        t.batches = v[8].toLongLong();
        t.batchProcedures = sumOf(v[9]);
        t.batchMinutes = sumOf(v[10]);
        t.batchPoints = sumOf(v[11]);
        // A null sum converts to 0, so no batches gives an amount of zero.
        t.batchAmount = Money::fromHalere(v[12].toLongLong());
        t.invoices = v[13].toLongLong();
        t.invoicePoints = sumOf(v[14]);
        t.invoiceAmount = Money::fromHalere(v[15].toLongLong());
    }

    // Pages already opened for the document chain are kept, not opened twice.
    const auto openCounted = [&](OverviewPage page, const OverviewStatement& statement, qint64 rows) {
        return state.pages[size_t(page)] ? Status() : openPage(state, page, statement, rows);
    };
    if (Status s = openCounted(OverviewPage::Patients, patients, t.patients); !s)
        return s;
    if (Status s = openCounted(OverviewPage::Procedures, procedures, t.procedureRows); !s)
        return s;
    if (Status s = openCounted(OverviewPage::Referrals, referrals, t.referrals); !s)
        return s;
    if (m_fullAccess) {
        if (Status s = openCounted(OverviewPage::Batches, batches, t.batches); !s)
            return s;
        if (Status s = openCounted(OverviewPage::Invoices, invoices, t.invoices); !s)
            return s;
    }

    // The summary waits until it is asked for; its statement is known already (exports).
    state.statements[size_t(OverviewPage::Summary)] = q.summary(SummaryOrder::ByCount);
    state.summaryWaiting = true;
    // Every page is moved to its first row, including the Procedures and Batches pages read early
    // for the chain.
    for (const auto& page : state.pages)
        if (page)
            page->first();
    state.nextVisitDay = q.hasNextVisitDay();
    state.built = true;
    return {};
}

// Builds only three pages: patients without referrals, referrals without procedures and, with full
// access, invoices without a batch. The counts have 1 + 2 columns, plus 3 with full access, 6 in
// total. summaryWaiting stays false, so the accessors never run a summary in this mode.
Status OverviewEngine::buildWithoutDependants(State& state)
{
    const OverviewQueries q(m_db.dialect(), state.selection);
    OverviewTotals& t = state.totals;
    state.withoutDependants = true;

    const OverviewStatement patients = q.patientsWithoutReferrals();
    const OverviewStatement referrals = q.referralsWithoutProcedures();
    const OverviewStatement invoices = q.invoicesWithoutBatch();
    std::vector<std::pair<const OverviewStatement*, QString>> heads = {
        {&patients, QStringLiteral("select count(*)")},
        {&referrals, QStringLiteral("select count(*), count(distinct Zadanky.RC)")}};
    if (m_fullAccess)
        heads.push_back({&invoices, QStringLiteral("select count(*), sum(Faktury.CelkBody), ") + kInvoiceAmount});
    const auto n = counts(heads);
    if (!n)
        return n.status();
    if (n->size() != (m_fullAccess ? 6u : 3u))
        return Status::failure(QStringLiteral("Počty přehledů nebyly načteny."));
    const std::vector<QVariant>& v = *n;
    t.patients = v[0].toLongLong();
    t.referrals = v[1].toLongLong();
    t.referralPatients = v[2].toLongLong();
    if (Status s = openPage(state, OverviewPage::Patients, patients, t.patients); !s)
        return s;
    if (Status s = openPage(state, OverviewPage::Referrals, referrals, t.referrals); !s)
        return s;
    if (m_fullAccess) {
        t.invoices = v[3].toLongLong();
        t.invoicePoints = sumOf(v[4]);
        t.invoiceAmount = Money::fromHalere(v[5].toLongLong());
        if (Status s = openPage(state, OverviewPage::Invoices, invoices, t.invoices); !s)
            return s;
    }
    state.built = true;
    return {};
}

Status OverviewEngine::sortSummary(SummaryOrder order)
{
    // Nothing happens before a build or in without-dependants mode, where there is no summary.
    if (!m_shown->built || m_shown->withoutDependants)
        return {};
    // The summary is opened in a scratch State, and only its page, statement, two totals and order
    // are moved into the shown state. A failure leaves the shown summary as it was, and the
    // waiting flag is cleared because the summary has now been read.
    State sorted;
    if (Status s = openSummary(sorted, OverviewQueries(m_db.dialect(), m_shown->selection), order); !s)
        return failed(s);
    m_shown->pages[size_t(OverviewPage::Summary)] = std::move(sorted.pages[size_t(OverviewPage::Summary)]);
    m_shown->statements[size_t(OverviewPage::Summary)] = sorted.statements[size_t(OverviewPage::Summary)];
    m_shown->totals.frequentPatients = sorted.totals.frequentPatients;
    m_shown->totals.frequentReferrals = sorted.totals.frequentReferrals;
    m_shown->summaryWaiting = false;
    m_shown->order = order;
    return {};
}

} // namespace velmora
