/*
 * Builds a two-panel status bar: a sunken key panel and a stretching message panel. The text and
 * the background colour switch between a rest state and an error state. showError and clearMessage
 * both go through paintAs, which records the flag and repaints the bar. showHint replaces only the
 * text, so a hint shown after an error keeps the red until clearMessage.
 */
#include "widgets/StatusLine.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace velmora {

const QColor StatusLine::kErrorColor(255, 132, 132);
const QString StatusLine::kRestText = QStringLiteral(" Nápověda");

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent), m_key(new QLabel(QStringLiteral(" F1"), this)),
      m_message(new QLabel(kRestText, this))
{
    setSizeGripEnabled(false);
    m_key->setFrameShape(QFrame::Panel);
    m_key->setFrameShadow(QFrame::Sunken);
    // The width of the padded key text plus 8 pixels, so the panel keeps room for its text inside
    // the frame.
    m_key->setMinimumWidth(m_key->fontMetrics().horizontalAdvance(QStringLiteral(" F1 ")) + 8);
    m_message->setFrameShape(QFrame::Panel);
    m_message->setFrameShadow(QFrame::Sunken);
    addWidget(m_key);
    addWidget(m_message, 1);
    // Without auto-fill, the Window colour that paintAs sets would not be painted as the bar's
    // background.
    setAutoFillBackground(true);
    paintAs(false);
}

void StatusLine::paintAs(bool error)
{
    m_error = error;
    QPalette p = palette();
    p.setColor(QPalette::Window, error ? kErrorColor : QApplication::palette().color(QPalette::Button));
    setPalette(p);
}

void StatusLine::showError(const QString& text)
{
    m_message->setText(text);
    paintAs(true);
}

void StatusLine::showHint(const QString& text)
{
    m_message->setText(text);
}

void StatusLine::clearMessage()
{
    m_message->setText(kRestText);
    paintAs(false);
}

QString StatusLine::message() const
{
    return m_message->text();
}

QColor StatusLine::color() const
{
    return palette().color(QPalette::Window);
}

MessageFn StatusLine::messageFn()
{
    // The guarded pointer becomes null when the bar is destroyed, so a callback still held
    // elsewhere after the window is gone does nothing.
    QPointer<StatusLine> self(this);
    return [self](MessageKind kind, const QString& text) {
        if (!self)
            return;
        if (kind == MessageKind::Information)
            self->showHint(text);
        else
            self->showError(text);
    };
}

} // namespace velmora
