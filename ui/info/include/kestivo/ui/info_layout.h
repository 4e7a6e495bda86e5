// Where every control of the Info window stands and how it looks: one table
// that the window builds itself from and that the tests check. Places and
// sizes are in twips (kestivo/ui/layout_units.h).
#pragma once

#include "kestivo/ui/layout_units.h"

#include <QColor>
#include <QRect>

#include <optional>
#include <span>
#include <string_view>

namespace kestivo::ui::info {

// The client area: 9765 x 4500 twips.
inline constexpr int kClientWidth = 9765 / kTwipsPerPixel;  // 651
inline constexpr int kClientHeight = 4500 / kTwipsPerPixel; // 300

// The window's font, used by every control without a font of its own.
inline constexpr FontSpec kWindowFont{"MS Sans Serif", 8.25};

struct ControlSpec {
    std::string_view name;        // objectName
    ControlKind kind;             // Label, Frame or Image
    std::string_view parent;      // empty: the client area; else a frame's name
    int left, top, width, height; // twips, relative to the parent
    std::optional<FontSpec> font; // nullopt: the window's font
    std::optional<QRgb> color;    // nullopt: the system colour of button text
    bool centred = false;         // text centred instead of left-aligned
    bool wraps = false;           // several lines, wrapped at the width
    std::string_view text;        // fixed text; empty for the load step's

    QRect PixelRect() const { return TwipsToPixels(left, top, width, height); }
};

// Every control, containers before what they hold.
std::span<const ControlSpec> InfoLayout();

} // namespace kestivo::ui::info
