#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velmora {

// A window's own keys, seen before its controls: Enter moves to the next control as Tab does (except
// in multi-line texts and in the controls the window names), F1 calls the help, and any other key can
// be given a handler (F3 to the search box, Esc to close).
class FormKeys : public QObject
{
    Q_OBJECT
public:
    explicit FormKeys(QWidget* window);

    void setHelp(std::function<void()> help) { setKey(Qt::Key_F1, std::move(help)); }
    // `key` with its modifiers, if any (Qt::CTRL | Qt::Key_A).
    void setKey(int key, std::function<void()> handler);
    // Enter keeps its own meaning in `control` and its children (a picker's grid, a grid in cell editing).
    void keepEnter(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enterIsKept(QWidget* focus) const;

    QPointer<QWidget> m_window;
    QHash<int, std::function<void()>> m_keys;
    QList<QPointer<QWidget>> m_keepEnter;
};

} // namespace velmora
