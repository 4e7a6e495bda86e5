/*
 * Decides from the first bytes whether the data is a Windows bitmap or a PNG, then has Qt decode
 * it from memory. For a bitmap, ReadPicture first runs CheckBitmap. That reads the file header and
 * info header by hand, checks the compression, bit depth and size, and compares the pixel rows the
 * header promises with the bytes after the pixel offset. Only then does a QImageReader, held to
 * the chosen format, decode the buffer.
 */
#include "picture_source.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace kestivo::convert {
namespace {

// The file header is "BM", the file size, two reserved words and the pixel offset at byte 10; the
// info header starts right after it, with its own size at byte 14.
constexpr qint64 kFileHeaderSize = 14;
constexpr quint32 kUncompressed = 0; // BI_RGB
constexpr quint32 kBitFields = 3;    // BI_BITFIELDS: uncompressed, with colour masks

const QByteArray kPngSignature("\x89PNG\r\n\x1A\n", 8);

// Little-endian reads at a byte offset; every caller has already checked that the bytes read lie
// inside `file`.
qint64 Unsigned16(const QByteArray& file, qint64 at) {
    return qFromLittleEndian<quint16>(file.constData() + at);
}
qint64 Unsigned32(const QByteArray& file, qint64 at) {
    return qFromLittleEndian<quint32>(file.constData() + at);
}
qint64 Signed32(const QByteArray& file, qint64 at) {
    return qFromLittleEndian<qint32>(file.constData() + at);
}

} // namespace

QString CheckBitmap(const QByteArray& file) {
    if (!file.startsWith("BM"))
        return QStringLiteral("not a Windows bitmap");
    // Bytes 10 to 17 must exist before the pixel offset and the info header size are read from
    // them.
    if (file.size() < kFileHeaderSize + 4)
        return QStringLiteral("the bitmap ends inside its header");
    const qint64 pixelOffset = Unsigned32(file, 10);
    const qint64 infoSize = Unsigned32(file, 14);
    qint64 width = 0, height = 0, bits = 0, compression = kUncompressed;
    if (infoSize == 12) { // the old OS/2 header: 16-bit sizes
        if (file.size() < kFileHeaderSize + infoSize)
            return QStringLiteral("the bitmap ends inside its header");
        width = Unsigned16(file, 18);
        height = Unsigned16(file, 20);
        bits = Unsigned16(file, 24);
    } else if (infoSize >= 40 && infoSize <= 124) {
        // Only the first 40 bytes of the info header are read, so a longer header (up to 124
        // bytes) needs no more than those present.
        if (file.size() < kFileHeaderSize + 40)
            return QStringLiteral("the bitmap ends inside its header");
        width = Signed32(file, 18);
        height = Signed32(file, 22); // negative: rows from the top down
        bits = Unsigned16(file, 28);
        compression = Unsigned32(file, 30);
    } else {
        return QStringLiteral("unknown bitmap header of %1 bytes").arg(infoSize);
    }
    if (compression != kUncompressed && compression != kBitFields)
        return QStringLiteral("compressed bitmaps (compression %1) are not read").arg(compression);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QStringLiteral("bitmaps of %1 bits per pixel are not read").arg(bits);
    if (width <= 0 || height == 0)
        return QStringLiteral("the bitmap has no pixels (%1 x %2)").arg(width).arg(height);

    // Each row is padded to whole 4-byte words.
    const qint64 rows = height < 0 ? -height : height;
    // For example, 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes. Since width > 0 and
    // bits >= 1, rowBytes is at least 4, so the division below is never by zero.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    if (pixelOffset < kFileHeaderSize + infoSize)
        return QStringLiteral("the pixels would start at byte %1, inside the header")
            .arg(pixelOffset);
    if (pixelOffset >= file.size())
        return QStringLiteral("the pixels would start at byte %1, past the end of the %2-byte file")
            .arg(pixelOffset)
            .arg(file.size());
    // Only complete rows count: a file holding two and a half rows after the offset holds 2.
    const qint64 wholeRows = (file.size() - pixelOffset) / rowBytes;
    if (wholeRows < rows)
        return QStringLiteral("the file ends early: the header promises %1 rows of %2 bytes from "
                              "byte %3, the file holds %4 of them")
            .arg(rows)
            .arg(rowBytes)
            .arg(pixelOffset)
            .arg(wholeRows);
    return {};
}

QImage ReadPicture(const QByteArray& file, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    const char* format = nullptr;
    if (file.startsWith("BM")) {
        const QString problem = CheckBitmap(file);
        if (!problem.isEmpty())
            return fail(problem);
        format = "bmp";
    } else if (file.startsWith(kPngSignature)) {
        format = "png"; // Qt's reader fails on a PNG that ends before its pixels do
    } else {
        return fail(QStringLiteral("neither a Windows bitmap nor a PNG"));
    }
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the format chosen above from the content is tried; the reader does not sniff for
    // another decoder.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("cannot read the picture: %1").arg(reader.errorString()));
    return image;
}

} // namespace kestivo::convert
