/*
 * Implements the typed fields of a Dataset and the edit masks they can carry. EditMask turns a
 * mask string (pattern, a flag for storing literals, a blank character) into one Position per
 * shown character; from that list it builds a Qt input mask, checks typed text, reduces the shown
 * text to the stored value and applies the mask's letter case. A Field holds its type, label,
 * formats, mask, entry rules and normalizer, reads its value through its owning Dataset and writes
 * through Dataset::assign. Typed text goes setText, then applyEntry, then the entry checks, then
 * parse, then assign; coerce converts values of other types, and formatValue and formatForEdit
 * turn values back into text.
 */
#include "data/Field.h"

#include "data/CzechNumbers.h"
#include "data/Dataset.h"
#include "data/PickResult.h"

#include <QRegularExpression>

namespace velmora {

// --- EditMask -------------------------------------------------------------------------------------------

EditMask::EditMask(const QString& mask) : m_source(mask)
{
    // The mask string has the form "pattern;store-literals flag;blank". For example, "000/000;0;_"
    // gives the pattern "000/000", does not store the slash, and uses '_' as the blank. A pattern
    // that itself holds ';' still works, because every part except the last two is joined back
    // into the pattern.
    QString pattern = mask;
    const QStringList parts = mask.split(QLatin1Char(';'));
    // A mask ending in an escaped semicolon does not take this branch. With three or more parts it
    // falls through to the last branch, where the whole string is the pattern.
    if (parts.size() >= 3 && !mask.endsWith(QLatin1String("\\;"))) {
        pattern = parts.mid(0, parts.size() - 2).join(QLatin1Char(';'));
        m_storeLiterals = parts.at(parts.size() - 2).trimmed() != QLatin1String("0");
        const QString blank = parts.last();
        // An empty third part gives a blank of a space, not '_'.
        m_blank = blank.isEmpty() ? QLatin1Char(' ') : blank.at(0);
    } else if (parts.size() == 2) {
        pattern = parts.at(0);
        m_storeLiterals = parts.at(1).trimmed() != QLatin1String("0");
        m_blank = QLatin1Char('_');
    } else {
        // A mask without a flag stores its literals and shows '_' as the blank.
        m_storeLiterals = true;
        m_blank = QLatin1Char('_');
    }

    // The letter case carries over from one position to the next until another case marker changes
    // it. The markers themselves add no position, so m_positions has exactly one entry per
    // character shown.
    Case letterCase = Case::AsTyped;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        Position p;
        p.letterCase = letterCase;
        switch (c.unicode()) {
        case '>':
            // "><" is read as one marker that turns case conversion off again. Otherwise ">" turns
            // on upper case.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('<')) {
                letterCase = Case::AsTyped;
                ++i;
            } else {
                letterCase = Case::Upper;
            }
            continue;
        case '<':
            letterCase = Case::Lower;
            continue;
        // '!' is skipped: it adds no position and leaves the case as it is.
        case '!':
            continue;
        case '\\':
            // A backslash makes the next character a literal. A trailing backslash has nothing to
            // escape, so p.literal keeps its default value.
            if (i + 1 < pattern.size())
                p.literal = pattern.at(++i);
            break;
        case '0':
            p.slot = Slot::Digit;
            // Upper-case slot letters ('0', 'L', 'A', 'C') mark positions that must be filled.
            // '9', 'l', 'a' and 'c' are optional.
            p.required = true;
            break;
        case '9':
            p.slot = Slot::Digit;
            break;
        case '#':
            p.slot = Slot::DigitOrSign;
            break;
        case 'L':
        case 'l':
            p.slot = Slot::Letter;
            p.required = c == QLatin1Char('L');
            break;
        case 'A':
        case 'a':
            p.slot = Slot::LetterOrDigit;
            p.required = c == QLatin1Char('A');
            break;
        case 'C':
        case 'c':
            p.slot = Slot::Any;
            p.required = c == QLatin1Char('C');
            break;
        // An underscore in the pattern stands for a literal space.
        case '_':
            p.literal = QLatin1Char(' ');
            break;
        default:
            p.literal = c;
            break;
        }
        m_positions << p;
    }
}

int EditMask::storedLength() const
{
    // Counts the characters of the stored value. "000/000" stores 6 characters when literals are
    // dropped and 7 when they are kept. Field::maxLength uses this count when no explicit length
    // is set.
    int n = 0;
    for (const Position& p : m_positions)
        if (p.slot != Slot::Literal || m_storeLiterals)
            ++n;
    return n;
}

