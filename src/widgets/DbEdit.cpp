#include "widgets/DbEdit.h"

#include "widgets/EntryValidator.h"
#include "widgets/FieldLink.h"

#include <QFocusEvent>
#include <QTimer>

namespace velmora {

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DbEdit::refresh);
    connect(this, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
}

void DbEdit::setField(Dataset* dataset, const QString& field)
{
    m_ruled = nullptr;
    m_link->bind(dataset, field, [this] { return commit(); });
}

Dataset* DbEdit::dataset() const
{
    return m_link->dataset();
}

Field* DbEdit::field() const
{
    return m_link->field();
}

QValidator* DbEdit::makeValidator(const Field& field)
{
    if (field.mask().isEmpty() && field.entry() == Entry::Free)
        return nullptr;
    return new EntryValidator(field.mask(), field.entry(), this);
}

void DbEdit::applyRules(const Field& field)
{
    if (m_ruled == &field)
        return;
    m_ruled = &field;
    if (QValidator* old = const_cast<QValidator*>(validator()); old && old->parent() == this)
        old->deleteLater();
    setInputMask(field.mask().isEmpty() ? QString() : field.mask().qtInputMask());
    setValidator(makeValidator(field));
    if (field.mask().isEmpty())
        setMaxLength(field.maxLength() > 0 ? field.maxLength() : 32767);
    setAlignment(field.isText() || field.type() == Schema::Type::DateTime
                     ? Qt::AlignLeft | Qt::AlignVCenter
                     : Qt::AlignRight | Qt::AlignVCenter);
}

void DbEdit::refresh(bool hard)
{
    const Field* f = m_link->field();
    Dataset* ds = m_link->dataset();
    if (!ds)
        return; // not bound: a plain edit
    if (!f || !ds->isActive()) {
        setReadOnly(true);
        clear();
        m_dirty = false;
        return;
    }
    applyRules(*f);
    setReadOnly(!m_link->canEdit());
    if (!hard && m_dirty)
        return;
    const bool editing = hasFocus() && m_link->canEdit();
    const QString text = (editing || !f->mask().isEmpty()) ? f->editText() : f->displayText();
    if (text != QLineEdit::text() || m_dirty)
        setText(text);
    m_dirty = false;
    setModified(false);
}

Status DbEdit::commit()
{
    if (!m_dirty || m_committing)
        return {};
    Field* f = m_link->field();
    if (!f || !m_link->canEdit()) {
        m_dirty = false;
        return {};
    }
    m_committing = true;
    const QString typed = f->mask().isEmpty() ? text() : f->mask().content(displayText());
    const Status s = f->setText(typed);
    m_committing = false;
    if (!s) {
        m_link->dataset()->tell(s.message());
        emit rejected(s.message());
        return s;
    }
    m_dirty = false;
    refresh(true);
    return {};
}

void DbEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_dirty)
        refresh(true);
    // The focus sent back by a check (or by the window to a new record's first field): what is typed
    // next replaces the text.
    if (event->reason() == Qt::OtherFocusReason)
        selectAll();
}

void DbEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // Clicked into the blanks of an empty mask, typing would start there and lose the letters that do
    // not fit the positions after it.
    const Field* f = m_link->field();
    if (f && !f->mask().isEmpty() && f->mask().content(displayText()).isEmpty())
        setCursorPosition(0);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows (or a message box of our own) is not leaving the edit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!commit())
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    else if (!m_dirty)
        refresh(true);
}

} // namespace velmora
