/*
 * Mirrors a bound field in a check box. FieldLink's changed signal drives refresh, and
 * nextCheckState writes the toggled value back only while the link allows editing. Bit fields map
 * to true and false; other fields compare against a code pair taken from the display format, or
 * "A" and "N" when the format has no ';'.
 */
#include "widgets/DbCheckBox.h"

#include "widgets/FieldLink.h"

namespace velmora {

DbCheckBox::DbCheckBox(QWidget* parent) : DbCheckBox(QString(), parent) {}

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DbCheckBox::refresh);
}

void DbCheckBox::setField(Dataset* dataset, const QString& field)
{
    m_link->bind(dataset, field);
}

Field* DbCheckBox::field() const
{
    return m_link->field();
}

QString DbCheckBox::checkedValue() const
{
    const Field* f = m_link->field();
    const QString format = f ? f->displayFormat() : QString();
    // With the format "T;F", checked is "T"; only the text before the first ';' is used.
    return format.contains(QLatin1Char(';')) ? format.section(QLatin1Char(';'), 0, 0) : QStringLiteral("A");
}

QString DbCheckBox::uncheckedValue() const
{
    const Field* f = m_link->field();
    const QString format = f ? f->displayFormat() : QString();
    return format.contains(QLatin1Char(';')) ? format.section(QLatin1Char(';'), 1, 1) : QStringLiteral("N");
}

void DbCheckBox::refresh()
{
    const Field* f = m_link->field();
    const QVariant v = m_link->value();
    bool on = false;
    if (f && f->type() == Schema::Type::Bit)
        on = v.toBool();
    else if (f)
        on = v.toString().trimmed().compare(checkedValue(), Qt::CaseInsensitive) == 0;
    setChecked(on);
}

void DbCheckBox::nextCheckState()
{
    Field* f = m_link->field();
    if (!f || !m_link->canEdit())
        return; // browsing: a click changes nothing
    const bool on = !isChecked();
    const Status s = f->type() == Schema::Type::Bit ? f->setValue(on)
                                                    : f->setValue(on ? checkedValue() : uncheckedValue());
    if (!s)
        m_link->dataset()->tell(s.message());
    // Refreshed after either outcome, so a refused value puts the box back to what the field
    // holds.
    refresh();
}

} // namespace velmora
