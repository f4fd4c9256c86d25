#pragma once

#include "records/ChangeHistory.h"

#include <QWidget>

namespace velmora::records {

// "Historie změn": who changed a patient's record, a referral or a procedure, when and how; read only.
class TFoHistorie : public QWidget
{
    Q_OBJECT
public:
    TFoHistorie(const QString& subject, const QList<HistoryEntry>& entries, QWidget* parent);
};

} // namespace velmora::records
