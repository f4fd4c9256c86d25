#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace velmora {

class DbEdit;
class Field;

// Ties a code edit to the code list that picks its value: F7 or a double click marks the edit's field
// as asking and opens the picker with the present text; when the edit's window is activated again the
// picked code is written into the field (only while its dataset is being edited or inserted).
class PickerLink : public QObject
{
    Q_OBJECT
public:
    using Opener = std::function<void(const QString& present)>;

    PickerLink(DbEdit* edit, Opener open);
    bool isAsking() const;
    // Opens the picker as F7 does.
    void ask();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<DbEdit> m_edit;
    QPointer<QObject> m_window;
    Opener m_open;
};

} // namespace velmora
