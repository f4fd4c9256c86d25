#pragma once

#include "billing/BatchLists.h"
#include "billing/Invoice.h"
#include "data/Messages.h"
#include "data/Result.h"

namespace velmora {

class Database;
class Dataset;

// Issues and saves the invoices of the facilities: numbering from the facility parameters, filling an
// invoice from a batch, and the bookkeeping of a save (insurer copied, batch marked invoiced, counter).
class InvoiceStore
{
public:
    explicit InvoiceStore(Database& db, MessageFn messages = {});

    // The invoices of a facility, newest number first; only the unpaid ones when asked.
    static billing::BatchLists::Query list(const QString& facilityIcz, bool unpaidOnly);

    // The number a new invoice of the facility takes: its Param.Faktura, blanks removed, zeros on the
    // left to 6 digits.
    Result<QString> nextNumber(const QString& facilityIcz);
    // A new, unsaved invoice of a regular batch that has no invoice yet, numbered from its facility:
    // its insurer, points, point value and amount (exact, in haléře), the item text, sent on the issue
    // date and due 14 days after it, unpaid.
    Result<Invoice> fromBatch(const QString& batchNumber, const QDate& issued);
    // "Fakturováno za období : mm/20yy   <points> bodů  <point value> Kč/bod", the period taken from
    // the batch number "yymm..".
    static QString itemText(const QString& batchNumber, std::int64_t points, Money pointValue);

    // Saves a new invoice (id 0) or an edited one through a dataset set up by attachTo, so it is kept
    // as the invoices window keeps it. Returns the invoice as saved.
    Result<Invoice> save(Invoice invoice);

    // The bookkeeping of every save of an invoice, installed on a dataset over Faktury: its hooks run in
    // the save's transaction. Before the write the facility's counter row is taken (two workstations'
    // saves of one facility wait for each other), a number the facility has used already, a cancelled
    // batch and, for a new invoice, a batch invoiced already (picked on two workstations at once) are
    // refused, and the insurer's name and address are copied into the invoice.
    // After it, a new invoice moves the facility's counter on (a counter that would outgrow 6 digits
    // stays, with a message) and the batch is marked invoiced with the invoice's number. Any other
    // refusal of the server is told as a duplicate number.
    static void attachTo(Dataset& faktury);
    static Status beforeSave(Dataset& faktury);
    static Status afterSave(Dataset& faktury);

private:
    Database& m_db;
    MessageFn m_messages;
};

} // namespace velmora
