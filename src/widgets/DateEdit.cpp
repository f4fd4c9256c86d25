/*
 * A data-aware edit for dates whose validator allows only digits, spaces, '.', '/' and ':' and
 * turns commas into full stops. Both the constructor and makeValidator install that validator, and
 * date() parses the text with the field's date parser.
 */
#include "widgets/DateEdit.h"

#include <QValidator>

namespace velmora {

namespace {

class DateCharacters : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Replaced in place before the check, so "1,2" becomes "1.2".
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        for (const QChar c : std::as_const(input))
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(' ') &&
                c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char(':'))
                return Invalid;
        // Never Intermediate: any string of allowed characters is accepted, even an empty one, and
        // only date() decides whether it is a date.
        return Acceptable;
    }
};

} // namespace

DateEdit::DateEdit(QWidget* parent) : DbEdit(parent)
{
    setValidator(new DateCharacters(this));
    // The limit applies while unbound; a bound field without a mask gets its own through
    // applyRules.
    setMaxLength(19);
}

QValidator* DateEdit::makeValidator(const Field&)
{
    return new DateCharacters(this);
}

QDate DateEdit::date() const
{
    const Result<QVariant> parsed = Field::parseDate(text());
    return parsed ? parsed->toDateTime().date() : QDate();
}

} // namespace velmora
