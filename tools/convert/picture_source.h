// The picture kestivo-convert converts: a Windows bitmap or a PNG, told apart
// by its content. Qt reads a bitmap that ends early without an error, filling
// the missing rows with black, so a bitmap is first checked to hold all the
// pixel data its header promises.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kestivo::convert {

// Empty when `file` starts with a bitmap header that is read here and holds
// every pixel row it promises; else why not.
QString CheckBitmap(const QByteArray& file);

// The picture in `file`, or a null image with `error` set: neither a bitmap
// nor a PNG, an incomplete or compressed bitmap, or a PNG that cannot be
// read to its end.
QImage ReadPicture(const QByteArray& file, QString* error);

} // namespace kestivo::convert
