#include "widgets/ScreenFit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace velmora {

void keepOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    constexpr int kTitleBar = 30;
    const QRect room = screen->availableGeometry();
    // Before its first showing a window not sized by its code takes the size its layout asks for.
    QSize wanted = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    if (!wanted.isValid())
        wanted = window.size();
    // Before the first showing the frame is not known yet and the position may be taken for the inside
    // of the window: the title bar is allowed for above it as well as below.
    const QSize size = wanted.boundedTo(room.size() - QSize(0, 2 * kTitleBar));
    if (size != wanted)
        window.resize(size);
    const QPoint at(std::clamp(window.x(), room.left(), room.right() + 1 - size.width()),
                    std::clamp(window.y(), room.top() + kTitleBar, room.bottom() + 1 - kTitleBar - size.height()));
    if (at != window.pos())
        window.move(at);
}

} // namespace velmora
