/*
 * Fills a parsed ReportTemplate with values from ReportData and returns the resulting HTML.
 * renderHtml first runs check over the whole node tree, so an unknown dataset or field fails every
 * printout, even in a branch that would not be written. Only then does write walk the nodes
 * recursively, keeping in Context the row each {{#each}} is on. lookup reads that row, or the
 * dataset's current row outside a loop. Field values go through formatValue and are then
 * HTML-escaped. Every error names the report and the template line.
 */
#include "reports/engine/ReportRenderer.h"

#include "data/CzechNumbers.h"
#include "data/Money.h"

#include <QDate>
#include <QHash>

#include <optional>

namespace velmora {

namespace {

const QLatin1String kBuiltIn("sestava"); // {{Sestava.Nazev}}, {{Sestava.Tisk}}

bool isBuiltIn(const QString& dataset)
{
    return dataset.compare(kBuiltIn, Qt::CaseInsensitive) == 0;
}

// Only native numeric types count; numeric strings such as "12" do not, so formatValue parses
// those separately.
bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Null or invalid is false; numbers are true when non-zero; dates and date-times when valid.
// Anything else goes by its trimmed text, where only empty and "0" are false, so "0.0" or "no"
// read as true.
bool isTrue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumeric(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid();
    const QString text = value.toString().trimmed();
    return !text.isEmpty() && text != QLatin1String("0");
}

QString escape(const QString& text)
{
    QString html = text.toHtmlEscaped();
    // toHtmlEscaped leaves apostrophes alone, so they are escaped here too, letting a value sit
    // inside a single-quoted attribute.
    html.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    // CRLF is first folded to LF so it yields one break, not two: "a\r\nb" gives "a<br>b".
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

QDateTime toDateTime(const QVariant& value, bool& ok)
{
    ok = true;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QString text = value.toString().trimmed();
    // A space between date and time becomes T, so text in the form "yyyy-MM-dd hh:mm" parses as
    // ISO.
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    // Text holding only a date is retried as that date at midnight; if that fails too, ok is
    // false.
    if (!at.isValid())
        at = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    ok = at.isValid();
    return at;
}

QString plainText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // A date-time at exactly midnight prints as a date alone, without "00:00".
        return at.time() == QTime(0, 0) ? at.toString(QStringLiteral("dd.MM.yyyy"))
                                        : at.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return CzechNumbers::plain(value.toDouble());
    case QMetaType::Bool:
        // Booleans print as A or N.
        return value.toBool() ? QStringLiteral("A") : QStringLiteral("N");
    default:
        return value.toString();
    }
}

} // namespace

struct ReportRenderer::Context
{
    QHash<QString, int> rows; // lower-case dataset -> row of the enclosing {{#each}}
};

Result<QString> ReportRenderer::formatValue(const QVariant& value, const ValueFormat& format)
{
    using Kind = ValueFormat::Kind;
    // Flag is decided before the null check, so a null value shows format.no rather than nothing.
    if (format.kind == Kind::Flag)
        return isTrue(value) ? format.yes : format.no;
    // Every other kind prints an empty string for a null value.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (format.kind) {
    case Kind::Text:
    case Kind::Flag:
        return plainText(value);
    case Kind::Map: {
        const QString text = plainText(value);
        // The trimmed plain text is compared and the first matching key wins; an unmatched value
        // prints unchanged. With a map 1 -> yes, "1" shows yes and "2" shows 2.
        for (const auto& [key, shown] : format.map)
            if (key == text.trimmed())
                return shown;
        return text;
    }
    case Kind::DateTime: {
        // A blank string prints as empty rather than failing as a non-date.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QString();
        bool ok = false;
        const QDateTime at = toDateTime(value, ok);
        if (!ok)
            return Result<QString>::failure(QStringLiteral("hodnota „%1“ není datum.").arg(value.toString()));
        return at.toString(format.datePattern);
    }
    case Kind::Money: {
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QString();
        const auto money = Money::fromVariant(value);
        if (!money)
            return Result<QString>::failure(QStringLiteral("hodnota „%1“ není částka.").arg(value.toString()));
        return money->toDisplayString();
    }
    case Kind::Number: {
        double number = 0;
        if (isNumeric(value)) {
            number = value.toDouble();
        } else {
            // A decimal comma is accepted: "1,5" becomes 1.5 before parsing, and blank text prints
            // as empty.
            const QString text = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
            if (text.isEmpty())
                return QString();
            bool ok = false;
            number = text.toDouble(&ok);
            if (!ok || value.typeId() == QMetaType::Bool)
                return Result<QString>::failure(QStringLiteral("hodnota „%1“ není číslo.").arg(value.toString()));
        }
        return CzechNumbers::format(number, format.number);
    }
    }
    return QString();
}

