/*
 * A combo box that lists rows of a source dataset and keeps a bound field's code in step with
 * them. setList connects the source's open, close, post and remove signals to reloadList, which
 * rebuilds the items with the shown fields as labels and the key code as item data. refresh
 * selects the item whose data matches the field's code. A user's choice is written only while the
 * link allows editing, and m_showing keeps selections made by code from counting as a choice.
 */
#include "widgets/DbLookupCombo.h"

#include "widgets/FieldLink.h"

namespace velmora {

namespace {

// Only trailing spaces are cut, so a padded "AB  " matches "AB" while leading spaces stay.
QString code(const QVariant& v)
{
    QString text = v.toString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DbLookupCombo::refresh);
    connect(this, &QComboBox::activated, this, &DbLookupCombo::chosen);
}

void DbLookupCombo::setField(Dataset* dataset, const QString& field)
{
    m_link->bind(dataset, field);
}

Field* DbLookupCombo::field() const
{
    return m_link->field();
}

void DbLookupCombo::setList(Dataset* source, const QString& keyField, const QStringList& shownFields)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_keyField = keyField;
    m_shown = shownFields;
    if (source)
        for (auto signal : {&Dataset::opened, &Dataset::closed, &Dataset::posted, &Dataset::removed})
            connect(source, signal, this, &DbLookupCombo::reloadList);
    reloadList();
}

void DbLookupCombo::reloadList()
{
    m_showing = true;
    clear();
    if (m_source && m_source->isActive()) {
        const Field* key = m_source->field(m_keyField);
        // When the key field is missing from the source, the list stays empty.
        for (int row = 0, n = m_source->recordCount(); key && row < n; ++row) {
            QStringList parts;
            for (const QString& name : std::as_const(m_shown))
                parts << m_source->displayText(row, m_source->field(name));
            // The shown fields are joined with " - ", so "X" and "Y" give "X - Y".
            addItem(parts.join(QStringLiteral(" - ")), code(m_source->valueAt(row, key)));
        }
    }
    m_showing = false;
    refresh();
}

void DbLookupCombo::refresh()
{
    m_showing = true;
    // A code with no matching item gives index -1, which clears the selection.
    setCurrentIndex(findData(code(m_link->value())));
    m_showing = false;
}

void DbLookupCombo::chosen(int index)
{
    if (m_showing)
        return;
    Field* f = m_link->field();
    if (!f || !m_link->canEdit()) {
        refresh(); // browsing: the choice does not stick
        return;
    }
    // The value written is the trimmed code held as item data, not the label.
    if (const Status s = f->setValue(itemData(index)); !s)
        m_link->dataset()->tell(s.message());
    refresh();
}

} // namespace velmora
