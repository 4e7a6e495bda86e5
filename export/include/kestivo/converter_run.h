// Starting the outside converter, and telling afterwards whether it wrote
// the PNG: a converter that ends well but leaves an old PNG, or none, or a
// broken one, has converted nothing.
#pragma once

#include "kestivo/converter.h"
#include "kestivo/native_files.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QObject;
class QProcess;

namespace kestivo::screenshot {

// Starts the first of `programs` that starts, with the converter arguments
// for `bitmapName` and `options`; program and arguments reach it byte for byte, never
// through a shell. The running process is a child of `parent` (none: the
// caller owns it); nullptr when no program could be started.
QProcess* StartConverter(const QStringList& programs, const QString& bitmapName,
                         const ConverterOptions& options, QObject* parent);

// The same for a converter left to itself, never waited for (at exit):
// true when one of `programs` started.
bool StartDetachedConverter(const QStringList& programs, const QString& bitmapName,
                            const ConverterOptions& options);

// What was under the PNG name when the conversion started.
struct ConversionStart {
    QString pngName;
    QSize expectedSize;
    std::optional<files::FileStamp> before;
    std::int64_t startNs = 0; // since 1970, UTC
};

// `crop` is the converter's crop, which sets the PNG's expected size.
ConversionStart BeforeConversion(const QString& bitmapName, const QSize& pictureSize,
                                 const QRect& crop);

// True when the PNG under the name was written by this conversion: another
// file than at the start, or the same one written again, last written no
// earlier than the start, and a PNG of the expected size that reads to its
// end.
bool WrittenByConversion(const ConversionStart& start);

} // namespace kestivo::screenshot
