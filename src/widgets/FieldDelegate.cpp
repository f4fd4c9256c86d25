/*
 * Caps the default line editor of a DatasetModel cell at the length of the column's field.
 */
#include "widgets/FieldDelegate.h"

#include "data/Field.h"
#include "widgets/DatasetModel.h"

#include <QLineEdit>

namespace velmora {

QWidget* FieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    const Field* field = model ? model->fieldAt(index.column()) : nullptr;
    // Another model, another kind of editor or a maxLength of zero or less leaves the editor as
    // created.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && field && field->maxLength() > 0)
        line->setMaxLength(field->maxLength());
    return editor;
}

} // namespace velmora
