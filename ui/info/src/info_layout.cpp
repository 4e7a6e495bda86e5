/*
 * Holds the Info window's layout table as one constant array and hands it out as a read-only span,
 * so that the window and the tests read the same rows.
 */
#include "kestivo/ui/info_layout.h"

#include "kestivo/ui/info_texts.h"

#include <array>

namespace kestivo::ui::info {
namespace {

// Fonts and colours of the table's rows; a row that names none of them takes the window's font and
// the button-text colour.
constexpr FontSpec kTitleFont{"MS Sans Serif", 13.5, true};
constexpr FontSpec kBoldFont{"MS Sans Serif", 8.25, true};
constexpr FontSpec kLinkFont{"MS Sans Serif", 8.25, false, true};
constexpr FontSpec kDisclaimerFont{"Arial", 8.25};

// QRgb values are 0xAARRGGBB, so the leading ff makes each colour fully opaque.
constexpr QRgb kDarkGreen = 0xff004000;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kGrey = 0xff808080;

using K = ControlKind;
// Shortens the table's nullopt cells so the columns line up.
constexpr auto kNone = std::nullopt;

// clang-format off
constexpr std::array<ControlSpec, 11> kLayout{{
    // name     kind      parent    left  top   width height font             color       centred wraps  text
    {"Label1",  K::Label, "",       120,  120,  4815, 375,  kTitleFont,      kDarkGreen, false,  false, kProgramName},
    {"Label3",  K::Label, "",       120,  600,  3255, 255,  kNone,           kNone,      false,  false, kCopyright},
    {"Label8",  K::Label, "",       120,  840,  735,  255,  kBoldFont,       kBlack,     false,  false, kAuthorCallSign},
    {"Frame1",  K::Frame, "",       120,  1200, 3135, 615,  kNone,           kNone,      false,  false, ""},
    {"Label2",  K::Label, "Frame1", 120,  240,  2895, 255,  kNone,           kNone,      true,   false, ""},
    {"Label6",  K::Label, "",       120,  1920, 855,  255,  kNone,           kNone,      false,  false, "Homepage:"},
    {"Label4",  K::Label, "",       1080, 1920, 1815, 255,  kLinkFont,       kBlue,      false,  false, kHomepage},
    {"Label7",  K::Label, "",       120,  2280, 615,  255,  kNone,           kNone,      false,  false, "e-mail:"},
    {"Label5",  K::Label, "",       1080, 2280, 1815, 255,  kLinkFont,       kBlue,      false,  false, kEmail},
    {"Label11", K::Label, "",       120,  3240, 9375, 1095, kDisclaimerFont, kGrey,      false,  true,  ""},
    {"Image1",  K::Image, "",       5040, 0,    4500, 3105, kNone,           kNone,      false,  false, ""},
}};
// clang-format on

} // namespace

// The span views the static array directly, so it stays valid for the whole run; the order
// matters, since Frame1 must come before Label2, which it holds, and Label2 and Label11 carry no
// text because the load step fills them.
std::span<const ControlSpec> InfoLayout() {
    return kLayout;
}

} // namespace kestivo::ui::info
