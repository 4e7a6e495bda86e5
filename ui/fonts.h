// The window's fonts. The program's controls name the classic Windows faces;
// they are mapped onto the Liberation faces and sized in pixels as on a
// 96-dpi screen, so the window looks the same whatever dpi the display claims.
#pragma once

#include "form_layout.h"

#include <QFont>

namespace kestivo::ui {

// Maps "MS Sans Serif" and "Arial" to Liberation Sans and "Courier New" to
// Liberation Mono. Call once, before the first window is built.
void InstallFontSubstitutions();

// The face by name at a size in points, as a 96-dpi screen shows it.
QFont FontAt96Dpi(const QString& family, double points, bool bold = false);

// The font of a control kind from the layout table.
QFont FontFor(ControlFont font);

// The condensed face of a sans font (Liberation Sans Narrow), at the same
// size and weight: for a text that would not fit its box otherwise.
QFont CondensedFace(const QFont& font);

} // namespace kestivo::ui
