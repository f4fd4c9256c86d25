#pragma once

#include "data/Messages.h"
#include "data/Money.h"
#include "data/Result.h"

#include <QDate>
#include <QString>

#include <cstdint>

namespace velmora {

class Database;

// What the three records of an invoice file say.
struct InvoiceFileData
{
    QString facilityIcz;   // Param.SmlZariz
    QString facilityIco;   // Param.ICO
    QString insurer;       // Faktury.KodZP
    QString districtCode;  // ZdrPoj.KodOkr; empty when missing
    QString bankCode;      // 4 characters
    QString accountPrefix; // 6 digits
    QString accountNumber; // 10 digits
    QString invoiceNumber; // CisFa
    QDate issued;
    QDate due;
    QString batch;            // Davka as stored; empty for an invoice without batch
    QChar insuranceType;      // of the batch; '1' without one
    bool insurerFaVP = false; // ZdrPoj.FaVP is "P"
    std::int64_t points = 0;
    Money amount;
};

// The invoice file "FDavka." + insurer code that the insurers' internet portal takes together with the
// batch file: records F (facility and account), V (invoice) and D (batch), each ended by CR LF, in
// Windows code page 1250. Every value is placed at its position; a longer one is written whole.
class InvoiceFile
{
public:
    explicit InvoiceFile(Database& db, MessageFn messages = {});

    static QString fileName(const QString& insurer);
    static QString text(const InvoiceFileData& data);

    // Reads invoice `invoiceId` with its facility, insurer and batch. Refuses an invoice whose facility
    // account has no bank code.
    Result<InvoiceFileData> read(int invoiceId);
    // Writes the file of invoice `invoiceId` into `folder` (an existing file is replaced) and returns
    // its path.
    Result<QString> write(int invoiceId, const QString& folder);

private:
    Database& m_db;
    MessageFn m_messages;
};

} // namespace velmora
