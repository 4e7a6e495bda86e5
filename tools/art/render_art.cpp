// Renders the program's art from the satellite scene.
//
//   kestivo-render-art FOLDER
//       the greyscale satellite picture of the Info window (satellite.jpg)
//       and the window icon (kestivo_icon.png, 24-bit); the files are
//       committed under ui/art/.
//   kestivo-render-art --theme-icons FOLDER SIZE...
//       the desktop icon for the freedesktop icon theme at each SIZE:
//       FOLDER/SIZExSIZE/apps/kestivo.png, square, a rounded tile with
//       transparent corners; the build makes them for the package.

#include "satellite_scene.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

using kestivo::art::RenderSatelliteScene;
using kestivo::art::SceneDetail;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage() {
    std::fprintf(stderr, "usage: kestivo-render-art FOLDER\n"
                         "       kestivo-render-art --theme-icons FOLDER SIZE...\n");
    return kExitUsage;
}

int CannotWrite(const QString& path) {
    std::fprintf(stderr, "kestivo-render-art: cannot write %s\n", qPrintable(path));
    return kExitFailed;
}

int RenderProgramArt(const QDir& out) {
    const QImage picture = RenderSatelliteScene(300, 207, SceneDetail::Full)
                               .convertToFormat(QImage::Format_Grayscale8);
    const QImage icon = RenderSatelliteScene(64, 56, SceneDetail::Icon);

    const QString picturePath = out.filePath(QStringLiteral("satellite.jpg"));
    const QString iconPath = out.filePath(QStringLiteral("kestivo_icon.png"));
    if (!picture.save(picturePath, "JPEG", 88))
        return CannotWrite(picturePath);
    if (!icon.save(iconPath, "PNG"))
        return CannotWrite(iconPath);
    return 0;
}

// The icon scene on a square tile with rounded, antialiased corners.
QImage ThemeIcon(int size) {
    const QImage scene = RenderSatelliteScene(size, size, SceneDetail::Icon);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(scene));
    QPainterPath tile;
    const double radius = size * 0.18;
    tile.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    p.drawPath(tile);
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

int RenderThemeIcons(const QDir& out, const QStringList& sizes) {
    for (const QString& text : sizes) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "kestivo-render-art: \"%s\" is not an icon size from 16 to 1024\n",
                         qPrintable(text));
            return kExitUsage;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = out.filePath(folder + QStringLiteral("/kestivo.png"));
        if (!out.mkpath(folder) || !ThemeIcon(size).save(path, "PNG"))
            return CannotWrite(path);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments();
    args.removeFirst();

    if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-')))
        return RenderProgramArt(QDir(args[0]));
    if (args.size() >= 3 && args[0] == QLatin1String("--theme-icons"))
        return RenderThemeIcons(QDir(args[1]), args.mid(2));
    return Usage();
}
