#pragma once

#include "data/CzechNumbers.h"
#include "data/Result.h"
#include "reports/engine/PageSetup.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// How a placeholder shows its value: {{Sada.Pole|format}}.
//   (none)         the value as text
//   dd.mm.yyyy     date and time; d dd m mm yy yyyy h hh nn (minutes) ss, separators . : / - and space
//   0.00, # ##0    number: decimals after ".", a space or "," before it groups thousands, leading "0"s
//                  give the least number of digits; shown the Czech way ("1 234,50")
//   money          amount in Kč, two decimals, grouped
//   A;N            first text when the value counts as true, the second otherwise
//   A=správce;U=uživatel   replaces the listed values, others are shown as they are
struct ValueFormat
{
    enum class Kind { Text, DateTime, Number, Money, Flag, Map };

    Kind kind = Kind::Text;
    QString text;        // as written
    QString datePattern; // Qt pattern
    CzechNumbers::Layout number; // a fixed count of decimals
    QString yes, no;
    QList<QPair<QString, QString>> map;

    static std::optional<ValueFormat> parse(const QString& text);
};

struct TemplateNode
{
    enum class Kind { Text, Field, Each, If };

    Kind kind = Kind::Text;
    QString text;    // Text: the literal; the others: the tag as written, for messages
    QString dataset;
    QString field;   // If without a field tests whether the dataset has rows
    ValueFormat format;
    int line = 0;
    std::vector<TemplateNode> children;  // body of Each, the true part of If
    std::vector<TemplateNode> otherwise; // {{else}} part of If
};

// A report layout: HTML with placeholders, parsed once.
//   {{Sada.Pole}} {{Sada.Pole|format}}   value, always HTML-escaped
//   {{#each Sada}} ... {{/each}}         repeated for every row of Sada
//   {{#if Sada.Pole}} ... {{else}} ... {{/if}}   the value is set (not null, not blank, not 0, not false)
//   {{#if Sada}} ... {{/if}}             Sada has rows
// The pseudo-dataset Sestava gives Nazev (the report's name) and Tisk (the time of printing).
class ReportTemplate
{
public:
    static Result<ReportTemplate> parse(const QString& reportName, const QString& text);

    const QString& name() const { return m_name; }
    const PageSetup& page() const { return m_page; }
    const std::vector<TemplateNode>& nodes() const { return m_nodes; }

private:
    QString m_name;
    PageSetup m_page;
    std::vector<TemplateNode> m_nodes;
};

} // namespace velmora
