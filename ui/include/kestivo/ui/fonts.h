// The main window's fonts: the control font kinds of its layout table, as a
// 96-dpi screen shows them (kestivo/ui/layout_units.h).
#pragma once

#include "kestivo/ui/form_layout.h"

#include <QFont>

namespace kestivo::ui {

// The font of a control kind from the layout table.
QFont FontFor(ControlFont font);

// The condensed face of a sans font (Liberation Sans Narrow), at the same
// size and weight: for a text that would not fit its box otherwise.
QFont CondensedFace(const QFont& font);

} // namespace kestivo::ui
