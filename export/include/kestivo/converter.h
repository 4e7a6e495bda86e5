// Names of the screenshot files and the outside converter that turns the
// bitmap into a cropped PNG.
#pragma once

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

// The part of the window the PNG keeps: the value panel and the chart.
inline constexpr QRect kConverterCrop{2, 95, 660, 428};

// The converter's arguments: PNG output, 240,240,240 transparent, at most
// 256 colours, the crop of the value panel and chart, quiet, delete the
// bitmap afterwards, then the bitmap name as one argument.
QStringList ConverterArguments(const QString& bitmapName);

// The size of the PNG the converter makes of a picture of `pictureSize`:
// the crop, as far as it lies on the picture.
QSize ConvertedSize(const QSize& pictureSize);

// The converters to try, in this order: `nconvert` from the PATH when it is
// there, then `kestivo-convert` from `programFolder` (the folder of the
// running executable) when it is there.
QStringList FindConverters(const QString& programFolder);

} // namespace kestivo::screenshot
