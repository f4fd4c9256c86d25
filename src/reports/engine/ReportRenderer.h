#pragma once

#include "data/Result.h"
#include "reports/engine/RenderedReport.h"
#include "reports/engine/ReportData.h"
#include "reports/engine/ReportTemplate.h"

#include <QDateTime>
#include <QHash>

namespace velmora {

// Fills a layout with data. Every value is HTML-escaped (line breaks become <br>); a placeholder that
// names an unknown dataset or field fails the whole report, even inside a block that does not run,
// so a misspelt layout never prints blanks.
class ReportRenderer
{
public:
    explicit ReportRenderer(const ReportData& data) : m_data(data), m_printedAt(QDateTime::currentDateTime()) {}

    // The time shown by {{Sestava.Tisk}}; now unless set.
    void setPrintedAt(const QDateTime& at) { m_printedAt = at; }

    Result<QString> renderHtml(const ReportTemplate& layout) const;
    Result<RenderedReport> render(const ReportTemplate& layout) const;

    // The text a value shows with a format, before escaping. Fails when the value does not suit the
    // format (text under a date format).
    static Result<QString> formatValue(const QVariant& value, const ValueFormat& format);

private:
    struct Context;
    Status check(const ReportTemplate& layout, const std::vector<TemplateNode>& nodes) const;
    Status write(const ReportTemplate& layout, const std::vector<TemplateNode>& nodes, Context& context,
                QString& out) const;
    QVariant lookup(const TemplateNode& node, const Context& context) const;
    bool truth(const TemplateNode& node, const Context& context) const;

    const ReportData& m_data;
    QDateTime m_printedAt;
};

} // namespace velmora
