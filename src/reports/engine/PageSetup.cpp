/*
 * Reads a report's page setup from the first meta element of its HTML whose name attribute is
 * velmora-page. The semicolon-separated content is parsed into a PageSetup that starts from the
 * struct's defaults. Items apply in order, so a later item overrides an earlier one of the same
 * kind. Any unknown item or bad margin fails the whole setup, with a Czech message quoting that
 * item.
 */
#include "reports/engine/PageSetup.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora {

namespace {

// Finds name="..." or name='...' in the tag, ignoring case, and returns an empty string when the
// attribute is absent. The name is put into the pattern unescaped, so it must be a plain word.
QString attribute(const QString& tag, const QString& name)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)')").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(tag);
    if (!match.hasMatch())
        return {};
    // Group 2 is null when the value was single-quoted, so group 3 is taken then.
    return match.captured(2).isNull() ? match.captured(3) : match.captured(2);
}

bool parseMillimetres(const QString& text, double& out)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || value < 0 || value > 100)
        return false;
    out = value;
    return true;
}

} // namespace

Result<PageSetup> PageSetup::fromHtml(const QString& html)
{
    static const QRegularExpression metaTag(QStringLiteral("<meta\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Only the first velmora-page meta tag counts; any later one is never read.
    for (auto it = metaTag.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (attribute(tag, QStringLiteral("name")).compare(QLatin1String("velmora-page"), Qt::CaseInsensitive) == 0)
            return parse(attribute(tag, QStringLiteral("content")));
    }
    // With no such tag the result is the defaults: A4, portrait, 15 mm margins, page numbers on.
    return PageSetup();
}

Result<PageSetup> PageSetup::parse(const QString& content)
{
    PageSetup setup;
    const auto failure = [](const QString& item) {
        return Result<PageSetup>::failure(
            QStringLiteral("Nastavení stránky „%1“ není známé (platí A3, A4, A5, Letter, portrait, landscape, "
                           "margins=mm, pagenumbers=yes/no).")
                .arg(item));
    };
    // Empty items from ";;" are dropped by SkipEmptyParts, and whitespace-only ones by the check
    // after trimming.
    for (QString item : content.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        const QString lower = item.toLower();
        if (lower == QLatin1String("a3") || lower == QLatin1String("a4") || lower == QLatin1String("a5")) {
            // The upper-case form is stored, so "a4" becomes "A4", the exact spelling
            // ReportPrinter matches when choosing the paper size.
            setup.paper = item.toUpper();
        } else if (lower == QLatin1String("letter")) {
            setup.paper = QStringLiteral("Letter");
        } else if (lower == QLatin1String("portrait")) {
            setup.orientation = Orientation::Portrait;
        } else if (lower == QLatin1String("landscape")) {
            setup.orientation = Orientation::Landscape;
        } else if (lower.startsWith(QLatin1String("margins="))) {
            // mid(8) drops the eight characters of "margins=". One value applies to all sides
            // ("margins=10" gives 10 everywhere). Four values give top, right, bottom and left in
            // that order. Two or three values fail.
            const QStringList parts = item.mid(8).split(QLatin1Char(','));
            double m[4];
            if (parts.size() != 1 && parts.size() != 4)
                return failure(item);
            for (int i = 0; i < 4; ++i)
                if (!parseMillimetres(parts.at(parts.size() == 1 ? 0 : i), m[i]))
                    return failure(item);
            setup.marginTop = m[0];
            setup.marginRight = m[1];
            setup.marginBottom = m[2];
            setup.marginLeft = m[3];
        } else if (lower == QLatin1String("pagenumbers=yes")) {
            setup.pageNumbers = true;
        } else if (lower == QLatin1String("pagenumbers=no")) {
            setup.pageNumbers = false;
        } else {
            return failure(item);
        }
    }
    return setup;
}

} // namespace velmora
