// Names of the screenshot files and the outside converter that turns the
// bitmap into a cropped PNG.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

class QDate;

namespace kestivo::screenshot {

// `imagePath`, "vevid_e_", the date as DDMMYYYY, ".bmp". The prefix is joined
// as it is: no separator is added.
QString BitmapName(const QString& imagePath, const QDate& date);

// The bitmap name with its ".bmp" extension turned into ".png"; the prefix
// keeps its letters, even a "bmp" in a folder name.
QString PngName(const QString& bitmapName);

// What the converter makes of a picture: the rectangle it keeps, in pixels
// of the picture, and the colour it makes transparent. The window gives both
// from its layout and colour tables.
struct ConverterOptions {
    QRect crop;
    QColor transparent;
};

// The converter's arguments: PNG output, the transparent colour, at most 256
// colours, the crop, quiet, delete the bitmap afterwards, then the bitmap
// name as one argument.
QStringList ConverterArguments(const QString& bitmapName, const ConverterOptions& options);

// The size of the PNG the converter makes of a picture of `pictureSize`:
// the crop, as far as it lies on the picture.
QSize ConvertedSize(const QSize& pictureSize, const QRect& crop);

// The converters to try, in this order: `nconvert` from the PATH when it is
// there, then `kestivo-convert` from `programFolder` (the folder of the
// running executable) when it is there.
QStringList FindConverters(const QString& programFolder);

} // namespace kestivo::screenshot
