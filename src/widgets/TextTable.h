#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QStringView>
#include <QTableView>

#include <vector>

namespace velmora {

// Rows of text computed once for showing (the statistical report's counts), all cells in one buffer:
// one end offset per cell, not an object or a string of its own.
class TextRows
{
public:
    explicit TextRows(int columns = 0) : m_columns(columns) {}

    int columns() const { return m_columns; }
    int rows() const { return m_columns > 0 ? int(m_ends.size() / std::size_t(m_columns)) : 0; }
    // Cells are appended row by row, each row's cells from the first column on.
    void append(QStringView cell)
    {
        m_text.append(cell);
        m_ends.push_back(m_text.size());
    }
    QStringView at(int row, int column) const;

private:
    int m_columns;
    QString m_text;
    std::vector<qsizetype> m_ends;
};

// Read-only rows of text for a view. The view asks only for the cells it paints, so the size of the
// rows decides the memory, not the time a window takes to show them.
class TextTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The column titles; the cells from column firstNumber on hold numbers and align right (-1: none).
    // Any rows shown are dropped.
    void setColumns(const QStringList& titles, int firstNumber = -1);
    // Rows of as many columns as the titles; they replace the rows shown.
    void setRows(TextRows rows);
    TextRows emptyRows() const { return TextRows(int(m_titles.size())); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_titles;
    int m_firstNumber = -1;
    TextRows m_rows;
};

// The grid of such rows in the windows: read-only, whole rows selected, rows of one height; the columns
// fit the rows shown each time new ones come.
class TextGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TextGrid(QWidget* parent = nullptr);

    TextTableModel* rows() const { return m_model; }

private:
    TextTableModel* m_model;
};

} // namespace velmora
