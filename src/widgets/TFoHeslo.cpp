/*
 * Builds the login dialog: an editable user list filled from Login::users for the given level, a
 * masked password field, an OK button and a status bar for the wrong-password notice. The purpose
 * chooses the title and what happens on showing: the user list pops open, or the password field
 * takes focus. Enter steps through the fields and confirms only on the button. Confirming asks
 * Login::check, and only an accepted outcome is stored and closes the dialog as accepted.
 */
#include "widgets/TFoHeslo.h"

#include "widgets/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace velmora {

TFoHeslo::TFoHeslo(Database& db, Login::Level level, Login::Purpose purpose, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_db(db), m_purpose(purpose), m_users(new QComboBox(this)), m_password(new QLineEdit(this)),
      m_status(new QStatusBar(this))
{
    setObjectName(QStringLiteral("FoHeslo"));
    setWindowTitle(purpose == Login::ProgramStart ? QStringLiteral("Přihlášení do programu")
                                                  : QStringLiteral("Přístup ke změnám"));
    auto* name = new QLabel(QStringLiteral("Uživatel"), this);
    name->setObjectName(QStringLiteral("LbJmeno"));
    auto* passwordLabel = new QLabel(QStringLiteral("Heslo"), this);
    passwordLabel->setObjectName(QStringLiteral("LbHeslo"));
    m_users->setObjectName(QStringLiteral("CBJmeno"));
    m_users->setEditable(true);
    m_users->setMinimumWidth(220);
    m_password->setObjectName(QStringLiteral("EdHeslo"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtOK"));
    // Keeps the button from becoming the dialog's default on focus, so Enter reaches keyPressEvent
    // instead of pressing it.
    ok->setAutoDefault(false);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(name, 0, 0);
    grid->addWidget(m_users, 0, 1, 1, 2);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(ok, 1, 2);
    grid->addWidget(m_status, 2, 0, 1, 3);
    grid->setContentsMargins(8, 8, 8, 0);

    const auto users = Login::users(db, level);
    // A failed user query leaves the list empty; a name can still be typed because the box is
    // editable.
    if (users) {
        for (const Login::User& user : *users)
            m_users->addItem(user.text);
    }
    if (level == Login::Facility) {
        QPalette blue = m_users->palette();
        blue.setColor(QPalette::Text, Qt::blue);
        m_users->setPalette(blue);
    }
    // Selecting the first entry puts its text into the edit field, which checkPassword reads as
    // the user name.
    if (m_users->count() > 0)
        m_users->setCurrentIndex(0);
    connect(ok, &QPushButton::clicked, this, &TFoHeslo::checkPassword);
}

void TFoHeslo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The popup is deferred with a zero timer so that it opens only after the dialog has actually
    // been shown.
    if (m_purpose == Login::StaffWork)
        QTimer::singleShot(0, m_users, &QComboBox::showPopup);
    else
        m_password->setFocus();
}

void TFoHeslo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on like Tab; on the button it confirms.
        if (focusWidget() && focusWidget()->objectName() == QLatin1String("BtOK"))
            checkPassword();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFoHeslo::checkPassword()
{
    const auto outcome = Login::check(m_db, m_purpose, m_users->currentText(), m_password->text());
    // A check that fails outright, rather than rejecting the password, is shown as an error prompt
    // and leaves the dialog open with its input.
    if (!outcome) {
        Prompts::instance().message(this, MessageKind::Error, outcome.message());
        return;
    }
    // A wrong password keeps the dialog open and selects the typed text, so the next attempt
    // overwrites it.
    if (!outcome->accepted) {
        m_status->showMessage(QStringLiteral(" Chybné heslo"));
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    m_status->clearMessage();
    // Stored before accept(), so a caller reading outcome() after the dialog ends sees the
    // accepted result; after Esc or closing, m_outcome stays default-constructed.
    m_outcome = *outcome;
    accept();
}

} // namespace velmora