Status ReportRenderer::check(const ReportTemplate& layout, const std::vector<TemplateNode>& nodes) const
{
    for (const TemplateNode& node : nodes) {
        if (node.kind == TemplateNode::Kind::Text)
            continue;
        const auto fail = [&](const QString& what) {
            return Status::failure(
                QStringLiteral("Sestava „%1“, řádek %2: %3").arg(layout.name()).arg(node.line).arg(what));
        };
        // Sestava accepts Nazev, Tisk, or no field at all, as when it heads an {{#each}} or
        // {{#if}}.
        if (isBuiltIn(node.dataset)) {
            if (!node.field.isEmpty() && node.field.compare(QLatin1String("Nazev"), Qt::CaseInsensitive) != 0 &&
                node.field.compare(QLatin1String("Tisk"), Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("sestava nemá pole „%1“ ({{%2}}); zná Nazev a Tisk.")
                                .arg(node.field, node.text));
        } else if (!m_data.hasDataset(node.dataset)) {
            return fail(QStringLiteral("neznámá datová sada „%1“ ({{%2}}).").arg(node.dataset, node.text));
        } else if (!node.field.isEmpty() && !m_data.hasField(node.dataset, node.field)) {
            return fail(QStringLiteral("datová sada „%1“ nemá pole „%2“ ({{%3}}).")
                            .arg(node.dataset, node.field, node.text));
        }
        // The children and otherwise branches of every node are checked, whether or not they would
        // be written.
        if (Status s = check(layout, node.children); !s)
            return s;
        if (Status s = check(layout, node.otherwise); !s)
            return s;
    }
    return {};
}

QVariant ReportRenderer::lookup(const TemplateNode& node, const Context& context) const
{
    // For Sestava, Tisk yields the print time and any other field an empty string; write then
    // swaps in the report name for Nazev.
    if (isBuiltIn(node.dataset))
        return node.field.compare(QLatin1String("Tisk"), Qt::CaseInsensitive) == 0 ? QVariant(m_printedAt)
                                                                                    : QVariant(QString());
    const auto inLoop = context.rows.constFind(node.dataset.toLower());
    // The innermost enclosing {{#each}} over this dataset decides the row; outside any, the
    // dataset's current row does, and -1 gives a null value.
    const int row = inLoop != context.rows.constEnd() ? *inLoop : m_data.currentRow(node.dataset);
    if (row < 0)
        return {};
    return m_data.value(node.dataset, row, node.field);
}

bool ReportRenderer::truth(const TemplateNode& node, const Context& context) const
{
    // Without a field, a condition asks whether the dataset has any rows; Sestava always counts as
    // having one.
    if (node.field.isEmpty())
        return isBuiltIn(node.dataset) || m_data.rowCount(node.dataset) > 0;
    return isTrue(lookup(node, context));
}

Status ReportRenderer::write(const ReportTemplate& layout, const std::vector<TemplateNode>& nodes, Context& context,
                            QString& out) const
{
    for (const TemplateNode& node : nodes) {
        switch (node.kind) {
        case TemplateNode::Kind::Text:
            out += node.text;
            break;
        case TemplateNode::Kind::Field: {
            QVariant value = lookup(node, context);
            if (isBuiltIn(node.dataset) && node.field.compare(QLatin1String("Nazev"), Qt::CaseInsensitive) == 0)
                value = layout.name();
            const auto text = formatValue(value, node.format);
            if (!text)
                return Status::failure(QStringLiteral("Sestava „%1“, řádek %2: {{%3}}: %4")
                                           .arg(layout.name())
                                           .arg(node.line)
                                           .arg(node.text, text.message()));
            // Escaping comes after formatting, so map texts and yes/no labels are escaped as well.
            QString html = escape(*text);
            // A number never breaks across lines at its thousands.
            if (node.format.kind == ValueFormat::Kind::Number || node.format.kind == ValueFormat::Kind::Money)
                html.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
            out += html;
            break;
        }
        case TemplateNode::Kind::Each: {
            const QString key = node.dataset.toLower();
            const auto outer = context.rows.constFind(key);
            // The row of an outer loop over the same dataset is saved and restored afterwards, so
            // nested loops over one dataset leave the outer loop on its row.
            const std::optional<int> saved =
                outer != context.rows.constEnd() ? std::optional<int>(*outer) : std::nullopt;
            // Sestava loops exactly once; a dataset with no rows writes nothing.
            const int count = isBuiltIn(node.dataset) ? 1 : m_data.rowCount(node.dataset);
            for (int row = 0; row < count; ++row) {
                context.rows.insert(key, row);
                if (Status s = write(layout, node.children, context, out); !s)
                    return s;
            }
            if (saved)
                context.rows.insert(key, *saved);
            else
                context.rows.remove(key);
            break;
        }
        case TemplateNode::Kind::If:
            if (Status s = write(layout, truth(node, context) ? node.children : node.otherwise, context, out); !s)
                return s;
            break;
        }
    }
    return {};
}

Result<QString> ReportRenderer::renderHtml(const ReportTemplate& layout) const
{
    // check must pass before anything is written, so a layout error never produces partial HTML.
    if (Status s = check(layout, layout.nodes()); !s)
        return s;
    Context context;
    QString html;
    if (Status s = write(layout, layout.nodes(), context, html); !s)
        return s;
    return html;
}

Result<RenderedReport> ReportRenderer::render(const ReportTemplate& layout) const
{
    auto html = renderHtml(layout);
    if (!html)
        return html.status();
    // The page setup comes from the template, not from the data.
    return RenderedReport{layout.name(), *html, layout.page()};
}

} // namespace velmora
