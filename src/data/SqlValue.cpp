/*
 * Turns a date column value into a QDate or QDateTime whatever form the engine returned: native
 * types are converted directly, text is parsed as ISO, and null input gives an invalid result.
 */
#include "data/SqlValue.h"

namespace velmora {

QDate dateOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QDateTime dateTimeOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    QString text = value.toString();
    // SQLite text has a space between date and time, while ISO parsing needs 'T'.
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? parsed : dateOf(value).startOfDay();
}

} // namespace velmora
