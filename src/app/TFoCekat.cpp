/*
 * A red, always-on-top tool window with a centred bold wait label. The constructor shows and
 * paints it at once and the destructor hides it, so a local instance brackets a blocking call.
 */
#include "app/TFoCekat.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

TFoCekat::TFoCekat(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FoCekat"));
    setWindowTitle(QStringLiteral("Probíhá připojení k SQL Serveru"));
    setAutoFillBackground(true);
    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    setPalette(red);
    auto* label = new QLabel(QStringLiteral("Čekejte prosím"), this);
    label->setObjectName(QStringLiteral("LbCekat"));
    QFont font = label->font();
    font.setPointSize(16);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    setMinimumSize(277, 23);
    // Placed at a fixed offset from the main window's corner; without a main window it stays where
    // the system puts it.
    if (mainWindow)
        move(mainWindow->x() + 56, mainWindow->y() + 160);
    show();
    // Painted before the blocking connection attempt starts.
    QApplication::processEvents();
}

TFoCekat::~TFoCekat()
{
    hide();
    // Processing events lets the hide take effect before the caller goes on.
    QApplication::processEvents();
}

} // namespace velmora
