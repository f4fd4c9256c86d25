#pragma once

class QWidget;

namespace velmora {

// A window opens where its designer placed it, below the main window's menu, and some widen as they show
// more: on a small screen they would reach past its edge. This moves a top-level window into the screen
// it is on, and shrinks it only where it is larger than the screen itself; the window manager's title
// bar is allowed for.
void keepOnScreen(QWidget& window);

} // namespace velmora
