/*
 * Draws referral grid cells with kPastLimitColor as background, and a tool tip, when their row's
 * VPoLhute flag is true; painting and help events both ask pastLimit, which reads the flag from
 * the DatasetModel behind the index.
 */
#include "records/ReferralGridDelegate.h"

#include "widgets/DatasetModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace velmora::records {

const QColor ReferralGridDelegate::kPastLimitColor(255, 200, 200);

bool ReferralGridDelegate::pastLimit(const QModelIndex& index)
{
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    const Dataset* d = model ? model->dataset() : nullptr;
    const Field* f = d ? d->field(QStringLiteral("VPoLhute")) : nullptr;
    // False when the model is not a DatasetModel or the dataset has no VPoLhute field, so such
    // grids draw like a plain FieldDelegate.
    return f && d->valueAt(index.row(), f).toBool();
}

void ReferralGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    FieldDelegate::initStyleOption(option, index);
    if (pastLimit(index))
        option->backgroundBrush = kPastLimitColor;
}

bool ReferralGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // Other help events, and unflagged cells, keep the base delegate's behaviour.
    if (event->type() != QEvent::ToolTip || !pastLimit(index))
        return FieldDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), QStringLiteral("Uplynula lhůta péče na žádanku."), view);
    return true;
}

} // namespace velmora::records
