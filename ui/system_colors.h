// The classic system colours the window is described in, with their usual
// Windows values. The button face matters beyond looks: the screenshot's
// converter makes it transparent.
#pragma once

#include <QColor>

namespace kestivo::ui {

inline const QColor kButtonFace{240, 240, 240};       // system colour 15
inline const QColor kMenuText{0, 0, 0};               // system colour 7
inline const QColor kInputBackground{240, 240, 240};  // Text8
inline const QColor kStatusText{128, 128, 128};       // Text7

} // namespace kestivo::ui
