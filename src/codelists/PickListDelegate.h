#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// A grid column edited through a drop-down of fixed lines; the cell stores the first `stored`
// characters of the chosen line (all of it when 0), and a typed value is kept as typed.
class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PickListDelegate(QStringList lines, int stored, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_lines;
    int m_stored;
};

} // namespace velmora
