#pragma once

#include "data/Result.h"
#include "data/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace velmora {

class Dataset;
class Record;

// An input mask in the notation of the code lists: "999 99;0; ", ">l<llll;0; ", "000000/0000;0;_".
// Mask letters: 0 digit (required), 9 digit, # digit or sign, L/l letter, A/a letter or digit, C/c any
// character; > following letters upper case, < lower case, <> as typed; \ takes the next character
// literally; every other character is a literal. The second part says whether literals are stored
// (1) or left out (0); the third is the character shown for an empty position.
class EditMask
{
public:
    enum class Slot
    {
        Literal,
        Digit,
        DigitOrSign,
        Letter,
        LetterOrDigit,
        Any
    };
    enum class Case
    {
        AsTyped,
        Upper,
        Lower
    };
    struct Position
    {
        Slot slot = Slot::Literal;
        QChar literal;
        Case letterCase = Case::AsTyped;
        bool required = false;
    };

    EditMask() = default;
    explicit EditMask(const QString& mask);

    bool isEmpty() const { return m_positions.isEmpty(); }
    const QString& source() const { return m_source; }
    QChar blank() const { return m_blank; }
    // How many characters the stored value can have.
    int storedLength() const;

    // The same mask for QLineEdit; character classes Qt knows only in ASCII (letters) become "any" and
    // are checked by `accepts()` instead.
    QString qtInputMask() const;
    // Whether `text` (as the edit shows it, blanks included) fits the character classes.
    bool accepts(const QString& text) const;
    // The value to store from the text as the edit shows it: literals dropped unless stored, blanks as
    // spaces, trailing spaces removed.
    QString content(const QString& shown) const;
    // Applies the mask's letter case to a stored value, position by position.
    QString applyCase(const QString& value) const;

private:
    QString m_source;
    QList<Position> m_positions;
    bool m_storeLiterals = false;
    QChar m_blank = QLatin1Char(' ');
};

// Entry rules of a field: what may be typed and how letters are turned.
enum class Entry : unsigned
{
    Free = 0,
    Digits = 1,      // only digits (and blanks, which the normalisation rules remove)
    Letters = 2,     // only letters, blanks and hyphens
    Upper = 4,       // letters turned to capitals
    Capitalised = 8, // first letter capital, the rest small
};
constexpr Entry operator|(Entry a, Entry b)
{
    return Entry(unsigned(a) | unsigned(b));
}
constexpr bool hasEntry(Entry set, Entry flag)
{
    return (unsigned(set) & unsigned(flag)) != 0;
}

// One field of a dataset: a column of its statement, a calculated field (a function of the row, cached
// per row) or a look-up field (a value found by a key). A field keeps its declaration - label, formats,
// entry rules, normalisation - across re-queries of its dataset; the value always belongs to the
// dataset's current row.
class Field
{
public:
    enum class Kind
    {
        Data,
        Calculated,
        Lookup
    };
    using Normalizer = std::function<QVariant(const QVariant&)>;
    using CalcFn = std::function<QVariant(const Record&)>;
    using LookupFn = std::function<QVariant(const QVariant& key)>;

    Field(Dataset* dataset, QString name, Kind kind);
    ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Dataset* dataset() const { return m_dataset; }
    const QString& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    bool isData() const { return m_kind == Kind::Data; }

    // Column type; for calculated and look-up fields the type they were declared with.
    Schema::Type type() const { return m_type; }
    int size() const { return m_size; }
    int scale() const { return m_scale; }
    bool isText() const;
    bool isFixedWidth() const { return m_type == Schema::Type::Char && m_size > 0; }
    Field& setType(Schema::Type type, int size = 0, int scale = 0);

    // Declaration; each setter returns the field so that declarations chain.
    const QString& label() const { return m_label.isEmpty() ? m_name : m_label; }
    Field& setLabel(const QString& label);
    const QString& displayFormat() const { return m_displayFormat; }
    Field& setDisplayFormat(const QString& format);
    Field& setEditFormat(const QString& format);
    const EditMask& mask() const { return m_mask; }
    Field& setMask(const QString& mask);
    Entry entry() const { return m_entry; }
    Field& setEntry(Entry rules);
    // Longest text that may be typed: the mask's positions, else the column width, else no limit (0).
    int maxLength() const;
    Field& setMaxLength(int length);
    bool isRequired() const { return m_required; }
    Field& setRequired(bool required = true);
    bool isReadOnly() const;
    Field& setReadOnly(bool readOnly = true);
    bool isVisible() const { return m_visible; }
    Field& setVisible(bool visible);
    // Runs on every assignment and replaces the value by what it returns.
    Field& setNormalizer(Normalizer normalize);
    // The common normalisation of codes: blanks removed, a non-empty rest padded on the left with "0"
    // to `width` ("7" -> "07", "2121" -> "02121", 42 -> "000042").
    Field& padLeftZeros(int width);

    // Value of the current row.
    QVariant value() const;
    QVariant oldValue() const; // as read from the database (null for a new row)
    bool isNull() const;
    QString asString() const;
    QDate asDate() const;
    QString displayText() const { return format(value()); }
    QString editText() const { return formatForEdit(value()); }

    // Assignments; refused unless the dataset is being edited or inserted.
    Status setValue(const QVariant& value);
    // A typed text: entry rules, then conversion to the column type, then the normalisation.
    Status setText(const QString& text);
    Status clear() { return setValue(QVariant()); }

    // Formatting and conversion of any value of this field.
    QString format(const QVariant& value) const;
    QString formatForEdit(const QVariant& value) const;
    Result<QVariant> parse(const QString& text) const;
    // Brings a value to the field's type: numbers, flags, dates, char values padded to their width.
    Result<QVariant> coerce(const QVariant& value) const;
    QVariant normalized(const QVariant& value) const;
    QString applyEntry(const QString& typed) const;

    // Reading a date as typed: "d.m.yyyy", optionally "h:mm[:ss]"; "/" or "-" between the parts; a
    // two-digit year is this century's when it is not in the future, else the last century's. Nothing,
    // zero or a date before 31.12.1899 means no date (a null value).
    static Result<QVariant> parseDate(const QString& text);
    // Display formats as the code lists write them: "dd.mm.yyyy", "dd.mm.yyyy  hh:nn" (or "hh:mm"),
    // "0.00", "##0", "## ### ##0", "#,##0.00", and "A;N" for flags.
    static QString formatValue(const QVariant& value, Schema::Type type, const QString& format);

private:
    friend class Dataset;
    Dataset* m_dataset;
    QString m_name;
    Kind m_kind;
    Schema::Type m_type = Schema::Type::Varchar;
    int m_size = 0;
    int m_scale = 0;
    bool m_typeDeclared = false;
    int m_index = -1; // column of the statement, or slot among the calculated values
    bool m_inUpdateTable = false;

    QString m_label;
    QString m_displayFormat;
    QString m_editFormat;
    EditMask m_mask;
    Entry m_entry = Entry::Free;
    int m_maxLength = -1;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    Normalizer m_normalize;

    CalcFn m_calc;
    // Look-up: key field of this dataset and how a key becomes the value.
    QString m_lookupKey;
    LookupFn m_lookup;
};

} // namespace velmora