QString EditMask::qtInputMask() const
{
    // These are the characters that Qt's input mask treats as special. A literal equal to one of
    // them gets a backslash so Qt shows it as itself.
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!\\;[]{}");
    QString qt;
    Case current = Case::AsTyped;
    for (const Position& p : m_positions) {
        // Case markers are written only when the case changes between slot positions. Literal
        // positions never switch the case. '!' turns Qt's case conversion off again.
        if (p.slot != Slot::Literal && p.letterCase != current) {
            qt += p.letterCase == Case::Upper   ? QLatin1Char('>')
                  : p.letterCase == Case::Lower ? QLatin1Char('<')
                                                : QLatin1Char('!');
            current = p.letterCase;
        }
        switch (p.slot) {
        case Slot::Literal:
            if (meta.contains(p.literal))
                qt += QLatin1Char('\\');
            qt += p.literal;
            break;
        case Slot::Digit:
            // In Qt's syntax, '9' is a required digit and '0' is an optional one. The mapping
            // therefore swaps the letters.
            qt += p.required ? QLatin1Char('9') : QLatin1Char('0');
            break;
        case Slot::DigitOrSign:
            qt += QLatin1Char('#');
            break;
        case Slot::Letter:
        case Slot::LetterOrDigit:
        case Slot::Any:
            // Qt's 'X'/'x' accept any non-blank character. So letter-only and letter-or-digit
            // slots are not enforced here; accepts() checks them.
            qt += p.required ? QLatin1Char('X') : QLatin1Char('x');
            break;
        }
    }
    // Qt takes the blank character after the semicolon.
    return qt + QLatin1Char(';') + m_blank;
}

bool EditMask::accepts(const QString& text) const
{
    // Text is compared position by position. Characters past the mask's end, blanks, spaces and
    // literal positions are not checked. So text that is only partly filled is accepted.
    for (qsizetype i = 0; i < text.size() && i < m_positions.size(); ++i) {
        const Position& p = m_positions.at(i);
        const QChar c = text.at(i);
        if (p.slot == Slot::Literal || c == m_blank || c == QLatin1Char(' '))
            continue;
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        switch (p.slot) {
        case Slot::Digit:
            if (!digit)
                return false;
            break;
        case Slot::DigitOrSign:
            if (!digit && c != QLatin1Char('+') && c != QLatin1Char('-'))
                return false;
            break;
        case Slot::Letter:
            if (!c.isLetter())
                return false;
            break;
        case Slot::LetterOrDigit:
            if (!c.isLetter() && !digit)
                return false;
            break;
        case Slot::Any:
        case Slot::Literal:
            break;
        }
    }
    return true;
}

