#pragma once

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace velmora {

// A dataset as a table for views. Rows are asked for only as the view paints them, so the dataset
// reads them a page at a time; calculated values come from its per-row cache. Cells are editable only
// in the current row, while the dataset is being edited or inserted, and only when editing is allowed.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    // The fields shown, by name; empty: every visible field.
    void setColumns(const QStringList& fields);
    Field* fieldAt(int column) const;
    int columnOf(const QString& field) const;
    // A title of this view's own for a field's column instead of the field's label.
    void setTitle(const QString& field, const QString& title);
    void setEditable(bool editable);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void reset();
    void resolveColumns();

    QPointer<Dataset> m_dataset;
    QStringList m_names;
    QList<Field*> m_fields;
    QHash<QString, QString> m_titles;
    bool m_editable = false;
};

} // namespace velmora
