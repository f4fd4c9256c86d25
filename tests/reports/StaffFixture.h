#pragma once

#include "reports/engine/MemoryReportData.h"

#include <QDateTime>

namespace velmora::test {

// The small practice the staff list is checked with: Czech letters, a title, markup in a surname.
MemoryReportData staffFixture();
inline QDateTime fixturePrintTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 30));
}

} // namespace velmora::test
