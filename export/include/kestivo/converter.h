// Names of the screenshot files and the outside converter that turns the
// bitmap into a cropped PNG.
#pragma once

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

// The converter's arguments: PNG output, 240,240,240 transparent, at most
// 256 colours, the crop of the value panel and chart, quiet, delete the
// bitmap afterwards, then the bitmap name as one argument.
QStringList ConverterArguments(const QString& bitmapName);

// `nconvert` from the PATH when it is there, otherwise `kestivo-convert` from
// `programFolder` (the folder of the running executable); empty when neither
// is found.
QString FindConverter(const QString& programFolder);

} // namespace kestivo::screenshot
