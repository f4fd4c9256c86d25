#include "reports/overview/OverviewEngine.h"

#include "data/Database.h"
#include "data/Dataset.h"

#include <QSqlRecord>

namespace velmora {

namespace {

std::optional<qint64> sumOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Amounts are summed by the server in whole haléře, never as floating point.
const QString kBatchAmount = QStringLiteral("sum(Body*cast(round(HodBodu*100) as bigint))");
const QString kInvoiceAmount = QStringLiteral("sum(cast(round(Faktury.Celkem*100) as bigint))");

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
};

OverviewEngine::OverviewEngine(Database& db, bool fullAccess)
    : m_db(db), m_fullAccess(fullAccess), m_shown(std::make_unique<State>())
{
}

OverviewEngine::~OverviewEngine() = default;

const OverviewCriteria& OverviewEngine::selection() const { return m_shown->selection; }
SummaryOrder OverviewEngine::summaryOrder() const { return m_shown->order; }
bool OverviewEngine::withoutDependants() const { return m_shown->withoutDependants; }
const OverviewTotals& OverviewEngine::totals() const { return m_shown->totals; }
bool OverviewEngine::hadNextVisitDay() const { return m_shown->nextVisitDay; }
bool OverviewEngine::isBuilt() const { return m_shown->built; }

Dataset* OverviewEngine::page(OverviewPage page) const
{
    return m_shown->pages[size_t(page)].get();
}

std::optional<OverviewStatement> OverviewEngine::statement(OverviewPage page) const
{
    return m_shown->statements[size_t(page)];
}

Status OverviewEngine::failed(const Status& cause) const
{
    QString why;
    switch (m_db.lastErrorKind()) {
    case SqlErrorKind::Busy: why = Database::busyMessage(); break;
    case SqlErrorKind::Timeout: why = QStringLiteral("Databáze neodpověděla včas."); break;
    default: why = m_db.isOpen() ? cause.message() : QStringLiteral("Spojení s databází není k dispozici."); break;
    }
    return Status::failure(QStringLiteral("Přehledy se nepodařilo přepočítat: %1\nZůstávají zobrazeny předchozí výsledky.")
                               .arg(why));
}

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
    if (!on)
        return confirm(m_shown->selection).status();
    auto fresh = std::make_unique<State>();
    fresh->selection = m_shown->selection;
    if (Status s = buildWithoutDependants(*fresh); !s)
        return failed(s);
    m_shown = std::move(fresh);
    return {};
}

Status OverviewEngine::openPage(State& state, OverviewPage page, const OverviewStatement& statement)
{
    auto ds = std::make_unique<Dataset>(m_db);
    ds->setSourceTables(sourceTables(page));
    if (const QString key = OverviewPages::keyField(page); !key.isEmpty())
        if (Status s = ds->setKeyFields({key}); !s)
            return s;
    ds->setSql(statement.text(), statement.params);
    if (Status s = ds->open(); !s)
        return s;
    state.pages[size_t(page)] = std::move(ds);
    state.statements[size_t(page)] = statement;
    return {};
}

Result<std::vector<QVariant>> OverviewEngine::firstRow(const QString& sql, const SqlParams& params)
{
    auto q = m_db.query(sql, params);
    if (!q)
        return q.status();
    std::vector<QVariant> values;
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
    state.totals.frequentPatients = rows.recordCount();
    state.totals.frequentReferrals = 0;
    for (int row = 0; row < rows.recordCount(); ++row)
        state.totals.frequentReferrals += rows.record(row).integer(QStringLiteral("Pocet"));
    state.order = order;
    return {};
}

Result<std::vector<QVariant>> OverviewEngine::openCounted(State& state, OverviewPage page,
                                                           const OverviewStatement& statement,
                                                           const QString& countSelect)
{
    if (Status s = openPage(state, page, statement); !s)
        return s;
    return firstRow(statement.countText(countSelect), statement.params);
}

