/*
 * Builds one tool button per kButtons entry and maps each press either to a dataset call or to an
 * action the window set. After every press, and after every scroll, open, close, reset or state
 * change of the dataset, the buttons are enabled again from the dataset's state. Deleting asks
 * m_question first.
 */
#include "widgets/DbNavigator.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>

namespace velmora {

namespace {

struct ButtonInfo
{
    DbNavigator::Button button;
    const char* glyph;
    const char* hint;
};

// The table order is the left-to-right order of the buttons, and the hints are their default
// tooltips.
const ButtonInfo kButtons[] = {
    {DbNavigator::First, "|◀", "První záznam"},  {DbNavigator::Prior, "◀", "Předchozí záznam"},
    {DbNavigator::Next, "▶", "Další záznam"},    {DbNavigator::Last, "▶|", "Poslední záznam"},
    {DbNavigator::Insert, "+", "Vložit záznam"}, {DbNavigator::Delete, "−", "Zrušit záznam"},
    {DbNavigator::Edit, "▲", "Opravit záznam"},  {DbNavigator::Post, "✔", "Uložit změny"},
    {DbNavigator::Cancel, "✖", "Zrušit změny"},  {DbNavigator::Refresh, "⟳", "Refresh na síti"},
};

} // namespace

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent), m_question(&DbNavigator::askYesNo)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(info.glyph));
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setAutoRaise(false);
        // The button is copied so that each lambda captures its own value.
        const Button which = info.button;
        connect(b, &QToolButton::clicked, this, [this, which] { press(which); });
        m_buttons.insert(which, b);
        layout->addWidget(b);
    }
    layout->addStretch();
    updateButtons();
}

void DbNavigator::setDataset(Dataset* dataset)
{
    // Dropping the old dataset's connections keeps it from updating the buttons once another
    // dataset is shown.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        for (auto signal : {&Dataset::scrolled, &Dataset::opened, &Dataset::closed, &Dataset::rowsReset})
            connect(dataset, signal, this, &DbNavigator::updateButtons);
        connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

void DbNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setVisible(buttons.testFlag(Button(it.key())));
}

void DbNavigator::setHint(Button which, const QString& hint)
{
    if (QAbstractButton* b = button(which))
        b->setToolTip(hint);
}

QString DbNavigator::hint(Button which) const
{
    const QAbstractButton* b = button(which);
    return b ? b->toolTip() : QString();
}

QAbstractButton* DbNavigator::button(Button which) const
{
    return m_buttons.value(which);
}

void DbNavigator::setAction(Button which, std::function<void()> action)
{
    m_actions.insert(which, std::move(action));
}

bool DbNavigator::askYesNo(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("Potvrzení"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void DbNavigator::press(Button which)
{
    // Presses from code follow the same enabling as clicks: no dataset, an unknown button or a
    // disabled one does nothing and emits nothing.
    if (!m_dataset || !button(which) || !button(which)->isEnabled())
        return;
    // value() gives an empty function for a button without an action, which tests false and falls
    // through to the dataset call.
    if (auto action = m_actions.value(which)) {
        action();
    } else {
        Dataset& ds = *m_dataset;
        switch (which) {
        case First:
            ds.first();
            break;
        case Prior:
            ds.prior();
            break;
        case Next:
            ds.next();
            break;
        case Last:
            ds.last();
            break;
        case Insert:
            ds.insert();
            break;
        case Delete:
            // With a null question the row is deleted without asking; a No answer skips the
            // deletion but still updates and emits clicked.
            if (!m_question || m_question(window(), QStringLiteral("Zrušit záznam ?")))
                ds.remove();
            break;
        case Edit:
            ds.edit();
            break;
        case Post:
            ds.post();
            break;
        case Cancel:
            ds.cancel();
            break;
        case Refresh:
            ds.refresh();
            break;
        }
    }
    updateButtons();
    emit clicked(which);
}

void DbNavigator::updateButtons()
{
    const Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool browsing = active && ds->state() == Dataset::State::Browse;
    const bool editing = active && ds->isEditing();
    // Every rule below needs an active dataset, because each of these flags is false without one.
    const bool rows = active && ds->recordCount() > 0;
    const bool writable = active && ds->canModify();
    auto enable = [this](Button b, bool on) {
        if (QAbstractButton* button = m_buttons.value(b))
            button->setEnabled(on);
    };
    // A replaced action decides for itself whether the dataset may be changed.
    auto canChange = [this, writable](Button b) { return writable || m_actions.contains(b); };
    // First and Prior need the cursor past row 0; with 3 rows at recNo 2, Next and Last are off
    // because 2 < 3 - 1 fails.
    enable(First, browsing && rows && ds->recNo() > 0);
    enable(Prior, browsing && rows && ds->recNo() > 0);
    enable(Next, browsing && rows && ds->recNo() < ds->recordCount() - 1);
    enable(Last, browsing && rows && ds->recNo() < ds->recordCount() - 1);
    // Insert needs no rows, so an empty dataset can still get its first row.
    enable(Insert, browsing && canChange(Insert));
    enable(Delete, browsing && rows && canChange(Delete));
    enable(Edit, browsing && rows && canChange(Edit));
    // Post and Cancel follow only the editing state, not canModify or a replaced action.
    enable(Post, editing);
    enable(Cancel, editing);
    enable(Refresh, browsing);
}

} // namespace velmora
