/*
 * Holds the one shared pick result and the field waiting for it. set() and setText() fill it from
 * the picker, and deliver() hands the first text to the asking field and then resets both value
 * and mark.
 */
#include "data/PickResult.h"

#include "data/Dataset.h"
#include "data/Field.h"

namespace velmora {

PickResult& PickResult::shared()
{
    static PickResult instance;
    return instance;
}

void PickResult::set(const QStringList& texts, const QDate& date)
{
    // Missing texts become empty, and texts beyond the fifth are dropped.
    for (int i = 0; i < kTexts; ++i)
        m_texts[size_t(i)] = texts.value(i);
    m_date = date;
}

void PickResult::setText(int index, const QString& text)
{
    if (index >= 0 && index < kTexts)
        m_texts[size_t(index)] = text;
}

QString PickResult::text(int index) const
{
    return index >= 0 && index < kTexts ? m_texts[size_t(index)] : QString();
}

bool PickResult::isEmpty() const
{
    for (const QString& t : m_texts)
        if (!t.isEmpty())
            return false;
    return !m_date.isValid();
}

void PickResult::clear()
{
    m_texts = {};
    m_date = QDate();
}

void PickResult::ask(Field* field)
{
    m_asking = field;
}

bool PickResult::deliver(Field* field)
{
    if (!field || m_asking != field)
        return false;
    bool written = false;
    const QString picked = text(0);
    // When the text is empty or the dataset is not editing, nothing is written, yet the value and
    // the mark are still cleared below.
    if (!picked.isEmpty() && field->dataset() && field->dataset()->isEditing())
        written = field->setText(picked).ok();
    clear();
    m_asking = nullptr;
    return written;
}

void PickResult::forget(const Field* field)
{
    if (m_asking == field)
        m_asking = nullptr;
}

} // namespace velmora
