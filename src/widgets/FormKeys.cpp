/*
 * Filters key presses application-wide but acts only on those aimed at the window or its children
 * in the same top-level window. A plain Enter is sent to the focused widget as a Tab unless
 * enterIsKept says otherwise, and a registered key combination runs its handler and is consumed.
 */
#include "widgets/FormKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace velmora {

// As a child of the window the filter is deleted with it, and Qt drops a deleted object from the
// application's filters.
FormKeys::FormKeys(QWidget* window) : QObject(window), m_window(window)
{
    // Keys go to the focused control first; the application filter lets the window see them before.
    qApp->installEventFilter(this);
}

void FormKeys::setKey(int key, std::function<void()> handler)
{
    m_keys.insert(key, std::move(handler));
}

void FormKeys::keepEnter(QWidget* control)
{
    m_keepEnter << QPointer<QWidget>(control);
}

bool FormKeys::enterIsKept(QWidget* focus) const
{
    // Walks from the focus up to the window: a multi-line text editor or a kept control anywhere
    // on that path keeps Enter.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            return true;
        for (const QPointer<QWidget>& kept : m_keepEnter)
            if (kept == w)
                return true;
        if (w == m_window)
            break;
    }
    return false;
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // The window() check leaves out widgets in other top-level windows parented to this one, such
    // as its dialogs.
    if (!target || (target != m_window && !m_window->isAncestorOf(target)) || target->window() != m_window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter with any modifier held passes through unchanged.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || enterIsKept(focus))
            return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        return true;
    }
    // A key without modifiers is registered as itself, Ctrl+A as Qt::CTRL | Qt::Key_A.
    if (auto it = m_keys.constFind(key->key() | int(key->modifiers())); it != m_keys.constEnd() && *it) {
        (*it)();
        return true;
    }
    return false;
}

} // namespace velmora
