/*
 * Turns a layout table's font spec into a QFont sized in pixels as a 96-dpi screen shows it,
 * installing the classic-face substitutions once, before the first font is made.
 */
#include "kestivo/ui/layout_units.h"

#include <QString>
#include <cmath>

namespace kestivo::ui {

void InstallFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QFont FontAt96Dpi(const FontSpec& fontSpec) {
    static const bool installed = (InstallFontSubstitutions(), true);
    (void)installed;
    QFont font(QString::fromUtf8(fontSpec.family.data(), static_cast<qsizetype>(fontSpec.family.size())));
    // 8 points: 8 * 96 / 72 = 10.67, rounded to 11 pixels.
    font.setPixelSize(static_cast<int>(std::lround(fontSpec.points * 96.0 / 72.0)));
    font.setBold(fontSpec.bold);
    font.setUnderline(fontSpec.underline);
    return font;
}

} // namespace kestivo::ui
