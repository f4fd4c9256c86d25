#pragma once

#include "app/Login.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QStatusBar;

namespace velmora {

class Database;

// The login window: the facility at start, a staff member before work in his name or administrator
// functions. Esc or closing leaves nobody accepted.
class TFoHeslo : public QDialog
{
    Q_OBJECT
public:
    TFoHeslo(Database& db, Login::Level level, Login::Purpose purpose, QWidget* parent = nullptr);

    const Login::Outcome& outcome() const { return m_outcome; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void checkPassword();

    Database& m_db;
    Login::Purpose m_purpose;
    Login::Outcome m_outcome;
    QComboBox* m_users;
    QLineEdit* m_password;
    QStatusBar* m_status;
};

} // namespace velmora
