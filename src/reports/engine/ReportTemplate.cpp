/*
 * Turns a report layout's text into a tree of nodes, and turns each placeholder's format text into
 * a ValueFormat. ValueFormat::parse tries the format kinds in a fixed order: empty, money, map,
 * flag, number pattern, then date pattern. Parser walks the text once with a single position
 * m_pos. It copies literal text and HTML comments into Text nodes and recurses for each #each or
 * #if block. A closing tag it meets hands control back to the call that opened that block.
 * ReportTemplate::parse reads the page setup first, then runs the parser and refuses a closing tag
 * left over at the top level.
 */
#include "reports/engine/ReportTemplate.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// Converts a layout date pattern into a Qt pattern, one run of equal characters at a time. The
// layout uses m for month and n for minutes, while Qt uses M and m, so those two letters are
// swapped. For example, "dd.mm.yyyy hh:nn" becomes "dd.MM.yyyy hh:mm".
std::optional<QString> qtDatePattern(const QString& text)
{
    QString pattern;
    bool anyToken = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // run counts how often the character repeats, so "yyy" gives run 3, which the y case
        // refuses.
        qsizetype run = 1;
        while (i + run < text.size() && text.at(i + run) == c)
            ++run;
        const char letter = c.toLatin1();
        switch (letter) {
        case 'd':
        case 'h':
        case 's':
            if (run > 2)
                return std::nullopt;
            pattern += QString(run, c);
            break;
        case 'm':
            if (run > 2)
                return std::nullopt;
            pattern += QString(run, QLatin1Char('M'));
            break;
        case 'n':
            if (run > 2)
                return std::nullopt;
            pattern += QString(run, QLatin1Char('m'));
            break;
        case 'y':
            // Only "yy" and "yyyy" are years; the other letters allow runs of one or two.
            if (run != 2 && run != 4)
                return std::nullopt;
            pattern += QString(run, c);
            break;
        // Separators are copied but do not set anyToken, so a pattern made only of separators,
        // such as "..", is refused below.
        case '.':
        case ':':
        case '/':
        case '-':
        case ' ':
            pattern += QString(run, c);
            i += run;
            continue;
        default:
            return std::nullopt;
        }
        anyToken = true;
        i += run;
    }
    return anyToken ? std::optional<QString>(pattern) : std::nullopt;
}

// Accepts only patterns made of #, 0, space and comma that end in # or 0, optionally followed by
// "." and more # or 0. For example, "# ##0.00" has its dot at index 5, so it gets 8-5-1 = 2
// decimals, grouping from the space, and a minimum of 1 integer digit. "000" gives 0 decimals and
// a minimum of 3 digits.
bool numberPattern(const QString& text, ValueFormat& format)
{
    static const QRegularExpression shape(QStringLiteral("^[#0 ,]*[#0](\\.[#0]+)?$"));
    if (!shape.match(text).hasMatch())
        return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    format.kind = ValueFormat::Kind::Number;
    // Every character after the dot counts, # included, and minimum and maximum are equal, so
    // "0.##" also shows exactly two decimals.
    format.number.minDecimals = format.number.maxDecimals = dot < 0 ? 0 : int(text.size() - dot - 1);
    format.number.grouping = whole.contains(QLatin1Char(' ')) || whole.contains(QLatin1Char(','));
    // The floor of 1 makes a pattern with no "0", such as "#,###", still show at least one integer
    // digit.
    format.number.minIntegerDigits = std::max(1, int(whole.count(QLatin1Char('0'))));
    return true;
}

} // namespace

// An empty text gives the Text kind. "money" is matched case-insensitively before anything else.
// Any text containing "=" is a map, even if it also has ";". Number patterns are tried before date
// patterns. Text that fits no kind yields nullopt, which the parser reports as an unknown format.
std::optional<ValueFormat> ValueFormat::parse(const QString& text)
{
    ValueFormat format;
    format.text = text;
    if (text.isEmpty())
        return format;
    if (text.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0) {
        format.kind = Kind::Money;
        return format;
    }
    if (text.contains(QLatin1Char('='))) {
        format.kind = Kind::Map;
        // "A=správce;U=uživatel" gives the pairs (A, správce) and (U, uživatel). The key is
        // trimmed but the replacement is kept as written. A part without "=", including the empty
        // part after a trailing ";", makes the whole format fail.
        for (const QString& part : text.split(QLatin1Char(';'))) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq < 0)
                return std::nullopt;
            format.map.append({part.left(eq).trimmed(), part.mid(eq + 1)});
        }
        return format;
    }
    // Without "=", a ";" means a flag with exactly two texts: "A;N" gives yes "A" and no "N",
    // while "A;B;C" is refused.
    if (text.contains(QLatin1Char(';'))) {
        const QStringList parts = text.split(QLatin1Char(';'));
        if (parts.size() != 2)
            return std::nullopt;
        format.kind = Kind::Flag;
        format.yes = parts.at(0);
        format.no = parts.at(1);
        return format;
    }
    if (numberPattern(text, format))
        return format;
    if (const auto pattern = qtDatePattern(text)) {
        format.kind = Kind::DateTime;
        format.datePattern = *pattern;
        return format;
    }
    return std::nullopt;
}

