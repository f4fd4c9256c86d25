/*
 * Filters events of one DbEdit and of its window: F7 or a double click in the edit calls ask,
 * which marks the field in the shared PickResult and calls the opener with the trimmed text. When
 * the window is activated, PickResult is told to deliver to the field.
 */
#include "widgets/PickerLink.h"

#include "data/PickResult.h"
#include "widgets/DbEdit.h"

#include <QEvent>
#include <QKeyEvent>

namespace velmora {

PickerLink::PickerLink(DbEdit* edit, Opener open) : QObject(edit), m_edit(edit), m_open(std::move(open))
{
    edit->installEventFilter(this);
    m_window = edit->window();
    // The window is taken once here, so a later move of the edit into another window is not
    // followed.
    m_window->installEventFilter(this);
}

bool PickerLink::isAsking() const
{
    return m_edit && PickResult::shared().isAsking(m_edit->field());
}

void PickerLink::ask()
{
    if (!m_edit)
        return;
    if (Field* f = m_edit->field())
        PickResult::shared().ask(f);
    if (m_open)
        m_open(m_edit->text().trimmed());
}

bool PickerLink::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_edit)
        return false;
    if (watched == m_edit) {
        // Both events are consumed, so the edit itself never handles F7 or the double click.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
            ask();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            ask();
            return true;
        }
    } else if (watched == m_window && event->type() == QEvent::WindowActivate) {
        // Delivery is tried on every activation while the edit has a field, and the event still
        // goes on to the window.
        if (Field* f = m_edit->field())
            PickResult::shared().deliver(f);
    }
    return false;
}

} // namespace velmora
