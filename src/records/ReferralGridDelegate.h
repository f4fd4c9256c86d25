#pragma once

#include "widgets/FieldDelegate.h"

namespace velmora::records {

// The card's referral grid: referrals whose care limit has passed (the referrals dataset's VPoLhute)
// are drawn in red, with the reason as their tool tip.
class ReferralGridDelegate : public FieldDelegate
{
    Q_OBJECT
public:
    using FieldDelegate::FieldDelegate;

    static const QColor kPastLimitColor;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    static bool pastLimit(const QModelIndex& index);
};

} // namespace velmora::records
