/*
 * A table view driven by a dataset. setDataset builds a DatasetModel, follows the dataset's
 * position on scrolls and resets, switches between browsing and cell editing on state changes, and
 * registers commitEditor so the dataset can collect an open editor's text. follow moves the view
 * to the dataset's record under a guard flag, while currentChanged sends a user's row choice back
 * through moveTo. closeEditor and keyPressEvent together make Enter advance exactly one column.
 */
#include "widgets/DbGrid.h"

#include "widgets/DatasetModel.h"
#include "widgets/FieldDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace velmora {

DbGrid::DbGrid(QWidget* parent) : QTableView(parent)
{
    // Every row is one text line high plus 6 pixels of padding, and row numbers are hidden.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new FieldDelegate(this));
    applyMode();
}

void DbGrid::setDataset(Dataset* dataset, const QStringList& columns)
{
    // Signals from the previous dataset are dropped so that its scrolls no longer move this grid.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    // The model takes its dataset only when it is built, so a new one is made for each dataset.
    delete m_model;
    m_model = new DatasetModel(dataset, this);
    m_model->setColumns(columns);
    setModel(m_model);
    connect(dataset, &Dataset::scrolled, this, &DbGrid::follow);
    connect(dataset, &Dataset::rowsReset, this, &DbGrid::follow);
    connect(dataset, &Dataset::stateChanged, this, &DbGrid::applyMode);
    dataset->addPendingInput(this, [this] { return commitEditor(); });
    applyMode();
    follow();
}

int DbGrid::fitColumnsToFields(const QStringList& titles)
{
    const QFontMetrics metrics = fontMetrics();
    int total = 0;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const Field* f = fieldAt(column);
        if (!f)
            continue;
        // Text fields size by their length clamped to 2..20 characters, and all other fields count
        // as 8: a text of size 40 gets 20, and a size-1 code gets 2.
        const int chars = f->isText() && f->size() > 0 ? std::clamp(f->size(), 2, 20) : 8;
        const QString title = titles.value(column).isEmpty()
                                  ? m_model->headerData(column, Qt::Horizontal).toString()
                                  : titles[column];
        // Fixed-width fields measure that many zeros, and other fields measure that many
        // characters of a sample of wide capitals.
        const int content = f->isFixedWidth()
                                ? metrics.horizontalAdvance(QString(chars, QLatin1Char('0')))
                                : metrics.horizontalAdvance(QStringLiteral("VONDRÁČKOVÁ-HORÁKOVÁ").left(chars));
        // The wider of title plus 18 pixels and content plus 14 wins: a title of 50 and content of
        // 100 give 114.
        setColumnWidth(column, std::max(metrics.horizontalAdvance(title) + 18, content + 14));
        total += columnWidth(column);
    }
    return total;
}

Field* DbGrid::fieldAt(int column) const
{
    return m_model ? m_model->fieldAt(column) : nullptr;
}

void DbGrid::setCellEditing(bool allowed)
{
    m_cellEditing = allowed;
    applyMode();
}

bool DbGrid::isCellEditing() const
{
    return m_cellEditing && m_dataset && m_dataset->isEditing();
}

void DbGrid::setSortableFields(const QStringList& fields)
{
    m_sortable = fields;
    horizontalHeader()->setSectionsClickable(!fields.isEmpty());
}

void DbGrid::applyMode()
{
    const bool editing = isCellEditing();
    if (m_model)
        m_model->setEditable(editing);
    if (editing) {
        setSelectionBehavior(SelectItems);
        setEditTriggers(CurrentChanged | AnyKeyPressed | DoubleClicked | SelectedClicked | EditKeyPressed);
        // Entering edit mode opens the current cell at once when it is editable, without waiting
        // for a key.
        if (state() != EditingState && currentIndex().isValid() &&
            (m_model->flags(currentIndex()) & Qt::ItemIsEditable))
            edit(currentIndex());
    } else {
        // Leaving edit mode hands an open editor's text to its field before the edit triggers are
        // switched off.
        if (state() == EditingState)
            commitEditor();
        setSelectionBehavior(SelectRows);
        setEditTriggers(NoEditTriggers);
    }
    setSelectionMode(SingleSelection);
    // Headers stay clickable exactly when sortable fields were named.
    horizontalHeader()->setSectionsClickable(!m_sortable.isEmpty());
}

void DbGrid::follow()
{
    if (!m_model || !m_dataset)
        return;
    const int row = m_dataset->recNo();
    // A position the model has no row for leaves the view where it is.
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // The flag stops currentChanged from sending this move back to the dataset.
    m_following = true;
    // The cursor keeps its column; with no current cell it starts at the first column.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = m_model->index(row, column);
    if (currentIndex() != target)
        setCurrentIndex(target);
    if (selectionBehavior() == SelectRows)
        selectRow(row);
    scrollTo(target);
    m_following = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Ignored while following, when there is no dataset, or when the row already is the dataset's.
    if (m_following || !m_dataset || !current.isValid() || current.row() == m_dataset->recNo())
        return;
    // The user chose another row; a refused post keeps the dataset (and the grid) where it was.
    if (!m_dataset->moveTo(current.row()))
        follow();
}

Status DbGrid::commitEditor()
{
    if (state() != EditingState)
        return {};
    // Only a visible editor with focus counts as the open one, and commitData hands its text to
    // the model's setData. The result is always success because setData reports a refusal through
    // the dataset.
    for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->hasFocus())
            commitData(child);
    return {};
}

void DbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // An Enter that ends an edit arrives as SubmitModelCache; it is passed on as NoHint, and the
    // grid moves itself below.
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache && isCellEditing();
    // Enter in an open cell: the delegate closes the editor after the key, and the move happens here
    // alone (keyPressEvent leaves it), so the cursor goes on by exactly one column.
    const bool moveOn = enter && m_model && indexWidget(currentIndex()) == editor;
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (moveOn) {
        const QModelIndex here = currentIndex();
        // The column wraps: in a 5-column grid, Enter in column 4 goes to column 0, and std::max
        // avoids a modulo by zero.
        setCurrentIndex(m_model->index(here.row(), (here.column() + 1) % std::max(1, m_model->columnCount())));
    }
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    if (isCellEditing() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_model) {
        if (QWidget* editor = indexWidget(currentIndex()); editor && editor->hasFocus())
            return; // typed into the open editor: it closes and moves on
        const QModelIndex here = currentIndex();
        setCurrentIndex(
            m_model->index(here.row(), (here.column() + 1) % std::max(1, m_model->columnCount())));
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::mousePressEvent(QMouseEvent* event)
{
    // The clicked cell, and whether it was already current, are taken before the base handling
    // moves the cursor.
    const QModelIndex clicked = indexAt(event->position().toPoint());
    const bool current = clicked.isValid() && clicked == currentIndex();
    QTableView::mousePressEvent(event);
    // The row written on leaving may have taken its place in the order and moved the clicked row: the
    // highlight goes to where the dataset stands, not to the spot clicked.
    if (m_dataset && clicked.isValid() && m_dataset->recNo() != clicked.row())
        follow();
    // A click on the cell the cursor is in opens it for typing as a click on any other cell does.
    if (current && isCellEditing() && state() != EditingState && (model()->flags(clicked) & Qt::ItemIsEditable))
        edit(clicked);
}

} // namespace velmora
