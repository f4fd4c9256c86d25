#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::billing {

// Regular batches take procedures never billed; corrective ones take those released for correction.
enum class BatchKind
{
    Regular,
    Corrective
};

// The kind as `DavkyZP.Druh` stores it ("X" marks a cancelled batch).
inline QString kindCode(BatchKind kind)
{
    return kind == BatchKind::Regular ? QStringLiteral("1") : QStringLiteral("9");
}

// What one run bills: the facility whose staff performed the procedures, the last day counted and the
// patients' insurance type.
struct BatchRequest
{
    QString facilityIcz;
    QDate cutoff;
    QString insuranceType = QStringLiteral("1");
};

// Sums over the procedures of one batch: count is the sum of `Pocet`, minutes and points are per count.
struct BatchSums
{
    int procedures = 0;
    int minutes = 0;
    int points = 0;
    Money amount;
};

// One insurer's row of the computation, as the batch window's grid shows it.
struct InsurerLine
{
    QString kodZP;
    QString kodOkr;
    QString zkratka;
    QString nazev;
    Money pointValue;
    bool regularTicked = false;
    BatchSums regular;
    bool correctiveTicked = false;
    BatchSums corrective;
};

struct CreatedBatch
{
    int id = 0;
    QString number;
    BatchKind kind = BatchKind::Regular;
    QString kodZP;
    QString insuranceType;
    QDate date;
    Money pointValue;
    BatchSums sums;
};

// The outcome of one creation run: the batches made in their order, and the message of each batch
// that could not be made (the run goes on with the next one).
struct CreationRun
{
    bool nothingToBill = false;
    std::vector<CreatedBatch> created;
    QStringList failures;
};

} // namespace velmora::billing
