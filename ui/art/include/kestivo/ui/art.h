// The program's own art, compiled in as resources: the satellite picture of
// the Info window and the window icon that both windows carry.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestivo::ui {

// Resource paths of the two pictures.
QString SatellitePicturePath(); // greyscale JPEG, 300 x 207 pixels
QString KestivoIconPath();      // 24-bit colour PNG, 64 x 56 pixels

QPixmap SatellitePicture();
QIcon KestivoIcon();

} // namespace kestivo::ui