QString EditMask::content(const QString& shown) const
{
    // The input is the text as the editor shows it, one character per position. Blanks become
    // spaces and trailing spaces are cut. Example: with "000/000;0;_", the shown text "12_/___"
    // gives "12    ", which is stored as "12".
    QString out;
    for (qsizetype i = 0; i < m_positions.size(); ++i) {
        const Position& p = m_positions.at(i);
        if (p.slot == Slot::Literal) {
            if (m_storeLiterals)
                out += p.literal;
            continue;
        }
        const QChar c = i < shown.size() ? shown.at(i) : m_blank;
        out += c == m_blank ? QLatin1Char(' ') : c;
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QString EditMask::applyCase(const QString& value) const
{
    QString out = value;
    // v counts characters of the stored value. When literals are not stored, their positions are
    // skipped, so each case rule still lands on the stored character it belongs to.
    qsizetype v = 0;
    for (const Position& p : m_positions) {
        if (v >= out.size())
            break;
        if (p.slot == Slot::Literal && !m_storeLiterals)
            continue;
        if (p.letterCase == Case::Upper)
            out[v] = out.at(v).toUpper();
        else if (p.letterCase == Case::Lower)
            out[v] = out.at(v).toLower();
        ++v;
    }
    return out;
}

// --- Field ------------------------------------------------------------------------------------------

namespace {

QString formatNumber(double value, const QString& format)
{
    // Only the part before the first ';' counts. Example: "# ##0.00" gives 1 minimum integer
    // digit, 2 to 2 decimals and grouping, because of the space. "0.0#" allows 1 to 2 decimals.
    const QString pattern = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString integral = dot < 0 ? pattern : pattern.left(dot);
    const QString fraction = dot < 0 ? QString() : pattern.mid(dot + 1);
    CzechNumbers::Layout layout;
    layout.maxDecimals = int(fraction.count(QLatin1Char('0')) + fraction.count(QLatin1Char('#')));
    layout.minDecimals = int(fraction.count(QLatin1Char('0')));
    layout.minIntegerDigits = int(integral.count(QLatin1Char('0')));
    // The pattern is trimmed before looking for a space, so leading or trailing blanks alone do
    // not turn grouping on.
    layout.grouping = integral.contains(QLatin1Char(',')) || integral.trimmed().contains(QLatin1Char(' '));
    return CzechNumbers::format(value, layout);
}

// Delphi-style date format letters to Qt's: "mm" after an hour means minutes, "nn" always does.
QString qtDateFormat(const QString& format)
{
    QString out;
    // An hour letter makes the next "m" run mean minutes. Days, months and years turn this off
    // again; seconds and "n" leave it as it is.
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        // Letters are handled in runs of the same letter, ignoring case. Example: "dd.mm.yyyy
        // hh:mm" becomes "dd.MM.yyyy HH:mm".
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == c)
            ++run;
        const QString same(run, c);
        switch (c.unicode()) {
        case 'd':
            out += same;
            afterHour = false;
            break;
        case 'm':
            out += afterHour ? same : QString(run, QLatin1Char('M'));
            afterHour = false;
            break;
        case 'n':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'y':
            out += same;
            afterHour = false;
            break;
        case 'h':
            out += QString(run, QLatin1Char('H'));
            afterHour = true;
            break;
        case 's':
            out += same;
            break;
        case 'z':
            // A run of 'z' of any length becomes Qt's three-digit milliseconds.
            out += QStringLiteral("zzz");
            break;
        default:
            // Any other letter is quoted so that Qt prints it as written. Digits and punctuation
            // pass through unchanged.
            if (c.isLetter())
                out += QLatin1Char('\'') + format.mid(i, run) + QLatin1Char('\'');
            else
                out += format.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

QString trimRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

Field::Field(Dataset* dataset, QString name, Kind kind)
    : m_dataset(dataset), m_name(std::move(name)), m_kind(kind)
{
}

Field::~Field()
{
    // Tells the shared PickResult to forget this field before the field is destroyed.
    PickResult::shared().forget(this);
}

bool Field::isText() const
{
    return m_type == Schema::Type::Char || m_type == Schema::Type::Varchar || m_type == Schema::Type::Text;
}

Field& Field::setType(Schema::Type type, int size, int scale)
{
    // Marks the type as declared explicitly. The size is the width that Char padding in coerce and
    // maxLength use.
    m_type = type;
    m_size = size;
    m_scale = scale;
    m_typeDeclared = true;
    return *this;
}

Field& Field::setLabel(const QString& label)
{
    m_label = label;
    return *this;
}

Field& Field::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    return *this;
}

Field& Field::setEditFormat(const QString& format)
{
    m_editFormat = format;
    return *this;
}

Field& Field::setMask(const QString& mask)
{
    m_mask = EditMask(mask);
    return *this;
}

Field& Field::setEntry(Entry rules)
{
    m_entry = rules;
    return *this;
}

int Field::maxLength() const
{
    // An explicit length wins over the mask's stored length. The mask's length wins over the
    // column width. Types other than Char and Varchar have no limit, shown as 0.
    if (m_maxLength >= 0)
        return m_maxLength;
    if (!m_mask.isEmpty())
        return m_mask.storedLength();
    if (m_type == Schema::Type::Char || m_type == Schema::Type::Varchar)
        return m_size;
    return 0;
}

Field& Field::setMaxLength(int length)
{
    m_maxLength = length;
    return *this;
}

Field& Field::setRequired(bool required)
{
    m_required = required;
    return *this;
}

bool Field::isReadOnly() const
{
    // Calculated and look-up fields (any kind other than Data) and identity columns are never
    // writable, whatever setReadOnly says.
    if (m_readOnly || m_kind != Kind::Data || m_type == Schema::Type::Identity)
        return true;
    // A column that is not in the update table (a join, an expression) cannot be written.
    return m_dataset->canModify() && !m_inUpdateTable;
}

Field& Field::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return *this;
}

Field& Field::setVisible(bool visible)
{
    m_visible = visible;
    return *this;
}

Field& Field::setNormalizer(Normalizer normalize)
{
    m_normalize = std::move(normalize);
    return *this;
}

Field& Field::padLeftZeros(int width)
{
    // Spaces are removed first, so "12 3" with a width of 5 becomes "00123". Text longer than the
    // width is kept as it is. Text that ends up empty becomes an empty string, not null.
    return setNormalizer([width](const QVariant& value) -> QVariant {
        if (value.isNull())
            return value;
        QString text = value.toString();
        text.remove(QLatin1Char(' '));
        if (text.isEmpty())
            return QString();
        if (text.size() < width)
            text = QString(width - text.size(), QLatin1Char('0')) + text;
        return text;
    });
}

QVariant Field::value() const
{
    // The value comes from the dataset's current row. While editing, that is presumably the edit
    // copy; Dataset::fieldValue decides.
    return m_dataset->fieldValue(m_dataset->currentRow(), this);
}

QVariant Field::oldValue() const
{
    // For fields without a statement column, the old value is the present value.
    if (m_kind != Kind::Data || m_index < 0)
        return value();
    if (m_dataset->m_state == Dataset::State::Insert)
        return {};
    // m_current is the row as read, not the edit buffer, so changes made since edit() began do not
    // show here.
    const detail::RowPtr row = m_dataset->m_current;
    return row ? row->values.value(m_index) : QVariant();
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    return value().toString();
}

QDate Field::asDate() const
{
    return value().toDateTime().date();
}

Status Field::setValue(const QVariant& value)
{
    return m_dataset->assign(this, value);
}

QString Field::applyEntry(const QString& typed) const
{
    QString text = typed;
    // Upper case is applied first, then capitalising, then the mask's case. Example: "nOVÁK jan"
    // capitalised becomes "Novák jan", because only the first letter of the whole text is raised.
    if (hasEntry(m_entry, Entry::Upper))
        text = text.toUpper();
    if (hasEntry(m_entry, Entry::Capitalised)) {
        text = text.toLower();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i).isLetter()) {
                text[i] = text.at(i).toUpper();
                break;
            }
    }
    if (!m_mask.isEmpty())
        text = m_mask.applyCase(text);
    return text;
}

