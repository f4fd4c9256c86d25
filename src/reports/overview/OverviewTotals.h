#pragma once

#include "data/Money.h"
#include "reports/overview/OverviewPages.h"

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// The counts and sums of the pages, all computed by the database server. A sum over no rows is empty,
// an amount over no rows is 0.00.
struct OverviewTotals
{
    qint64 patients = 0;
    qint64 referrals = 0;
    qint64 referralPatients = 0; // distinct patients (distinct birth numbers without dependants)
    qint64 procedureRows = 0;
    std::optional<qint64> procedures; // sum of counts
    std::optional<qint64> minutes;
    std::optional<qint64> points; // empty as well without full access
    qint64 treatedPatients = 0;
    qint64 batches = 0;
    std::optional<qint64> batchProcedures;
    std::optional<qint64> batchMinutes;
    std::optional<qint64> batchPoints;
    Money batchAmount;
    qint64 invoices = 0;
    std::optional<qint64> invoicePoints;
    Money invoiceAmount;
    qint64 frequentPatients = 0;
    qint64 frequentReferrals = 0;

    // As the window and velmora-admin show them: a sum over no rows empty, an amount "0.00".
    static QString text(const std::optional<qint64>& sum) { return sum ? QString::number(*sum) : QString(); }
    static QString text(Money amount) { return amount.toString(); }

    // The figures of one page, each with its Czech caption.
    std::vector<std::pair<QString, QString>> figures(OverviewPage page) const;
};

} // namespace velmora
