#pragma once

#include "records/BatchMoves.h"

#include <QList>

namespace velmora::records {

// Correcting a document an insurer returned: the procedures of one document number are found and
// taken out of their batch together, into the next regular or the next corrective batch.
namespace DocumentCorrection {

// The typed number padded with zeros to seven digits ("1001" -> "0001001"); empty when nothing but
// digits was typed or the value is not above zero.
QString documentNumber(const QString& typed);
// "0 záznamů", "1 záznam", "3 záznamy", "5 záznamů".
QString countText(int rows);

// One document as the window shows it: the referral of the last procedure found under the number (by
// date and order number) with its patient, and that referral's procedures of the document.
struct Document
{
    QString number;
    Patient patient;
    Referral referral;
    QString patientName;  // title, surname and first name
    QString doctorName;
    QString doctorSpecialty;
    QList<int> procedureIds; // by date and order number

    bool isEmpty() const { return procedureIds.isEmpty(); }
};

// An empty document when the number finds nothing.
Result<Document> find(Database& db, const QString& number);

// The shown procedures: the batch, its kind ("Typ D"), the batch's insurance type and points per row.
QString listStatement();
SqlParams listParams(const Document& document);

struct Moved
{
    QString refusal;  // the conflict message or the refused save: nothing was moved
    bool asked = true; // false when the user answered No
    int count = 0;
};

// Moves every procedure of `document` after asking: each gets its journal row with `Kdo` = the move's
// letter and `staff` ("B07") and leaves its batch, all in one transaction, so a refusal of any of them
// leaves the whole document as it was.
Result<Moved> move(Database& db, BatchMoves::Kind kind, const Document& document, const QString& staff,
                   const QDateTime& now, const AskFn& ask, const MessageFn& tell);

} // namespace DocumentCorrection
} // namespace velmora::records
