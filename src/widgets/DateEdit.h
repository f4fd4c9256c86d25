#pragma once

#include "widgets/DbEdit.h"

#include <QDate>

namespace velmora {

// A date edit: only digits, backspace, space, ".", "/" and ":" can be typed; a comma becomes a full
// stop. Bound to a date field it works as any data-aware edit; unbound, date() reads what was typed
// (an invalid date when there is none).
class DateEdit : public DbEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    QDate date() const;

protected:
    QValidator* makeValidator(const Field& field) override;
};

} // namespace velmora
