/*
 * Checks typing for an entry: a non-empty mask decides alone; otherwise each character is tested
 * against the Digits and Letters rules, and then Upper or Capitalised rewrites the letters in
 * place. Intermediate is never returned.
 */
#include "widgets/EntryValidator.h"

namespace velmora {

EntryValidator::EntryValidator(const EditMask& mask, Entry entry, QObject* parent)
    : QValidator(parent), m_mask(mask), m_entry(entry)
{
}

QValidator::State EntryValidator::validate(QString& input, int&) const
{
    if (!m_mask.isEmpty())
        return m_mask.accepts(input) ? Acceptable : Invalid;
    // Digits lets through 0-9 and space, Letters lets through letters, space and hyphen; with both
    // set, only a space passes both.
    for (const QChar c : std::as_const(input)) {
        if (hasEntry(m_entry, Entry::Digits) && c != QLatin1Char(' ') &&
            !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return Invalid;
        if (hasEntry(m_entry, Entry::Letters) && !c.isLetter() && c != QLatin1Char(' ') &&
            c != QLatin1Char('-'))
            return Invalid;
    }
    if (hasEntry(m_entry, Entry::Upper)) {
        input = input.toUpper();
    } else if (hasEntry(m_entry, Entry::Capitalised)) {
        bool first = true;
        for (qsizetype i = 0; i < input.size(); ++i)
            if (input.at(i).isLetter()) {
                input[i] = first ? input.at(i).toUpper() : input.at(i).toLower();
                first = false;
            }
    }
    return Acceptable;
}

} // namespace velmora
