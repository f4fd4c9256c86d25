#pragma once

#include "data/Database.h"

#include <QDate>
#include <QString>

namespace velmora::billing {

// The lists of batches the batch window and the batch picker show, always of one facility.
class BatchLists
{
public:
    struct Query
    {
        QString sql;
        SqlParams params;
    };

    // What the picker offers: regular batches without invoice (mode 1) or every batch by date (mode 3),
    // of one insurer when `insurer` is given.
    enum class PickerMode
    {
        WithoutInvoice = 1,
        AllByDate = 3
    };

    // The batches made with the cut-off date `date`.
    static Query createdOn(const QString& facilityIcz, const QDate& date);
    static Query forPicker(const QString& facilityIcz, PickerMode mode, const QString& insurer);
    // Regular batches of one insurer, invoiced or not.
    static Query regularOf(const QString& facilityIcz, const QString& insurer);
    static Query allRegular(const QString& facilityIcz);
    // Every batch of every facility: what the shared batch dataset holds while no window narrows it.
    static Query all();
};

} // namespace velmora::billing