Status OverviewEngine::build(State& state, const OverviewCriteria& criteria)
{
    state.selection = criteria;
    const OverviewQueries q(m_db.dialect(), criteria);
    OverviewTotals& t = state.totals;

    const OverviewStatement patients = q.patients();
    auto n = openCounted(state, OverviewPage::Patients, patients, QStringLiteral("select count(*)"));
    if (!n)
        return n.status();
    t.patients = n->at(0).toLongLong();

    const OverviewStatement procedures = q.procedures();
    n = openCounted(state, OverviewPage::Procedures, procedures, QStringLiteral(
                     "select count(*), sum(Vykony.Pocet), sum(Vykony.Pocet*Vykony.JMinuty), "
                     "sum(Vykony.Pocet*Vykony.JBody), count(distinct Vykony.PKPacienta)"));
    if (!n)
        return n.status();
    t.procedureRows = n->at(0).toLongLong();
    t.procedures = sumOf(n->at(1));
    t.minutes = sumOf(n->at(2));
    if (m_fullAccess)
        t.points = sumOf(n->at(3));
    t.treatedPatients = n->at(4).toLongLong();

    // The document chain follows the first procedure of the document.
    Dataset& firstProcedure = *state.pages[size_t(OverviewPage::Procedures)];
    const bool anyProcedure = firstProcedure.first();
    const QVariant chainReferral = anyProcedure ? firstProcedure.value(QStringLiteral("PKZadanky")) : QVariant();
    const QVariant chainBatch =
        anyProcedure ? QVariant(firstProcedure.value(QStringLiteral("Davka")).toString().trimmed()) : QVariant();

    const OverviewStatement referrals = q.referrals(chainReferral);
    n = openCounted(state, OverviewPage::Referrals, referrals, QStringLiteral("select count(*), count(distinct Zadanky.PKPacienta)"));
    if (!n)
        return n.status();
    t.referrals = n->at(0).toLongLong();
    t.referralPatients = n->at(1).toLongLong();

    if (m_fullAccess) {
        const OverviewStatement batches = q.batches(chainBatch);
        n = openCounted(state, OverviewPage::Batches, batches, QStringLiteral("select count(*), sum(Vykony), sum(Minuty), sum(Body), ") +
                                       kBatchAmount);
        if (!n)
            return n.status();
        t.batches = n->at(0).toLongLong();
        t.batchProcedures = sumOf(n->at(1));
        t.batchMinutes = sumOf(n->at(2));
        t.batchPoints = sumOf(n->at(3));
        t.batchAmount = Money::fromHalere(n->at(4).toLongLong());

        Dataset& firstBatch = *state.pages[size_t(OverviewPage::Batches)];
        const QString invoice = firstBatch.first() ? firstBatch.value(QStringLiteral("CisFa")).toString().trimmed() : QString();
        const OverviewStatement invoices = q.invoices(invoice.isEmpty() ? QVariant() : QVariant(invoice));
        n = openCounted(state, OverviewPage::Invoices, invoices, QStringLiteral("select count(*), sum(Faktury.CelkBody), ") + kInvoiceAmount);
        if (!n)
            return n.status();
        t.invoices = n->at(0).toLongLong();
        t.invoicePoints = sumOf(n->at(1));
        t.invoiceAmount = Money::fromHalere(n->at(2).toLongLong());
    }

    if (Status s = openSummary(state, q, SummaryOrder::ByCount); !s)
        return s;
    for (const auto& page : state.pages)
        if (page)
            page->first();
    state.nextVisitDay = q.hasNextVisitDay();
    state.built = true;
    return {};
}

Status OverviewEngine::buildWithoutDependants(State& state)
{
    const OverviewQueries q(m_db.dialect(), state.selection);
    OverviewTotals& t = state.totals;
    state.withoutDependants = true;

    const OverviewStatement patients = q.patientsWithoutReferrals();
    auto n = openCounted(state, OverviewPage::Patients, patients, QStringLiteral("select count(*)"));
    if (!n)
        return n.status();
    t.patients = n->at(0).toLongLong();

    const OverviewStatement referrals = q.referralsWithoutProcedures();
    n = openCounted(state, OverviewPage::Referrals, referrals, QStringLiteral("select count(*), count(distinct Zadanky.RC)"));
    if (!n)
        return n.status();
    t.referrals = n->at(0).toLongLong();
    t.referralPatients = n->at(1).toLongLong();

    if (m_fullAccess) {
        const OverviewStatement invoices = q.invoicesWithoutBatch();
        n = openCounted(state, OverviewPage::Invoices, invoices, QStringLiteral("select count(*), sum(Faktury.CelkBody), ") + kInvoiceAmount);
        if (!n)
            return n.status();
        t.invoices = n->at(0).toLongLong();
        t.invoicePoints = sumOf(n->at(1));
        t.invoiceAmount = Money::fromHalere(n->at(2).toLongLong());
    }
    state.built = true;
    return {};
}

Status OverviewEngine::sortSummary(SummaryOrder order)
{
    if (!m_shown->built || m_shown->withoutDependants)
        return {};
    State sorted;
    if (Status s = openSummary(sorted, OverviewQueries(m_db.dialect(), m_shown->selection), order); !s)
        return failed(s);
    m_shown->pages[size_t(OverviewPage::Summary)] = std::move(sorted.pages[size_t(OverviewPage::Summary)]);
    m_shown->statements[size_t(OverviewPage::Summary)] = sorted.statements[size_t(OverviewPage::Summary)];
    m_shown->order = order;
    return {};
}

} // namespace velmora
