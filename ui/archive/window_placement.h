// Where a window opened from the main window goes: beside it, on the side
// with room, and always inside the screen's available area.
#pragma once

#include <QRect>

class QWidget;

namespace kestivo::ui {

// The frame rectangle for a window of frame size `size` next to `anchor`
// (the main window's frame) within `screen` (the available area): to the
// right if it fits there, else to the left, else over the anchor's side with
// more room; its top level with the anchor's; shrunk to the screen when it
// is larger.
QRect PlaceBeside(const QRect& anchor, QSize size, const QRect& screen);

// Moves (and if need be shrinks) the not yet shown `window` beside
// `anchor`, on the anchor's screen.
void PlaceBeside(QWidget& window, const QWidget& anchor);

} // namespace kestivo::ui
