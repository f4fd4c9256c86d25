#pragma once

#include "reports/overview/OverviewCriteria.h"
#include "reports/overview/OverviewStatement.h"

namespace velmora {

class SqlDialect;

enum class SummaryOrder
{
    ByCount,  // referrals, then points (the order after every rebuild)
    ByPoints, // points, then referrals
    ByBirthNumber,
    ByName
};

// Builds the page queries of an overview from normalised criteria, line by line, every value bound.
//
// The patients page lists a patient when some referral of theirs meets the referral criteria and some
// procedure of theirs meets the procedure criteria (the two need not be the same referral). The
// document chain: with a document number, the referrals, batches and invoices pages follow the first
// procedure of that document; an empty value taken over leaves the page empty.
class OverviewQueries
{
public:
    OverviewQueries(const SqlDialect& dialect, OverviewCriteria criteria);

    OverviewStatement patients() const;
    OverviewStatement procedures() const;
    // `chainReferral`, `chainBatch`, `chainInvoice`: the values the document chain takes over (used only
    // with a document number).
    OverviewStatement referrals(const QVariant& chainReferral) const;
    OverviewStatement batches(const QVariant& chainBatch) const;
    OverviewStatement invoices(const QVariant& chainInvoice) const;
    // Patients with more referrals than the threshold `Pocet` and more points than `Body`, of the chosen
    // insurer and referral dates.
    OverviewStatement summary(SummaryOrder order) const;

    // The patients the patient conditions select, as the pages test them (IDPacienta, no order).
    OverviewStatement selectedPatients() const;

    // Records without dependants: patients without a referral, referrals without a procedure, invoices
    // without a batch. No criterion acts on them.
    OverviewStatement patientsWithoutReferrals() const;
    OverviewStatement referralsWithoutProcedures() const;
    OverviewStatement invoicesWithoutBatch() const;

    bool hasDocumentChain() const { return m_c.given(QStringLiteral("Doklad")); }
    bool hasNextVisitDay() const { return m_c.given(QStringLiteral("DatPokr")); }

    // "abc%" for a prefix match whose own "%", "_" and "\" match literally (with "escape '\'").
    static QString likePrefix(const QString& value);

private:
    class Lines;
    // `sets`: the patient's and referral's conditions as subqueries (the count's form).
    OverviewStatement procedures(bool sets) const;
    OverviewStatement referrals(const QVariant& chainReferral, bool sets) const;
    QString fullName(const QString& table) const;
    QStringList patientColumns() const;
    QString age() const;
    void patientConditions(Lines& l) const;
    enum class PatientKey { Procedure, Referral };
    void patientSubquery(Lines& l, PatientKey key) const;
    void sex(Lines& l) const;
    void doctorConditions(Lines& l) const;
    void diagnosis(Lines& l) const;
    void nextVisit(Lines& l) const;
    void closed(Lines& l) const;
    void dateRange(Lines& l, const QString& column) const;

    const SqlDialect& m_dialect;
    OverviewCriteria m_c;
};

} // namespace velmora
