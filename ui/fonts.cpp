#include "fonts.h"

#include <QStringList>
#include <cmath>

namespace kestivo::ui {

void InstallFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QFont FontAt96Dpi(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    f.setBold(bold);
    return f;
}

QFont FontFor(ControlFont font) {
    const QString sans = QStringLiteral("MS Sans Serif");
    switch (font) {
    case ControlFont::WindowFont:
        return FontAt96Dpi(sans, 9.75, true);
    case ControlFont::Sans:
        return FontAt96Dpi(sans, 8.25);
    case ControlFont::SansBold:
        return FontAt96Dpi(sans, 8.25, true);
    case ControlFont::Mono: {
        // Latin telemetry text needs no shaping; leaving it out makes laying
        // out a long line much cheaper and changes no pixel of it.
        QFont mono = FontAt96Dpi(QStringLiteral("Courier New"), 9);
        mono.setStyleStrategy(QFont::PreferNoShaping);
        return mono;
    }
    case ControlFont::None:
        break;
    }
    return FontAt96Dpi(sans, 8.25);
}

QFont CondensedFace(const QFont& font) {
    QFont condensed = font;
    condensed.setFamilies(QStringList{QStringLiteral("Liberation Sans Narrow")});
    return condensed;
}

} // namespace kestivo::ui
