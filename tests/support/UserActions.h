#pragma once

// What a window test does as the user: find a control by its name, click it, type over an edit, read
// what a field or grid shows.

#include "widgets/DatasetModel.h"
#include "widgets/DbGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::test {

// A control of `root` by its object name; a missing one fails the test with its name.
template <class W>
W* child(const QObject* root, const QString& name)
{
    auto* w = root->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

template <class W>
W* child(const QObject* root, const char* name)
{
    return child<W>(root, QString::fromLatin1(name));
}

inline void click(QWidget* root, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(root, button), Qt::LeftButton);
}

// Replaces what an edit holds: focus, Ctrl+A, Backspace, the keys (none empties it), Enter.
inline void typeOver(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline void typeOver(QWidget* root, const char* edit, const QString& text)
{
    typeOver(child<QLineEdit>(root, edit), text);
}

// What a named edit or label shows.
inline QString shownText(const QWidget* root, const char* name)
{
    if (auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    return child<QLabel>(root, name)->text();
}

// A cell as a named grid shows it, read through the view's model, without surrounding blanks.
inline QString cellText(const QWidget* root, const char* grid, int row, int column)
{
    const QAbstractItemModel* model = child<QTableView>(root, grid)->model();
    return model->index(row, column).data().toString().trimmed();
}

// A click on a row of a grid, as the user chooses another record.
inline void clickRow(QTableView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    ASSERT_TRUE(cell.isValid()) << grid->objectName().toStdString() << " row " << row;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Typing, Czech letters included (QTest::keyClicks knows only ASCII).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A click into the cell of `field` in the grid's current row, the text typed over its editor's, then Enter.
inline void typeIntoCell(DbGrid* grid, const char* field, const QString& text)
{
    const QModelIndex cell = grid->datasetModel()->index(grid->dataset()->recNo(),
                                                         grid->datasetModel()->columnOf(QString::fromLatin1(field)));
    // Where the cell is on the screen: its open editor, else the grid.
    const QPoint at = grid->visualRect(cell).center();
    QWidget* target = grid->viewport()->childAt(at);
    QTest::mouseClick(target ? target : grid->viewport(), Qt::LeftButton, {},
                      target ? target->mapFrom(grid->viewport(), at) : at);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << field << ": the cell cannot be edited";
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace velmora::test
