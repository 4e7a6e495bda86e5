// Where every control of the main window stands and what it is: one table
// that the window builds itself from and that the tests check. Places and
// sizes are in twips (kestivo/ui/layout_units.h).
#pragma once

#include "kestivo/ui/layout_units.h"

#include <QRect>
#include <QString>
#include <string_view>
#include <vector>

namespace kestivo::ui {

// The client area below the menu bar, in pixels.
inline constexpr int kClientWidth = 665;
inline constexpr int kClientHeight = 545;

enum class ControlParent : unsigned char { Window, Frame1, Frame2 };

enum class ControlFont : unsigned char {
    WindowFont, // "MS Sans Serif" 9.75 bold, the window's own
    Sans,       // "MS Sans Serif" 8.25
    SansBold,   // "MS Sans Serif" 8.25 bold
    Mono,       // "Courier New" 9
    None,       // no text of its own
};

struct ControlSpec {
    std::string_view name; // objectName: "Text8", "Option1_5", ...
    ControlKind kind;      // what the window makes of the row
    ControlParent parent;
    int left, top, width, height; // twips, relative to the parent
    int tabIndex;                 // -1: takes no focus
    ControlFont font;
    int channel = -1; // the channel of a channel control; -1 for the others

    QRect PixelRect() const { return TwipsToPixels(left, top, width, height); }
};

// The three controls of one channel.
struct ChannelControls {
    ControlSpec option; // Option1(i)
    ControlSpec box;    // Text1(i)
    ControlSpec label;  // Label2(i)
};

// The controls of channel 0 to 16. The panel place (column, row) comes from
// the ChannelMap; the twips of those columns and rows are kept here.
ChannelControls ChannelControlsOf(int channel);

// Every control of the window: the fixed ones, then the channel controls.
const std::vector<ControlSpec>& FormLayout();

// The entry named so, or nullptr.
const ControlSpec* FindControl(std::string_view name);

// The rectangle of the client area, in pixels, that the screenshot's
// converter keeps: both frames, without the input box above them.
QRect ScreenshotCrop();

// "Option1_5" and the like.
QString ChannelControlName(std::string_view array, int channel);

} // namespace kestivo::ui
