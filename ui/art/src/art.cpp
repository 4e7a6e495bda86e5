#include "kestivo/ui/art.h"

// The resources live in a static library; registering them explicitly keeps
// the linker from dropping them. Q_INIT_RESOURCE must be called outside any
// namespace.
static void RegisterKestivoArt() {
    Q_INIT_RESOURCE(kestivo_art);
}

namespace kestivo::ui {
namespace {

void EnsureArtRegistered() {
    static const bool registered = [] {
        RegisterKestivoArt();
        return true;
    }();
    (void)registered;
}

} // namespace

QString SatellitePicturePath() {
    return QStringLiteral(":/kestivo/art/satellite.jpg");
}
QString KestivoIconPath() {
    return QStringLiteral(":/kestivo/art/kestivo_icon.png");
}

QPixmap SatellitePicture() {
    EnsureArtRegistered();
    return QPixmap(SatellitePicturePath());
}

QIcon KestivoIcon() {
    EnsureArtRegistered();
    return QIcon(KestivoIconPath());
}

} // namespace kestivo::ui
