#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

namespace velmora {

class DbEdit;
class Shell;

// What a form does when a control is entered or left: a hint on entering, a check on leaving that can
// keep the focus in the control. A bound edit hands its text to the field before the check runs.
class FormChecks : public QObject
{
    Q_OBJECT
public:
    using Leave = std::function<bool()>; // false: the focus goes back

    explicit FormChecks(QObject* parent) : QObject(parent) {}
    void onEnter(QWidget* control, std::function<void()> entered);
    void onLeave(QWidget* control, Leave left);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* control);
    QHash<QObject*, std::function<void()>> m_enter;
    QHash<QObject*, Leave> m_leave;
};

namespace CodeLists {
// F7 or a double click on a postal-code edit opens the postal codes as a picker at (500, 60); the
// picked code comes back into the edit's field and the town into `townField` while the row is edited.
void linkPostalCode(Shell& shell, DbEdit* psc, const QString& townField);
} // namespace CodeLists

} // namespace velmora
