// What kestivo-convert does to a picture: crop, one transparent colour and a
// palette of at most N colours.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

namespace kestivo::convert {

struct ConversionSettings {
    std::optional<QRect> crop;       // clipped to the picture
    std::optional<QRgb> transparent; // pixels of this colour get alpha 0
    int colors = 0;                  // 0: keep every colour; else 2 to 256
};

// The converted picture, or a null image with `error` set (a crop that lies
// wholly outside the picture).
QImage ConvertImage(const QImage& source, const ConversionSettings& settings, QString* error);

// At most `maxColors` colours (2 to 256) in an indexed picture. Pixels of the
// `transparent` colour share one fully transparent palette entry; the other
// colours are kept exactly when they fit, else reduced by median cut.
QImage Quantize(const QImage& rgb32, int maxColors, std::optional<QRgb> transparent);

} // namespace kestivo::convert
