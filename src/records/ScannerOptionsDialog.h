#pragma once

#include "records/Scanner.h"

#include <QDialog>

#include <functional>
#include <utility>

namespace velmora::records {

// The scanner's settings as the device describes them, in place of a vendor's own dialog: a tick box,
// a choice, a number or a text per setting, with the device's description as the hint.
class ScannerOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    ScannerOptionsDialog(const QList<ScannerOption>& options, QWidget* parent = nullptr);

    // The settings the user changed, in the dialog's order.
    QList<std::pair<QString, QVariant>> changes() const;

private:
    struct Entry
    {
        QString name;
        std::function<QVariant()> value;
        QVariant shown; // as the control first showed it, rounded or bounded by it
    };
    QList<Entry> m_entries;
};

} // namespace velmora::records
