#pragma once

#include "codelists/CodeListWindow.h"

class QPushButton;

namespace velmora {

class PickListDelegate;

// The staff, who are also the users. Every change needs a login: a user then sees and edits only his
// own row and cannot change his rights; an administrator sees everyone. Nobody sees a password; each
// member can only set a new one for himself.
class TFoPracov : public CodeListWindow
{
    Q_OBJECT
public:
    explicit TFoPracov(Shell& shell);
    void open(QPoint position, int mode, const QString& initial, int insurer = 0) override;
    // 0 until a login here; then 100 + code for an administrator, 200 + code for a user.
    int tag() const { return m_tag; }
    void changePassword();
    void changeColour();
    // The staff list "Pracovnici".
    void print();

    // Card colours are stored as the original program wrote them: red in the lowest byte.
    static QColor colourOf(int stored);
    static int storedColour(const QColor& colour);

protected:
    void navigatorClicked(DbNavigator::Button button) override;
    bool mayClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool loggedIn();
    // A new database has nobody to log in: the first member is entered right away, as administrator.
    void startFirstMember();
    void change(DbNavigator::Button button);
    void showColour();

    int m_tag = 0;
    bool m_firstMember = false;
    QPushButton* m_btHeslo;
    QWidget* m_panColor;
    PickListDelegate* m_specialties;
    PickListDelegate* m_facilities;
};

} // namespace velmora
