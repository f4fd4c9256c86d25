#pragma once

#include "data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// What the batch header and the cover say about the whole batch.
struct BatchHeader
{
    QChar kind;                          // '1' regular, anything else corrective
    QString facilityIcz;                 // Param.SmlZariz as stored
    QString facilityIcp;                 // Param.SmlPrac
    QString facilitySpecialty;           // Param.SmlOdb
    std::optional<QString> districtCode; // ZdrPoj.KodOkr; none when null
    QDate batchDate;                     // DavkyZP.Datum
    QString number;                      // DavkyZP.Davka
    QString insurer;                     // KodZP of the batch
    QString insuranceType;               // DavkyZP.TypPoj
    QString interfaceVersion;            // 13 characters
    int documents = 0;
    std::int64_t points = 0;
    Money amount;
};

// One document (a patient's procedures on one referral) with what its record E needs.
struct BatchDocument
{
    QString number; // 4-digit batch part + 3-digit sequence
    int sequence = 0;
    QString birthNumber;
    QString basicDiagnosis;
    QString doctorIcz;
    QDate referralDate;
    QString doctorSpecialty;
    QStringList secondaryDiagnoses; // Diag1..Diag3 as stored, blanks included
    std::int64_t points = 0;
    Money amount;
};

// The fixed-width records of the insurers' batch file and the lines of its cover. Pure text layout:
// every value is placed at its position; a value longer than its field is written whole, never cut.
namespace BatchFileRecords {

// The version text as the file carries it: trimmed and filled with spaces to 13 characters.
QString interfaceVersion(const QString& configured);
// "<batch part><sequence>": the last four digits of the batch id and the sequence in 3 digits.
QString documentNumber(std::int64_t batchId, int sequence);

QString recordD(const BatchHeader& batch);
QString recordE(const BatchHeader& batch, const BatchDocument& document);
// The records V of one procedure: a count above 9 does not fit its one character, so it is split into
// several records of at most 9 for the same code and date.
QStringList recordsV(const QDate& date, const QString& code, int count);
// One record G per secondary diagnosis that is not blank.
QStringList recordsG(const QStringList& diagnoses);
// The nine lines of the cover, written at `writtenAt`.
QStringList coverLines(const BatchHeader& batch, const QDateTime& writtenAt);

} // namespace BatchFileRecords

} // namespace velmora
