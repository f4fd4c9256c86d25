/*
 * Keeps an overview's selection as a map from criterion name to value, checked against a fixed
 * table of definitions. set() turns what the user typed into the kind its definition asks for. It
 * stores the value under the definition's spelling of the name, so lookups by the accessors use
 * that spelling. parse() feeds "name=value" lines into set(), starting from the initial defaults.
 * normalised() returns a copy ready for the queries: texts trimmed, codes padded, letters
 * capitalised, ranges completed and checked.
 */
#include "reports/overview/OverviewCriteria.h"

#include "data/Field.h"

#include <QRegularExpression>

namespace velmora {

namespace {

using K = OverviewCriteria::Kind;

// How a refusal names the criterion.
QString label(const QString& name, const QString& shownAs)
{
    return shownAs.isEmpty() ? QStringLiteral("Kritérium ") + name : shownAs;
}

// The pattern also matches an empty text, so an empty criterion passes every digits check.
bool allDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return digits.match(text).hasMatch();
}

} // namespace

const std::vector<OverviewCriteria::Definition>& OverviewCriteria::definitions()
{
    // Entries listed without a width get 0 and no padding. The width limits text length in set(),
    // and padZeros codes are left-padded to that width in normalised().
    static const std::vector<Definition> all = {
        {QStringLiteral("ICZ"), K::Text, 8, false},      {QStringLiteral("RCPac"), K::Text, 10, false},
        {QStringLiteral("VekOd"), K::Number},            {QStringLiteral("VekDo"), K::Number},
        {QStringLiteral("Pohlavi"), K::Text, 1, false},  {QStringLiteral("ICZOL"), K::Text, 8, true},
        {QStringLiteral("OdbOL"), K::Text, 3, true},     {QStringLiteral("ICZGL"), K::Text, 8, true},
        {QStringLiteral("Diag"), K::Text, 5, false},     {QStringLiteral("KodZP"), K::Text, 3, true},
        {QStringLiteral("TypPoj"), K::Text, 1, false},   {QStringLiteral("Davka"), K::Text, 6, true},
        {QStringLiteral("Vykon"), K::Text, 5, true},     {QStringLiteral("Doklad"), K::Text, 7, true},
        {QStringLiteral("DatOd"), K::Date},              {QStringLiteral("DatDo"), K::Date},
        {QStringLiteral("DatPokr"), K::Date},            {QStringLiteral("ZadUz"), K::Text, 1, false},
        {QStringLiteral("Druh"), K::Text, 1, false},     {QStringLiteral("Splatnost"), K::Date},
        {QStringLiteral("Faktura"), K::Text, 1, false},  {QStringLiteral("Uhrazeno"), K::Text, 1, false},
        {QStringLiteral("RhP"), K::Text, 2, true},       {QStringLiteral("Novy"), K::Flag},
        {QStringLiteral("Pocet"), K::Number},            {QStringLiteral("Body"), K::Number},
    };
    return all;
}

// Matching ignores case. The pointer refers into the static table, so it stays valid for the
// program's lifetime.
const OverviewCriteria::Definition* OverviewCriteria::definition(const QString& name)
{
    for (const Definition& s : definitions())
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

OverviewCriteria OverviewCriteria::initial()
{
    OverviewCriteria c;
    c.m_values.insert(QStringLiteral("Novy"), false);
    c.m_values.insert(QStringLiteral("Pocet"), 1);
    c.m_values.insert(QStringLiteral("Body"), 0);
    return c;
}

Result<OverviewCriteria> OverviewCriteria::parse(const QString& text)
{
    // Lines override the defaults of initial(), so a file that omits Pocet still gets 1.
    OverviewCriteria c = initial();
    int lineNo = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 refuses both a line without "=" and one with an empty name such as "=5"; only
        // the first "=" splits, so a value may contain "=".
        if (eq <= 0)
            return Result<OverviewCriteria>::failure(
                QStringLiteral("Řádek %1 kritérií nemá tvar název=hodnota.").arg(lineNo));
        if (Status s = c.set(line.left(eq).trimmed(), line.mid(eq + 1).trimmed()); !s)
            return Result<OverviewCriteria>::failure(QStringLiteral("Řádek %1: %2").arg(lineNo).arg(s.message()));
    }
    return c;
}

