#include "kestivo/ui/layout_units.h"

#include <QString>
#include <cmath>

namespace kestivo::ui {

void InstallFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QFont FontAt96Dpi(const FontSpec& spec) {
    static const bool installed = (InstallFontSubstitutions(), true);
    (void)installed;
    QFont font(QString::fromUtf8(spec.family.data(), static_cast<qsizetype>(spec.family.size())));
    font.setPixelSize(static_cast<int>(std::lround(spec.points * 96.0 / 72.0)));
    font.setBold(spec.bold);
    font.setUnderline(spec.underline);
    return font;
}

} // namespace kestivo::ui
