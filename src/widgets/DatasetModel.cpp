/*
 * Presents a dataset's records as rows and chosen fields as columns, and reads each cell through
 * the dataset by row and field. The columns are resolved again from names or from visible fields
 * whenever setColumns runs or the dataset resets its rows. Dataset signals for a changed row or
 * state become dataChanged for the rows they touch. A cell is editable only in the dataset's
 * current row, only while it is editing, and only when setEditable is on; setData hands the text
 * to the field.
 */
#include "widgets/DatasetModel.h"

namespace velmora {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (m_fields.isEmpty())
            return;
        // A negative row stands for every row, so all cells are repainted.
        if (row < 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        else if (row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Editability follows the state.
    connect(dataset, &Dataset::stateChanged, this, [this] {
        // A state change only alters the current row's flags, so only that row is refreshed.
        const int row = m_dataset->recNo();
        if (row >= 0 && row < rowCount() && !m_fields.isEmpty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    resolveColumns();
}

void DatasetModel::setColumns(const QStringList& fields)
{
    beginResetModel();
    m_names = fields;
    resolveColumns();
    endResetModel();
}

void DatasetModel::resolveColumns()
{
    m_fields.clear();
    if (!m_dataset)
        return;
    // Named columns keep the given order and drop names the dataset lacks; with no names, the
    // dataset's order is used and hidden fields are left out.
    if (m_names.isEmpty()) {
        for (Field* f : m_dataset->fields())
            if (f->isVisible())
                m_fields << f;
    } else {
        for (const QString& name : std::as_const(m_names))
            if (Field* f = m_dataset->field(name))
                m_fields << f;
    }
}

void DatasetModel::reset()
{
    beginResetModel();
    resolveColumns();
    endResetModel();
}

// A column out of range also gives nullptr, which data, headerData and flags treat as an empty
// cell.
Field* DatasetModel::fieldAt(int column) const
{
    // The fields die with their dataset; a view closing after it asks for nothing then.
    return m_dataset ? m_fields.value(column) : nullptr;
}

int DatasetModel::columnOf(const QString& field) const
{
    if (!m_dataset)
        return -1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->name().compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DatasetModel::setEditable(bool editable)
{
    m_editable = editable;
    if (rowCount() > 0 && !m_fields.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataset || !m_dataset->isActive())
        return 0;
    // An inserted record not yet posted adds one row: 10 records in Insert state show 11 rows.
    return m_dataset->recordCount() + (m_dataset->state() == Dataset::State::Insert ? 1 : 0);
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    const Field* f = fieldAt(index.column());
    if (!f || !index.isValid() || !m_dataset)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataset->displayText(index.row(), f);
    case Qt::EditRole:
        return f->formatForEdit(m_dataset->valueAt(index.row(), f));
    case Qt::TextAlignmentRole:
        // Text, date-time and bit fields align left; every other type aligns right.
        if (f->isText() || f->type() == Schema::Type::DateTime || f->type() == Schema::Type::Bit)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const Field* f = fieldAt(section);
    if (!f)
        return {};
    // A title set by setTitle, looked up by the field's name, wins; an empty one falls back to the
    // field's label.
    const QString own = m_titles.value(f->name());
    return own.isEmpty() ? f->label() : own;
}

void DatasetModel::setTitle(const QString& field, const QString& title)
{
    m_titles.insert(field, title);
    // Every horizontal title is reported as changed because the field's column is not looked up;
    // std::max keeps the last section from being -1.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Field* f = fieldAt(index.column());
    if (m_editable && f && m_dataset && m_dataset->isEditing() && index.row() == m_dataset->recNo() &&
        !f->isReadOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Field* f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Compared in the edit format that EditRole shows, so a cell left as it was makes no setText
    // call.
    if (f->formatForEdit(f->value()) == value.toString())
        return true;
    const Status s = f->setText(value.toString());
    if (!s) {
        // The field's refusal is shown through the dataset, and false tells the view that the edit
        // did not take.
        m_dataset->tell(s.message());
        return false;
    }
    return true;
}

} // namespace velmora