Status OverviewCriteria::set(const QString& name, const QVariant& value, const QString& shownAs)
{
    const Definition* s = definition(name);
    if (!s)
        return Status::failure(QStringLiteral("Neznámé kritérium výběru %1.").arg(name));
    // A date value has no text form here; empty means null, or a non-date whose trimmed text is
    // blank.
    const QString typed = value.typeId() == QMetaType::QDate ? QString() : value.toString().trimmed();
    const bool empty = value.isNull() || (value.typeId() != QMetaType::QDate && typed.isEmpty());
    switch (s->kind) {
    // Texts are stored even when blank, so set can clear a text criterion. A text longer than the
    // column, such as nine characters for ICZ, is refused.
    case Kind::Text:
        if (typed.size() > s->width)
            return Status::failure(
                QStringLiteral("%1 smí mít nejvýš %2 znaků.").arg(label(s->name, shownAs)).arg(s->width));
        m_values.insert(s->name, typed);
        return {};
    case Kind::Number: {
        if (empty) {
            m_values.insert(s->name, QVariant());
            return {};
        }
        // Spaces and no-break spaces are removed first, so "1 200" becomes 1200. A blank number is
        // stored as null.
        QString digits = typed;
        digits.remove(QLatin1Char(' '));
        digits.remove(QChar(0x00A0));
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (!ok)
            return Status::failure(QStringLiteral("%1 musí být celé číslo.").arg(label(s->name, shownAs)));
        m_values.insert(s->name, n);
        return {};
    }
    case Kind::Date: {
        if (empty) {
            m_values.insert(s->name, QVariant());
            return {};
        }
        // A QDate value is taken as it is; typed text goes through Field::parseDate, and only the
        // date part of its result is kept.
        QDate d = value.toDate();
        if (value.typeId() != QMetaType::QDate) {
            // The program's one reading of typed dates ("1.10.2026", "01102026", "2026-10-01").
            const Result<QVariant> parsed = Field::parseDate(typed);
            if (!parsed)
                return Status::failure(QStringLiteral("%1: %2").arg(label(s->name, shownAs), parsed.message()));
            d = parsed->toDateTime().date();
        }
        // An invalid date is stored as null, so given() treats it as absent.
        m_values.insert(s->name, d.isValid() ? QVariant(d) : QVariant());
        return {};
    }
    case Kind::Flag: {
        // A bool value is stored directly, and an empty value becomes false. Text must be 1, 0, A
        // or N in any case, so "a" counts as true.
        if (value.typeId() == QMetaType::Bool || empty) {
            m_values.insert(s->name, value.toBool());
            return {};
        }
        const QString t = typed.toUpper();
        if (t != QLatin1String("1") && t != QLatin1String("0") && t != QLatin1String("A") && t != QLatin1String("N"))
            return Status::failure(QStringLiteral("%1 má hodnotu A nebo N.").arg(label(s->name, shownAs)));
        m_values.insert(s->name, t == QLatin1String("1") || t == QLatin1String("A"));
        return {};
    }
    }
    return {};
}

QString OverviewCriteria::text(const QString& name) const
{
    return m_values.value(name).toString().trimmed();
}

// A missing or null criterion gives nullopt; text that is not a number converts to 0.
std::optional<int> OverviewCriteria::number(const QString& name) const
{
    const QVariant v = m_values.value(name);
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

QDate OverviewCriteria::date(const QString& name) const
{
    return m_values.value(name).toDate();
}

bool OverviewCriteria::flag(const QString& name) const
{
    return m_values.value(name).toBool();
}

// A stored false or 0 has the text "false" or "0", so such flags and numbers count as given; only
// null, invalid dates and blank text do not.
bool OverviewCriteria::given(const QString& name) const
{
    const QVariant v = m_values.value(name);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid();
    return !v.toString().trimmed().isEmpty();
}

Result<OverviewCriteria> OverviewCriteria::normalised() const
{
    using R = Result<OverviewCriteria>;
    // Every text criterion is written back trimmed; criteria never set become empty strings.
    OverviewCriteria c = *this;
    for (const Definition& s : definitions())
        if (s.kind == Kind::Text)
            c.m_values.insert(s.name, text(s.name));

    if (!allDigits(c.text(QStringLiteral("RCPac"))))
        return R::failure(QStringLiteral("Rodné číslo (nebo jeho začátek) smí obsahovat jen číslice."));
    for (const Definition& s : definitions()) {
        const QString t = c.text(s.name);
        if (!s.padZeros || t.isEmpty())
            continue;
        if (!allDigits(t))
            return R::failure(QStringLiteral("Kritérium %1 smí obsahovat jen číslice.").arg(s.name));
        // Padding is to the column width: KodZP "12" with width 3 becomes "012".
        c.m_values.insert(s.name, t.rightJustified(s.width, QLatin1Char('0')));
    }
    for (const char* upper : {"Pohlavi", "Diag", "ZadUz", "Faktura", "Uhrazeno"})
        c.m_values.insert(QLatin1String(upper), c.text(QLatin1String(upper)).toUpper());
    const QString sex = c.text(QStringLiteral("Pohlavi"));
    // Any other sex, including an empty one, is stored as an empty text, meaning no criterion.
    if (sex != QLatin1String("M") && sex != QLatin1String("Z"))
        c.m_values.insert(QStringLiteral("Pohlavi"), QString());

    const QString from = QStringLiteral("VekOd");
    const QString to = QStringLiteral("VekDo");
    // VekOd 30 alone gives 30 to 999, and VekDo 40 alone gives 0 to 40. A negative bound becomes 0
    // before the order check.
    if (c.given(from))
        c.m_values.insert(from, std::max(0, *c.number(from)));
    else if (c.given(to))
        c.m_values.insert(from, 0);
    if (c.given(to))
        c.m_values.insert(to, std::max(0, *c.number(to)));
    else if (c.given(from))
        c.m_values.insert(to, 999);
    if (c.given(from) && *c.number(from) > *c.number(to))
        return R::failure(QStringLiteral("Věk od je vyšší než věk do."));

    const QString datOd = QStringLiteral("DatOd");
    const QString datDo = QStringLiteral("DatDo");
    // A lone date is copied to the other bound, so DatOd 1.10.2026 alone selects that single day.
    if (!c.given(datOd) && c.given(datDo))
        c.m_values.insert(datOd, c.date(datDo));
    if (!c.given(datDo) && c.given(datOd))
        c.m_values.insert(datDo, c.date(datOd));
    if (c.given(datOd) && c.date(datOd) > c.date(datDo))
        return R::failure(QStringLiteral("Datum od je pozdější než datum do."));

    // set() clears a blank threshold to null; this turns it back into 0, so the queries always get
    // a number.
    for (const char* threshold : {"Pocet", "Body"})
        if (!c.given(QLatin1String(threshold)))
            c.m_values.insert(QLatin1String(threshold), 0);
    return c;
}

} // namespace velmora
