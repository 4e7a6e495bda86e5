// Where every control of the Info window stands and how it looks: one table
// that the window builds itself from and that the tests check. Places and
// sizes are in twips (1/1440 inch); at 96 dpi 15 twips make one pixel.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>
#include <span>
#include <string_view>

namespace kestivo::ui::info {

inline constexpr int kTwipsPerPixel = 15;

// The client area: 9765 x 4500 twips.
inline constexpr int kClientWidth = 9765 / kTwipsPerPixel;  // 651
inline constexpr int kClientHeight = 4500 / kTwipsPerPixel; // 300

enum class ControlKind : unsigned char { Label, Frame, Image };

// A font by name and size in points, with its styles.
struct FontSpec {
    std::string_view family;
    double points;
    bool bold = false;
    bool underline = false;
};

// The window's font, used by every control without a font of its own.
inline constexpr FontSpec kWindowFont{"MS Sans Serif", 8.25};

struct ControlSpec {
    std::string_view name; // objectName
    ControlKind kind;
    std::string_view parent;      // empty: the client area; else a frame's name
    int left, top, width, height; // twips, relative to the parent
    std::optional<FontSpec> font; // nullopt: the window's font
    std::optional<QRgb> color;    // nullopt: the system colour of button text
    bool centred = false;         // text centred instead of left-aligned
    bool wraps = false;           // several lines, wrapped at the width
    std::string_view text;        // fixed text; empty for the load step's

    QRect PixelRect() const {
        return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                height / kTwipsPerPixel};
    }
};

// Every control, containers before what they hold.
std::span<const ControlSpec> InfoLayout();

// The entry named so, or nullptr.
const ControlSpec* FindInfoControl(std::string_view name);

// The font as a 96-dpi screen shows it: the size is set in pixels.
QFont FontOf(const FontSpec& entry);

} // namespace kestivo::ui::info
