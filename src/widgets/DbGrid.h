#pragma once

#include "data/Dataset.h"

#include <QPointer>
#include <QTableView>

namespace velmora {

class DatasetModel;

// A grid over a dataset. Browsing, it is read-only with whole-row selection and its current row is the
// dataset's. When the window allows cell editing, the cells of the current row can be edited while the
// dataset is being edited or inserted; Enter then moves to the next column, from the last to the
// first. Titles of the fields named sortable are clickable and ask the window to re-sort.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset, const QStringList& columns = {});
    Dataset* dataset() const { return m_dataset; }
    DatasetModel* datasetModel() const { return m_model; }
    Field* fieldAt(int column) const;

    void setCellEditing(bool allowed);
    bool isCellEditingAllowed() const { return m_cellEditing; }
    // Cell editing is on now: allowed and the dataset is being edited or inserted.
    bool isCellEditing() const;
    void setSortableFields(const QStringList& fields);
    // Columns as wide as their fields' values need (a code whole, a name up to 20 capitals, longer texts
    // cut) and at least their titles; `titles` replaces the model's titles where given. Returns the width
    // of all columns.
    int fitColumnsToFields(const QStringList& titles = {});
    // Hands an open cell editor's text to its field.
    Status commitEditor();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow();
    void applyMode();

    QPointer<Dataset> m_dataset;
    DatasetModel* m_model = nullptr;
    QStringList m_sortable;
    bool m_cellEditing = false;
    bool m_following = false;
};

} // namespace velmora
