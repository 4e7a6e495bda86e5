// Renders the program's art: the greyscale satellite picture of the Info
// window (JPEG) and the window icon (24-bit PNG). Run once; the files it
// writes are committed under ui/art/.
//
//   kestivo-render-art <output folder>

#include "satellite_scene.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestivo-render-art <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    using kestivo::art::RenderSatelliteScene;
    using kestivo::art::SceneDetail;
    const QImage picture = RenderSatelliteScene(300, 207, SceneDetail::Full)
                               .convertToFormat(QImage::Format_Grayscale8);
    const QImage icon = RenderSatelliteScene(64, 56, SceneDetail::Icon);

    const QString picturePath = out.filePath(QStringLiteral("satellite.jpg"));
    const QString iconPath = out.filePath(QStringLiteral("kestivo_icon.png"));
    if (!picture.save(picturePath, "JPEG", 88) || !icon.save(iconPath, "PNG")) {
        std::fprintf(stderr, "kestivo-render-art: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
