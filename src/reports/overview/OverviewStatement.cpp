#include "reports/overview/OverviewStatement.h"

namespace velmora {

QString OverviewStatement::text() const
{
    QStringList lines = {QStringLiteral("select ") + select.join(QStringLiteral(",\n  "))};
    lines += body;
    if (!order.isEmpty())
        lines << order;
    return lines.join(QLatin1Char('\n'));
}

QString OverviewStatement::countText(const QString& head) const
{
    return (QStringList{head} + body).join(QLatin1Char('\n'));
}

} // namespace velmora