Status Field::setText(const QString& text)
{
    const QString typed = applyEntry(text);
    // The checks run on the text after the case rules. Digits-only allows spaces; letters-only
    // allows spaces and '-'. A refusal leaves the field unchanged.
    if (hasEntry(m_entry, Entry::Digits))
        for (const QChar c : typed)
            if (c != QLatin1Char(' ') && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                return Status::failure(QStringLiteral("Do údaje „%1“ lze psát jen číslice.").arg(label()));
    if (hasEntry(m_entry, Entry::Letters))
        for (const QChar c : typed)
            if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('-'))
                return Status::failure(QStringLiteral("Do údaje „%1“ lze psát jen písmena.").arg(label()));
    const Result<QVariant> parsed = parse(typed);
    if (!parsed)
        return parsed.status();
    // Goes through Dataset::assign, so the dataset's state rules (no assignment while browsing)
    // apply here too.
    return setValue(*parsed);
}

QString Field::format(const QVariant& value) const
{
    if (isText())
        return m_type == Schema::Type::Char ? trimRight(value.toString()) : value.toString();
    return formatValue(value, m_type, m_displayFormat);
}

QString Field::formatForEdit(const QVariant& value) const
{
    // Text fields are edited just as they are shown.
    if (isText())
        return format(value);
    if (value.isNull())
        return {};
    if (m_type == Schema::Type::DateTime) {
        // A date without its own edit format is edited in its display format.
        const QString f = !m_editFormat.isEmpty() ? m_editFormat : m_displayFormat;
        return formatValue(value, m_type, f);
    }
    if (m_type == Schema::Type::Bit)
        return formatValue(value, m_type, m_displayFormat);
    if (!m_editFormat.isEmpty())
        return formatValue(value, m_type, m_editFormat);
    // Numbers are edited without grouping.
    if (m_type == Schema::Type::Decimal)
        return CzechNumbers::plain(value.toDouble());
    return QString::number(value.toLongLong());
}

