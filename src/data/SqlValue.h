#pragma once

#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace velmora {

// A date column as the engines return it: a QDate or QDateTime, or ISO text on SQLite.
QDate dateOf(const QVariant& value);
QDateTime dateTimeOf(const QVariant& value);

} // namespace velmora
