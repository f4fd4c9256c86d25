#pragma once

#include <QWidget>

namespace velmora {

// The help window with the program's keys and a button that opens the frequently asked questions.
// One exists at a time; Esc closes and frees it.
class TFoNapoveda : public QWidget
{
    Q_OBJECT
public:
    // Opens the single help window at (10, 10), or brings it forward.
    static TFoNapoveda* showHelp(const QString& programDir);
    static QString keyText();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit TFoNapoveda(const QString& programDir);
};

} // namespace velmora
