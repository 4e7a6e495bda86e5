// The vocabulary of the window layout tables: places and sizes in twips,
// fonts by classic Windows face and size in points, and the kinds of
// control a table row makes.
#pragma once

#include <QFont>
#include <QRect>
#include <string_view>

namespace kestivo::ui {

// Places and sizes are in twips (1/1440 inch); at 96 dpi 15 twips make one
// pixel.
inline constexpr int kTwipsPerPixel = 15;

constexpr QRect TwipsToPixels(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

// What a row of a layout table makes. Each window builds the kinds it has
// and stops on any other.
enum class ControlKind : unsigned char {
    Label,        // a fixed or filled-in text; a channel's unit
    Frame,        // a box around other controls
    Image,        // a picture
    InputBox,     // the main window's telemetry input
    ValueFrame,   // the main window's frame of the channel values
    ChartFrame,   // the main window's frame of the chart
    Chart,        // the chart control
    Button,       // a push button
    StatusLine,   // a one-line message
    Counter,      // the record counter
    Navigator,    // the record scroll bar
    OptionButton, // a channel's option button
    ValueBox,     // a channel's value box
};

// A font by classic face name and size in points, with its styles.
struct FontSpec {
    std::string_view family;
    double points;
    bool bold = false;
    bool underline = false;
};

// The font as a 96-dpi screen shows it (the size is set in pixels), so a
// window looks the same whatever dpi the display claims. The classic faces
// are mapped onto the Liberation faces ("MS Sans Serif" and "Arial" to
// Liberation Sans, "Courier New" to Liberation Mono) before the first font
// is made, so every window that takes its fonts from here gets them.
QFont FontAt96Dpi(const FontSpec& fontSpec);

// The mapping of the classic faces; FontAt96Dpi installs it itself, and
// installing it again changes nothing.
void InstallFontSubstitutions();

} // namespace kestivo::ui
