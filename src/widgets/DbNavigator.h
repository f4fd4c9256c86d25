#pragma once

#include "data/Dataset.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace velmora {

// The row of buttons that moves through a dataset and edits it. Which buttons show and their hints are
// the window's choice; an action can be replaced (a window that edits rows in a detail window of its
// own). Deleting asks first, "Zrušit záznam ?" with No preselected, through a replaceable question.
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button
    {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)
    static constexpr Buttons kAll = Buttons(0x3ff);
    static constexpr Buttons kMoves = Buttons(First | Prior | Next | Last);

    using Question = std::function<bool(QWidget* parent, const QString& text)>;

    explicit DbNavigator(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }
    void setVisibleButtons(Buttons buttons);
    void setHint(Button button, const QString& hint);
    QString hint(Button button) const;
    QAbstractButton* button(Button button) const;
    // Replaces what a button does (its enabling still follows the dataset).
    void setAction(Button button, std::function<void()> action);
    // Yes/No question before deleting; the default is a message box with No preselected.
    void setDeleteQuestion(Question question) { m_question = std::move(question); }
    static bool askYesNo(QWidget* parent, const QString& text);

    void press(Button button);

signals:
    // After a button's action ran.
    void clicked(velmora::DbNavigator::Button button);

private:
    void updateButtons();

    QPointer<Dataset> m_dataset;
    QHash<int, QAbstractButton*> m_buttons;
    QHash<int, std::function<void()>> m_actions;
    Question m_question;
    Buttons m_visible = kAll;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DbNavigator::Buttons)

} // namespace velmora
