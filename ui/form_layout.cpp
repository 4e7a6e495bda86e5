#include "kestivo/ui/form_layout.h"

#include "kestivo/channel_map.h"

#include <array>

namespace kestivo::ui {
namespace {

using P = ControlParent;
using F = ControlFont;
using K = ControlKind;

// Channel controls: sizes, the twips of the panel's columns and rows inside
// Frame2, and where the value box and the unit label stand beside the option
// button.
constexpr int kOptionWidth = 1815, kOptionHeight = 255;
constexpr int kBoxWidth = 615, kBoxHeight = 285;
constexpr int kLabelWidth = 375, kLabelHeight = 255;
constexpr std::array<int, 3> kColumnLeft{120, 3360, 6600};
constexpr std::array<int, 5> kRowTop{360, 600, 840, 1080, 1320};
constexpr int kBoxOffset = 1920;
constexpr int kLabelOffset = 2640;

// Channels without a panel place lie on the window, right of the client area.
struct OutsidePlace {
    int channel, left, top;
};
constexpr std::array<OutsidePlace, 2> kOutside{{{2, 10920, 2520}, {9, 10920, 2760}}};

// Tab indices of option button, value box and unit label, by channel.
struct ChannelTabs {
    int option, box, label;
};
constexpr std::array<ChannelTabs, kChannelCount> kChannelTabs{{
    {10, 11, 8},
    {12, 13, 7},
    {55, 56, 57},
    {14, 15, 16},
    {51, 50, 54},
    {49, 48, 53},
    {47, 46, 52},
    {17, 18, 19},
    {20, 21, 22},
    {59, 58, 60},
    {23, 24, 25},
    {26, 27, 28},
    {29, 30, 31},
    {33, 32, 34},
    {36, 35, 37},
    {39, 38, 40},
    {42, 41, 43},
}};

// The screenshot's crop in twips, like the controls: from just left of the
// frames to just right of them, from the top of Frame2 to the top rows of the
// bottom row.
constexpr int kCropLeft = 30, kCropTop = 1425, kCropWidth = 9900, kCropHeight = 6420;

const std::vector<ControlSpec> kFixed{
    {"Text8", K::InputBox, P::Window, 120, 0, 9735, 1335, 6, F::Mono},
    {"Frame2", K::ValueFrame, P::Window, 120, 1440, 9735, 1695, 4, F::SansBold},
    {"Frame1", K::ChartFrame, P::Window, 120, 3240, 9735, 4335, 0, F::WindowFont},
    {"MSChart1", K::Chart, P::Frame1, 120, 240, 9495, 3975, 2, F::None},
    {"Command1", K::Button, P::Window, 120, 7680, 495, 255, 45, F::Sans},
    {"Text7", K::StatusLine, P::Window, 720, 7680, 7095, 255, 5, F::Sans},
    {"Text2", K::Counter, P::Window, 7920, 7680, 735, 285, 1, F::Sans},
    {"HScroll1", K::Navigator, P::Window, 8760, 7680, 1095, 375, 3, F::None},
    {"Picture2", K::Image, P::Window, 10680, 360, 855, 495, 44, F::None},
};

// Names of the channel controls live as long as the program.
const std::array<std::array<QByteArray, kChannelCount>, 3>& ChannelNames() {
    static const auto names = [] {
        std::array<std::array<QByteArray, kChannelCount>, 3> n;
        const std::array<std::string_view, 3> arrays{"Option1", "Text1", "Label2"};
        for (std::size_t a = 0; a < arrays.size(); ++a)
            for (int i = 0; i < kChannelCount; ++i)
                n[a][static_cast<std::size_t>(i)] = ChannelControlName(arrays[a], i).toLatin1();
        return n;
    }();
    return names;
}

std::string_view NameOf(std::size_t array, int channel) {
    const QByteArray& n = ChannelNames()[array][static_cast<std::size_t>(channel)];
    return {n.constData(), static_cast<std::size_t>(n.size())};
}

} // namespace

ChannelControls ChannelControlsOf(int channel) {
    const Channel& ch = ChannelMap.at(static_cast<std::size_t>(channel));
    const ChannelTabs& tabs = kChannelTabs[static_cast<std::size_t>(channel)];
    ControlParent parent = P::Frame2;
    int left = 0, top = 0;
    if (ch.column >= 1 && ch.row >= 1) {
        left = kColumnLeft.at(static_cast<std::size_t>(ch.column - 1));
        top = kRowTop.at(static_cast<std::size_t>(ch.row - 1));
    } else {
        parent = P::Window;
        for (const OutsidePlace& o : kOutside)
            if (o.channel == channel) {
                left = o.left;
                top = o.top;
            }
    }
    return {
        {NameOf(0, channel), K::OptionButton, parent, left, top, kOptionWidth, kOptionHeight,
         tabs.option, F::Sans, channel},
        {NameOf(1, channel), K::ValueBox, parent, left + kBoxOffset, top, kBoxWidth, kBoxHeight,
         tabs.box, F::Sans, channel},
        {NameOf(2, channel), K::Label, parent, left + kLabelOffset, top, kLabelWidth, kLabelHeight,
         tabs.label, F::Sans, channel},
    };
}

const std::vector<ControlSpec>& FormLayout() {
    static const std::vector<ControlSpec> all = [] {
        std::vector<ControlSpec> v = kFixed;
        for (int i = 0; i < kChannelCount; ++i) {
            const ChannelControls c = ChannelControlsOf(i);
            v.push_back(c.option);
            v.push_back(c.box);
            v.push_back(c.label);
        }
        return v;
    }();
    return all;
}

const ControlSpec* FindControl(std::string_view name) {
    for (const ControlSpec& c : FormLayout())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString ChannelControlName(std::string_view array, int channel) {
    return QString::fromLatin1(array.data(), static_cast<qsizetype>(array.size())) +
           QLatin1Char('_') + QString::number(channel);
}

QRect ScreenshotCrop() {
    return TwipsToPixels(kCropLeft, kCropTop, kCropWidth, kCropHeight);
}

} // namespace kestivo::ui
