#pragma once

#include "data/Messages.h"

#include <QStatusBar>

class QLabel;

namespace velmora {

// A window's status bar with the panels " F1" and the message panel (" Nápověda" at rest). An error
// turns the bar light red until it is cleared; clearing restores the button-face colour and the text
// " Nápověda". A hint (column help) changes the text only.
class StatusLine : public QStatusBar
{
    Q_OBJECT
public:
    static const QColor kErrorColor; // RGB 255, 132, 132
    static const QString kRestText;  // " Nápověda"

    explicit StatusLine(QWidget* parent = nullptr);

    void showError(const QString& text);
    void showHint(const QString& text);
    void clearMessage();
    QString message() const;
    bool hasError() const { return m_error; }
    QColor color() const;
    QLabel* keyPanel() const { return m_key; }
    // Warnings and errors as errors, information as a hint: for a dataset's messages.
    MessageFn messageFn();

private:
    void paintAs(bool error);

    QLabel* m_key;
    QLabel* m_message;
    bool m_error = false;
};

} // namespace velmora