QString Field::formatValue(const QVariant& value, Schema::Type type, const QString& format)
{
    // Null and invalid values show as empty text for every type.
    if (value.isNull() || !value.isValid())
        return {};
    switch (type) {
    case Schema::Type::Bit: {
        // A Bit format without ';' is ignored and "A;N" is used instead. The first part shows
        // true, the second false.
        const QString pair = format.contains(QLatin1Char(';')) ? format : QStringLiteral("A;N");
        return value.toBool() ? pair.section(QLatin1Char(';'), 0, 0) : pair.section(QLatin1Char(';'), 1, 1);
    }
    case Schema::Type::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // The default "dd.mm.yyyy" goes through qtDateFormat, so "mm" means months here.
        return dt.toString(qtDateFormat(format.isEmpty() ? QStringLiteral("dd.mm.yyyy") : format));
    }
    case Schema::Type::Int:
    case Schema::Type::Identity:
        if (!format.isEmpty())
            return formatNumber(double(value.toLongLong()), format);
        return QString::number(value.toLongLong());
    case Schema::Type::Decimal:
        if (!format.isEmpty())
            return formatNumber(value.toDouble(), format);
        return CzechNumbers::plain(value.toDouble());
    case Schema::Type::Char:
        return trimRight(value.toString());
    case Schema::Type::Varchar:
    case Schema::Type::Text:
        return value.toString();
    }
    return value.toString();
}

