/*
 * Keeps text rows in one string with a cumulative end offset per cell, and serves them through a
 * read-only table model to a grid that selects whole rows. at() finds a cell as row × columns +
 * column and slices it between the previous cell's end and its own. setColumns fixes the titles
 * and starts an empty TextRows of that width; setRows must then get rows of the same width. Each
 * model reset makes the grid refit its columns.
 */
#include "widgets/TextTable.h"

#include <QHeaderView>

namespace velmora {

QStringView TextRows::at(int row, int column) const
{
    // With 3 columns, row 2 column 1 is cell 7, and its text runs from m_ends[6] to m_ends[7]. A
    // negative index, a column past the last, or a cell never appended gives an empty view.
    const std::size_t cell = std::size_t(row) * std::size_t(m_columns) + std::size_t(column);
    if (row < 0 || column < 0 || column >= m_columns || cell >= m_ends.size())
        return {};
    const qsizetype begin = cell == 0 ? 0 : m_ends[cell - 1];
    return QStringView(m_text).mid(begin, m_ends[cell] - begin);
}

void TextTableModel::setColumns(const QStringList& titles, int firstNumber)
{
    beginResetModel();
    m_titles = titles;
    m_firstNumber = firstNumber;
    m_rows = TextRows(int(titles.size()));
    endResetModel();
}

void TextTableModel::setRows(TextRows rows)
{
    Q_ASSERT(rows.columns() == m_titles.size());
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.rows();
}

int TextTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return m_rows.at(index.row(), index.column()).toString();
    if (role == Qt::TextAlignmentRole && m_firstNumber >= 0 && index.column() >= m_firstNumber)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

TextGrid::TextGrid(QWidget* parent) : QTableView(parent), m_model(new TextTableModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fitted to the rows at the top (the header looks at a limited number of them), not to every row.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { resizeColumnsToContents(); });
}

} // namespace velmora
