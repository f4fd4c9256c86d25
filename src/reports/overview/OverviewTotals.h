#pragma once

#include "data/Money.h"

#include <optional>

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
};

} // namespace velmora
