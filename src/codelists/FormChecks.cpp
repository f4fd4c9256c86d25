/*
 * Routes focus events of watched controls to callbacks kept per control: the object installs
 * itself as the control's event filter, runs the enter callback on focus in, and on focus out
 * hands a bound edit's text to its field and runs the leave check, giving the focus back later
 * when the check fails. linkPostalCode pairs a picker link with a TownTaker filter, so that when
 * the edit's window becomes active again after a pick, the town text of the shared pick result
 * goes into the town field.
 */
#include "codelists/FormChecks.h"

#include "codelists/CodeListWindow.h"
#include "data/Dataset.h"
#include "data/PickResult.h"
#include "widgets/DbEdit.h"
#include "widgets/PickerLink.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velmora {

void FormChecks::watch(QWidget* control)
{
    // watch is called from both onEnter and onLeave, so the remove keeps a control that has both
    // callbacks with a single install of this filter.
    control->removeEventFilter(this);
    control->installEventFilter(this);
}

void FormChecks::onEnter(QWidget* control, std::function<void()> entered)
{
    // insert replaces an earlier callback of the same control.
    m_enter.insert(control, std::move(entered));
    watch(control);
}

void FormChecks::onLeave(QWidget* control, Leave left)
{
    m_leave.insert(control, std::move(left));
    watch(control);
}

bool FormChecks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto entered = m_enter.value(watched))
            entered();
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto left = m_leave.value(watched);
        // Losing the focus to another window or to a popup runs no check, so switching windows or
        // opening a drop-down never sends the focus back.
        if (!left || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // Commit first so the check reads the typed text from the field, not the old value.
        if (auto* edit = qobject_cast<DbEdit*>(watched))
            edit->commit();
        if (!left()) {
            // The focus is restored only after the focus change in progress is done; the QPointer
            // skips it if the control was deleted meanwhile.
            QPointer<QWidget> control = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [control] {
                if (control)
                    control->setFocus();
            });
        }
    }
    // The event is never consumed; the control still gets its own focus handling.
    return false;
}

namespace {

// Takes the town before the picker link writes the code and clears the pick result.
class TownTaker : public QObject
{
public:
    // Parented to the edit, so it goes away with it; it watches the edit's window, whose
    // reactivation marks the return from the picker.
    TownTaker(DbEdit* psc, QString townField) : QObject(psc), m_psc(psc), m_town(std::move(townField))
    {
        psc->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate || !m_psc)
            return false;
        PickResult& picked = PickResult::shared();
        Field* code = m_psc->field();
        // Only when the pick result is asking for this edit's field, the row is in editing and the
        // first text is non-empty; the second text is taken as the town.
        if (code && picked.isAsking(code) && code->dataset()->isEditing() && !picked.text(0).isEmpty())
            code->dataset()->setValue(m_town, picked.text(1));
        return false;
    }

private:
    QPointer<DbEdit> m_psc;
    QString m_town;
};

} // namespace

void CodeLists::linkPostalCode(Shell& shell, DbEdit* psc, const QString& townField)
{
    new PickerLink(psc, [&shell](const QString& present) {
        CodeLists::open(shell, QStringLiteral("TFoPSC"), QPoint(500, 60), 1, present);
    });
    // Installed after the link's filter, so it runs first.
    new TownTaker(psc, townField);
}

} // namespace velmora
