#pragma once

#include "data/Result.h"

#include <QString>

namespace velmora {

class Database;
class MemoryReportData;

namespace billing {

// The data of a printed invoice: the dataset QFaktury (the invoice, one row, with the insurer's name and
// address as copied into it) and the one-row dataset QParam (the supplier: the invoice's facility with
// its address, IČO, DIČ and bank account).
class InvoiceReport
{
public:
    // "FakturaS" for a payer whose code begins with 9 (private payers), "FakturaZP" for the insurers.
    static QString nameFor(const QString& insurer);
    static Status load(Database& db, int invoiceId, MemoryReportData& data);
};

} // namespace billing
} // namespace velmora
