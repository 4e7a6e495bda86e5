#include "window_placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestivo::ui {

QRect PlaceBeside(const QRect& anchor, QSize size, const QRect& screen) {
    size = size.boundedTo(screen.size());
    const int roomRight = screen.right() - anchor.right();
    const int roomLeft = anchor.left() - screen.left();
    int x;
    if (roomRight >= size.width())
        x = anchor.right() + 1;
    else if (roomLeft >= size.width())
        x = anchor.left() - size.width();
    else if (roomRight >= roomLeft)
        x = screen.right() + 1 - size.width();
    else
        x = screen.left();
    const int y = std::clamp(anchor.top(), screen.top(), screen.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

void PlaceBeside(QWidget& window, const QWidget& anchor) {
    const QScreen* screen = anchor.screen();
    if (screen == nullptr)
        return;
    // A window not yet shown has no frame: allow for a usual title bar and
    // border so that the frame, not only the inside, stays on the screen.
    const QSize frame(8, 38);
    const QRect place =
        PlaceBeside(anchor.frameGeometry(), window.size() + frame, screen->availableGeometry());
    window.resize(place.size() - frame);
    window.move(place.topLeft());
}

} // namespace kestivo::ui
