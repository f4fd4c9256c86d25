#pragma once

#include "billing/BatchTypes.h"
#include "data/Database.h"
#include "data/Messages.h"

namespace velmora::billing {

// Creates the batches ticked in this workstation's computation (`BatchComputation`): each batch in its
// own named transaction "Davka" with its journal mark "vcd:" + number, its `DavkyZP` row and its
// procedures marked. A batch that fails is rolled back alone, its message told, and the run goes on.
// The batch files are not written here: the caller writes them for `CreationRun::created`, in order.
class BatchCreation
{
public:
    BatchCreation(Database& db, MessageFn tell);

    // The facility's contract codes the batches need (`Param` row with `SmlZariz` = IČZ).
    struct FacilityCheck
    {
        bool rowFound = false;
        QStringList blankFields; // of SmlZariz, SmlPrac, SmlOdb, for the window to colour
        Status status;
    };
    static FacilityCheck checkFacility(Database& db, const QString& facilityIcz);

    // Refuses (failure) when the facility's parameters are missing; otherwise runs the creation. A
    // computation whose total is not above 0 makes nothing (`nothingToBill`, its message told).
    Result<CreationRun> create(const BatchRequest& request);

    // "yymm" of the cut-off date: the first four characters of every batch number of that month.
    static QString numberPrefix(const QDate& cutoff);
    static QString nothingToBillMessage();

private:
    Result<CreatedBatch> createOne(const BatchRequest& request, const InsurerLine& line, BatchKind kind);
    Result<QString> nextNumber(const QString& prefix);

    Database& m_db;
    MessageFn m_tell;
};

} // namespace velmora::billing