namespace {

// Keeps references to the report name and the text, so both must outlive the parser;
// ReportTemplate::parse keeps them alive for the parser's whole life.
class Parser
{
public:
    Parser(const QString& report, const QString& text) : m_report(report), m_text(text)
    {
        // m_lineStarts holds the offset where each line begins (0, then every offset after a
        // newline), sorted, which lineAt relies on.
        m_lineStarts.push_back(0);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i) == QLatin1Char('\n'))
                m_lineStarts.push_back(i + 1);
    }

    // Reads nodes until a closing tag or the end; `closing` gets "/each", "/if", "else" or "" (the end).
    Status block(std::vector<TemplateNode>& out, QString& closing, int& closingLine)
    {
        while (m_pos < m_text.size()) {
            const qsizetype open = m_text.indexOf(QLatin1String("{{"), m_pos);
            // HTML comments are left as written, so a layout can describe its placeholders.
            const qsizetype comment = m_text.indexOf(QLatin1String("<!--"), m_pos);
            // A comment that starts before the next "{{" is copied whole, together with any "{{"
            // inside it, so placeholders inside comments are never parsed. A comment without "-->"
            // runs to the end of the text.
            if (comment >= 0 && (open < 0 || comment < open)) {
                const qsizetype end = m_text.indexOf(QLatin1String("-->"), comment + 4);
                const qsizetype after = end < 0 ? m_text.size() : end + 3;
                appendText(out, m_text.mid(m_pos, after - m_pos));
                m_pos = after;
                continue;
            }
            if (open < 0) {
                appendText(out, m_text.mid(m_pos));
                m_pos = m_text.size();
                break;
            }
            appendText(out, m_text.mid(m_pos, open - m_pos));
            const int line = lineAt(open);
            // The first "}}" after the opening ends the tag, so a tag's content cannot itself
            // contain "}}".
            const qsizetype close = m_text.indexOf(QLatin1String("}}"), open + 2);
            if (close < 0)
                return fail(line, QStringLiteral("značka „{{“ není uzavřena „}}“."));
            // The tag is trimmed, so "{{ Sada.Pole }}" and "{{Sada.Pole}}" are the same.
            const QString tag = m_text.mid(open + 2, close - open - 2).trimmed();
            m_pos = close + 2;

            // Closing tags are not judged here. They are returned to whichever call opened the
            // block (blockTag, or ReportTemplate::parse at the top), and that caller decides
            // whether the tag fits.
            if (tag == QLatin1String("/each") || tag == QLatin1String("/if") || tag == QLatin1String("else")) {
                closing = tag;
                closingLine = line;
                return {};
            }
            if (tag.startsWith(QLatin1Char('#'))) {
                if (Status s = blockTag(out, tag, line); !s)
                    return s;
                continue;
            }
            TemplateNode node;
            node.kind = TemplateNode::Kind::Field;
            node.text = tag;
            node.line = line;
            // The name ends at the first "|"; everything after it, including any further "|", is
            // the format text.
            const qsizetype bar = tag.indexOf(QLatin1Char('|'));
            const QString name = (bar < 0 ? tag : tag.left(bar)).trimmed();
            if (!splitName(name, node.dataset, node.field))
                return fail(line, QStringLiteral("„{{%1}}“ není ve tvaru {{Sada.Pole}}.").arg(tag));
            if (bar >= 0) {
                const QString formatText = tag.mid(bar + 1).trimmed();
                const auto format = ValueFormat::parse(formatText);
                if (!format)
                    return fail(line, QStringLiteral("neznámý formát „%1“ v „{{%2}}“.").arg(formatText, tag));
                node.format = *format;
            }
            out.push_back(std::move(node));
        }
        // Reaching the end of the text is reported as an empty closing, with the line of the end.
        closing.clear();
        closingLine = lineAt(m_pos);
        return {};
    }

