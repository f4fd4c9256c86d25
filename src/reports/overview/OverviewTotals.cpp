/*
 * Turns the computed totals into caption and value pairs for one overview page, in the order the
 * page shows them. Counts always print as plain numbers; optional sums go through `text`, so an
 * empty sum prints as an empty string, and amounts print through Money::toString.
 */
#include "reports/overview/OverviewTotals.h"

namespace velmora {

std::vector<std::pair<QString, QString>> OverviewTotals::figures(OverviewPage page) const
{
    // Plain counts are never empty, so they skip the optional-aware `text` overloads.
    const auto n = [](qint64 v) { return QString::number(v); };
    switch (page) {
    case OverviewPage::Patients: return {{QStringLiteral("Počet vybraných záznamů"), n(patients)}};
    case OverviewPage::Referrals:
        return {{QStringLiteral("Počet vybraných záznamů"), n(referrals)}, {QStringLiteral("Pacientů"), n(referralPatients)}};
    case OverviewPage::Procedures:
        return {{QStringLiteral("Počet vybraných záznamů"), n(procedureRows)},
                {QStringLiteral("Počet ošetřených pacientů"), n(treatedPatients)},
                {QStringLiteral("Výkonů"), text(procedures)},
                {QStringLiteral("Minut"), text(minutes)},
                {QStringLiteral("Bodů"), text(points)}};
    case OverviewPage::Batches:
        return {{QStringLiteral("Počet vybraných záznamů"), n(batches)},
                {QStringLiteral("Výkonů"), text(batchProcedures)},
                {QStringLiteral("Minut"), text(batchMinutes)},
                {QStringLiteral("Bodů"), text(batchPoints)},
                {QStringLiteral("Kč"), text(batchAmount)}};
    case OverviewPage::Invoices:
        return {{QStringLiteral("Počet vybraných záznamů"), n(invoices)},
                {QStringLiteral("Bodů"), text(invoicePoints)},
                {QStringLiteral("Kč"), text(invoiceAmount)}};
    case OverviewPage::Summary:
        return {{QStringLiteral("Pacientů"), n(frequentPatients)}, {QStringLiteral("Žádanek"), n(frequentReferrals)}};
    }
    // Reached only for a page value outside the listed cases; such a page has no figures.
    return {};
}

} // namespace velmora
