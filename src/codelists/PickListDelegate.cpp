/*
 * Edits a grid cell through an editable combo box of fixed lines, mapping between the stored
 * prefix of a line and the whole line shown.
 */
#include "codelists/PickListDelegate.h"

#include <QComboBox>

namespace velmora {

PickListDelegate::PickListDelegate(QStringList lines, int stored, QObject* parent)
    : QStyledItemDelegate(parent), m_lines(std::move(lines)), m_stored(stored)
{
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems(m_lines);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    const QString value = index.data(Qt::EditRole).toString();
    // With m_stored 3, a stored "KR " is found as the line starting with it, "KR   Kineziologický
    // rozbor"; with 0 the whole value must match a line.
    const int line = m_stored > 0 ? combo->findText(value.left(m_stored), Qt::MatchStartsWith) : combo->findText(value);
    // A blank value would match the first line by its empty prefix, so it stays as edit text.
    if (line >= 0 && !value.trimmed().isEmpty())
        combo->setCurrentIndex(line);
    else
        combo->setEditText(value);
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QComboBox*>(editor)->currentText();
    // Only text equal to a whole line is cut to the prefix; anything typed is stored unchanged.
    const bool chosen = m_lines.contains(text);
    model->setData(index, chosen && m_stored > 0 ? text.left(m_stored) : text, Qt::EditRole);
}

} // namespace velmora
