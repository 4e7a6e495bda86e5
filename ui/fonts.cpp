#include "kestivo/ui/fonts.h"

#include <QStringList>

namespace kestivo::ui {

QFont FontFor(ControlFont font) {
    constexpr std::string_view sans = "MS Sans Serif";
    switch (font) {
    case ControlFont::WindowFont:
        return FontAt96Dpi({sans, 9.75, true});
    case ControlFont::Sans:
        return FontAt96Dpi({sans, 8.25});
    case ControlFont::SansBold:
        return FontAt96Dpi({sans, 8.25, true});
    case ControlFont::Mono: {
        // Latin telemetry text needs no shaping; leaving it out makes laying
        // out a long line much cheaper and changes no pixel of it.
        QFont mono = FontAt96Dpi({"Courier New", 9});
        mono.setStyleStrategy(QFont::PreferNoShaping);
        return mono;
    }
    case ControlFont::None:
        break;
    }
    return FontAt96Dpi({sans, 8.25});
}

QFont CondensedFace(const QFont& font) {
    QFont condensed = font;
    condensed.setFamilies(QStringList{QStringLiteral("Liberation Sans Narrow")});
    return condensed;
}

} // namespace kestivo::ui