Result<QVariant> Field::parseDate(const QString& text)
{
    // Empty text or text made only of separators gives a null date. Text with letters but no
    // digits is refused.
    QString t = text.trimmed();
    // Blanks around separators come from masks ("  .  .    ") and typing habits (" 5. 1.2024").
    static const QRegularExpression spacedSeparators(QStringLiteral("\\s*([./\\-:])\\s*"));
    t.replace(spacedSeparators, QStringLiteral("\\1"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (!t.contains(digit)) {
        for (const QChar c : t)
            if (c.isLetter())
                return Result<QVariant>::failure(
                    QStringLiteral("„%1“ není platné datum.").arg(text.trimmed()));
        return QVariant();
    }
    // A plain number below 1 (such as "0" or "0,5") also clears the date.
    bool isNumber = false;
    const double number = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
    if (isNumber && number < 1)
        return QVariant();

    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,2})[./\\-](\\d{1,2})[./\\-](\\d{2}|\\d{4})(?:[ "
                       "T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d+)?)?)?$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    int yearDigits = 4;
    // The ISO form is tried first, then day.month.year with '.', '/' or '-', then packed digits
    // such as "050124" or "05012024". Seconds, and ISO fractions of seconds, are optional. The
    // fraction is dropped.
    if (const auto m = iso.match(t); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
    } else if (const auto d = dotted.match(t); d.hasMatch()) {
        day = d.captured(1).toInt();
        month = d.captured(2).toInt();
        year = d.captured(3).toInt();
        yearDigits = int(d.captured(3).size());
        hour = d.captured(4).toInt();
        minute = d.captured(5).toInt();
        second = d.captured(6).toInt();
    } else if (const auto p = packed.match(t); p.hasMatch()) {
        day = p.captured(1).toInt();
        month = p.captured(2).toInt();
        year = p.captured(3).toInt();
        yearDigits = int(p.captured(3).size());
    } else {
        return Result<QVariant>::failure(QStringLiteral("„%1“ není platné datum.").arg(text.trimmed()));
    }
    // A two-digit year up to the current year's last two digits belongs to this century; a higher
    // one belongs to the previous century. Example: when the current year ends in 30, "25" falls
    // in this century and "31" in the one before.
    if (yearDigits == 2) {
        const int thisYear = QDate::currentDate().year();
        year += year <= thisYear % 100 ? thisYear / 100 * 100 : thisYear / 100 * 100 - 100;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return Result<QVariant>::failure(QStringLiteral("„%1“ není platné datum.").arg(text.trimmed()));
    // Dates before 1899-12-31 count as no date, so they are returned as null rather than refused.
    if (date < QDate(1899, 12, 31))
        return QVariant();
    return QVariant(QDateTime(date, time));
}

Result<QVariant> Field::parse(const QString& text) const
{
    switch (m_type) {
    case Schema::Type::Char:
    case Schema::Type::Varchar:
    case Schema::Type::Text:
        // Text is taken as typed. Char padding happens in coerce, not here.
        return QVariant(text);
    case Schema::Type::DateTime:
        return parseDate(text);
    case Schema::Type::Int:
    case Schema::Type::Identity: {
        QString t = text.trimmed();
        // Ordinary and non-breaking spaces are removed, so grouped text such as "1 234" can be
        // read back as 1234.
        t.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            return Result<QVariant>::failure(
                QStringLiteral("„%1“ není platné celé číslo.").arg(text.trimmed()));
        return QVariant(n);
    }
    case Schema::Type::Decimal: {
        QString t = text.trimmed();
        t.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
        // A decimal comma is accepted: "1 234,5" becomes 1234.5.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double n = t.toDouble(&ok);
        if (!ok)
            return Result<QVariant>::failure(QStringLiteral("„%1“ není platné číslo.").arg(text.trimmed()));
        return QVariant(n);
    }
    case Schema::Type::Bit: {
        // The comparison ignores case. The display format's own pair is accepted along with
        // A/ANO/1/TRUE and N/NE/0/FALSE. Empty text counts as false.
        const QString t = text.trimmed().toUpper();
        const QString pair =
            m_displayFormat.contains(QLatin1Char(';')) ? m_displayFormat.toUpper() : QStringLiteral("A;N");
        if (t == pair.section(QLatin1Char(';'), 0, 0) || t == QLatin1String("A") ||
            t == QLatin1String("ANO") || t == QLatin1String("1") || t == QLatin1String("TRUE"))
            return QVariant(true);
        if (t.isEmpty() || t == pair.section(QLatin1Char(';'), 1, 1) || t == QLatin1String("N") ||
            t == QLatin1String("NE") || t == QLatin1String("0") || t == QLatin1String("FALSE"))
            return QVariant(false);
        return Result<QVariant>::failure(QStringLiteral("Údaj „%1“ může být jen %2.")
                                             .arg(label(), pair.section(QLatin1Char(';'), 0, 0) +
                                                               QLatin1Char('/') +
                                                               pair.section(QLatin1Char(';'), 1, 1)));
    }
    }
    return QVariant(text);
}

Result<QVariant> Field::coerce(const QVariant& value) const
{
    // Null or invalid input gives null for every type before any conversion.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool isString = value.typeId() == QMetaType::QString;
    switch (m_type) {
    case Schema::Type::Char: {
        QString text = value.toString();
        // Char values are padded with blanks to the column width. With a size of 3, "A" becomes "A
        // ". Longer text is not cut.
        if (m_size > 0 && text.size() < m_size)
            text += QString(m_size - text.size(), QLatin1Char(' '));
        return QVariant(text);
    }
    case Schema::Type::Varchar:
    case Schema::Type::Text:
        return QVariant(value.toString());
    case Schema::Type::DateTime: {
        // Strings are read exactly as typed text is. Only QDate and QDateTime are accepted
        // otherwise; a QDate becomes midnight of that day.
        if (isString)
            return parseDate(value.toString());
        QDateTime dt;
        if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            dt = QDateTime(value.toDateTime().date(), value.toDateTime().time());
        else
            return Result<QVariant>::failure(QStringLiteral("Údaj „%1“ musí být datum.").arg(label()));
        // Dates that are invalid, or earlier than 1899-12-31, become null rather than an error, as
        // in parseDate.
        if (!dt.isValid() || dt.date() < QDate(1899, 12, 31))
            return QVariant();
        return QVariant(dt);
    }
    case Schema::Type::Int:
    case Schema::Type::Identity: {
        // Strings go through parse, so grouping spaces and decimal commas are handled as for typed
        // text. Other values fail when QVariant cannot convert them.
        if (isString)
            return parse(value.toString());
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok)
            return Result<QVariant>::failure(QStringLiteral("Údaj „%1“ musí být celé číslo.").arg(label()));
        return QVariant(n);
    }
    case Schema::Type::Decimal: {
        if (isString)
            return parse(value.toString());
        bool ok = false;
        const double n = value.toDouble(&ok);
        if (!ok)
            return Result<QVariant>::failure(QStringLiteral("Údaj „%1“ musí být číslo.").arg(label()));
        return QVariant(n);
    }
    case Schema::Type::Bit:
        if (isString)
            return parse(value.toString());
        return QVariant(value.toBool());
    }
    return value;
}

QVariant Field::normalized(const QVariant& value) const
{
    // Without a normalizer, the value passes through unchanged.
    return m_normalize ? m_normalize(value) : value;
}

} // namespace velmora
