/*
 * Keeps a plain-text editor in step with one field through a FieldLink: the link's changed signal
 * refreshes the text, typing marks it dirty, and commit writes the text into the field on
 * focus-out or when the dataset runs the commit registered at binding.
 */
#include "widgets/DbMemo.h"

#include "widgets/FieldLink.h"

#include <QFocusEvent>

namespace velmora {

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(new FieldLink(this))
{
    setReadOnly(true);
    connect(m_link, &FieldLink::changed, this, &DbMemo::refresh);
    // Text put in by refresh runs with m_showing set, so only the user's typing marks the memo
    // dirty.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_dirty = true;
    });
}

void DbMemo::setField(Dataset* dataset, const QString& field)
{
    m_link->bind(dataset, field, [this] { return commit(); });
}

Field* DbMemo::field() const
{
    return m_link->field();
}

void DbMemo::refresh(bool hard)
{
    setReadOnly(!m_link->canEdit());
    // A soft refresh, where another value of the row changed, keeps unsaved typing; a hard one
    // replaces it.
    if (!hard && m_dirty)
        return;
    const QString text = m_link->value().toString();
    m_showing = true;
    if (text != toPlainText())
        setPlainText(text);
    m_showing = false;
    m_dirty = false;
}

Status DbMemo::commit()
{
    if (!m_dirty)
        return {};
    Field* f = m_link->field();
    if (!f || !m_link->canEdit()) {
        m_dirty = false;
        return {};
    }
    m_dirty = false;
    const Status s = f->setValue(toPlainText());
    if (!s)
        m_link->dataset()->tell(s.message());
    return s;
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Focus lost to another window or to a popup leaves the typing pending instead of committing
    // it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        commit();
}

} // namespace velmora