private:
    // The keyword is the first space-separated word and the argument is the rest. For example,
    // {{#if A.b}}x{{else}}y{{/if}} gives an If node with children [x] and otherwise [y]. Only #if
    // takes an else, so an {{else}} inside #each is reported as a mismatched closing.
    Status blockTag(std::vector<TemplateNode>& out, const QString& tag, int line)
    {
        const QString keyword = tag.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        const QString argument = tag.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty).trimmed();
        TemplateNode node;
        node.text = tag;
        node.line = line;
        if (keyword == QLatin1String("#each")) {
            static const QRegularExpression datasetName(QStringLiteral("^\\w+$"));
            if (!datasetName.match(argument).hasMatch())
                return fail(line, QStringLiteral("„{{%1}}“ má být ve tvaru {{#each Sada}}.").arg(tag));
            node.kind = TemplateNode::Kind::Each;
            node.dataset = argument;
        } else if (keyword == QLatin1String("#if")) {
            node.kind = TemplateNode::Kind::If;
            static const QRegularExpression datasetName(QStringLiteral("^\\w+$"));
            // A single word tests whether the dataset has rows and leaves field empty; otherwise
            // the argument must be Sada.Pole.
            if (datasetName.match(argument).hasMatch())
                node.dataset = argument;
            else if (!splitName(argument, node.dataset, node.field))
                return fail(line,
                            QStringLiteral("„{{%1}}“ má být ve tvaru {{#if Sada.Pole}} nebo {{#if Sada}}.").arg(tag));
        } else {
            return fail(line, QStringLiteral("neznámý příkaz „{{%1}}“.").arg(tag));
        }

        const QString expected = node.kind == TemplateNode::Kind::Each ? QStringLiteral("/each") : QStringLiteral("/if");
        QString closing;
        int closingLine = 0;
        if (Status s = block(node.children, closing, closingLine); !s)
            return s;
        // A second {{else}} in the otherwise part comes back as closing "else", which is not
        // "/if", so it is refused at its own line.
        if (closing == QLatin1String("else") && node.kind == TemplateNode::Kind::If) {
            if (Status s = block(node.otherwise, closing, closingLine); !s)
                return s;
        }
        // An empty closing means the text ended inside the block, reported at the opening line. A
        // wrong closing tag is reported at its own line, together with the line of the block it
        // fails to close.
        if (closing != expected) {
            if (closing.isEmpty())
                return fail(line, QStringLiteral("k „{{%1}}“ chybí „{{%2}}“.").arg(tag, expected));
            return fail(closingLine,
                        QStringLiteral("„{{%1}}“ neuzavírá „{{%2}}“ z řádku %3.").arg(closing, tag).arg(line));
        }
        out.push_back(std::move(node));
        return {};
    }

    // Requires exactly one dot between two word runs: "A.b.c" and "A." are refused.
    static bool splitName(const QString& name, QString& dataset, QString& field)
    {
        static const QRegularExpression shape(QStringLiteral("^(\\w+)\\.(\\w+)$"));
        const auto match = shape.match(name);
        if (!match.hasMatch())
            return false;
        dataset = match.captured(1);
        field = match.captured(2);
        return true;
    }

    // Adjacent literal pieces, such as a comment followed by text, are merged into one Text node,
    // and empty pieces add nothing.
    void appendText(std::vector<TemplateNode>& out, const QString& text)
    {
        if (text.isEmpty())
            return;
        if (!out.empty() && out.back().kind == TemplateNode::Kind::Text) {
            out.back().text += text;
            return;
        }
        TemplateNode node;
        node.text = text;
        out.push_back(std::move(node));
    }

    int lineAt(qsizetype pos) const
    {
        const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
        return int(it - m_lineStarts.begin());
    }

    Status fail(int line, const QString& what) const
    {
        return Status::failure(QStringLiteral("Sestava „%1“, řádek %2: %3").arg(m_report).arg(line).arg(what));
    }

    const QString& m_report;
    const QString& m_text;
    std::vector<qsizetype> m_lineStarts;
    qsizetype m_pos = 0;
};

} // namespace

Result<ReportTemplate> ReportTemplate::parse(const QString& reportName, const QString& text)
{
    ReportTemplate result;
    result.m_name = reportName;
    // The page setup is read from the raw HTML before any placeholder is parsed; its failure
    // message is prefixed with the report name.
    const auto page = PageSetup::fromHtml(text);
    if (!page)
        return Result<ReportTemplate>::failure(QStringLiteral("Sestava „%1“: %2").arg(reportName, page.message()));
    result.m_page = *page;

    Parser parser(reportName, text);
    QString closing;
    int closingLine = 0;
    if (Status s = parser.block(result.m_nodes, closing, closingLine); !s)
        return s;
    // A closing tag that reaches the top level has no block to end, so it is refused with its
    // line.
    if (!closing.isEmpty())
        return Result<ReportTemplate>::failure(QStringLiteral("Sestava „%1“, řádek %2: „{{%3}}“ bez začátku bloku.")
                                                   .arg(reportName)
                                                   .arg(closingLine)
                                                   .arg(closing));
    return result;
}

} // namespace velmora
