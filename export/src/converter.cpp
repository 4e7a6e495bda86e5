/*
 * Builds the bitmap and PNG names of a screenshot, the converter's argument list, and the PNG size
 * that list should produce, and finds the converter programs on disk; only FindConverters touches
 * the file system.
 */
#include "kestivo/converter.h"

#include <QDate>
#include <QStandardPaths>

namespace kestivo::screenshot {

QString BitmapName(const QString& imagePath, const QDate& date) {
    // The date part is two-digit day, two-digit month and four-digit year, with no separators.
    return imagePath + QStringLiteral("vevid_e_") + date.toString(QStringLiteral("ddMMyyyy")) +
           QStringLiteral(".bmp");
}

QString PngName(const QString& bitmapName) {
    static const QString bmp = QStringLiteral(".bmp");
    // The match is case-sensitive: "shot" and "shot.BMP" both just gain ".png".
    if (!bitmapName.endsWith(bmp))
        return bitmapName + QStringLiteral(".png");
    // Only the final four characters are cut, so a ".bmp" elsewhere in the path stays.
    return bitmapName.chopped(bmp.size()) + QStringLiteral(".png");
}

QStringList ConverterArguments(const QString& bitmapName, const ConverterOptions& options) {
    // A name that starts with "-" would read as an option.
    const QString file =
        bitmapName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + bitmapName : bitmapName;
    const QRect& crop = options.crop;
    const QColor& clear = options.transparent;
    // The crop goes out as x, y, width and height, not as corner coordinates.
    return {QStringLiteral("-out"),         QStringLiteral("png"),
            QStringLiteral("-transpcolor"), QString::number(clear.red()),
            QString::number(clear.green()), QString::number(clear.blue()),
            QStringLiteral("-colors"),      QStringLiteral("256"),
            QStringLiteral("-crop"),        QString::number(crop.x()),
            QString::number(crop.y()),      QString::number(crop.width()),
            QString::number(crop.height()), QStringLiteral("-quiet"),
            QStringLiteral("-D"),           file};
}

QSize ConvertedSize(const QSize& pictureSize, const QRect& crop) {
    // A crop reaching past the picture shrinks: a 100 by 100 crop at (10, 10) on a 50 by 50
    // picture gives 40 by 40; one wholly outside gives an empty size.
    return crop.intersected(QRect(QPoint(0, 0), pictureSize)).size();
}

QStringList FindConverters(const QString& programFolder) {
    QStringList found;
    const QString nconvert = QStandardPaths::findExecutable(QStringLiteral("nconvert"));
    if (!nconvert.isEmpty())
        found.append(nconvert);
    // With no folder given, only the PATH's nconvert can be listed.
    if (!programFolder.isEmpty()) {
        const QString own =
            QStandardPaths::findExecutable(QStringLiteral("kestivo-convert"), {programFolder});
        if (!own.isEmpty())
            found.append(own);
    }
    return found;
}

} // namespace kestivo::screenshot
