#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// The editor of a grid cell takes no more characters than its field holds, so an over-long value is
// cut as it is typed instead of being refused by the database when the row is saved.
class FieldDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velmora
