// A small cubesat with two deployed solar wings and four whip antennas above
// the limb of the Earth, drawn with QPainter. The Info window's picture and
// the program's icon are both made from it.
#pragma once

#include <QImage>

namespace kestivo::art {

enum class SceneDetail {
    Full, // space, stars and the Earth's limb behind the satellite
    Icon, // the satellite alone on a plain background, bolder lines
};

// Renders the scene in colour at the given size (supersampled, then scaled
// down smoothly). The result has no alpha channel.
QImage RenderSatelliteScene(int width, int height, SceneDetail detail);

} // namespace kestivo::art
