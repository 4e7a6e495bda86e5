#include "kestivo/converter.h"

#include <QDate>
#include <QStandardPaths>

namespace kestivo::screenshot {

QString BitmapName(const QString& imagePath, const QDate& date) {
    return imagePath + QStringLiteral("vevid_e_") + date.toString(QStringLiteral("ddMMyyyy")) +
           QStringLiteral(".bmp");
}

QString PngName(const QString& bitmapName) {
    static const QString bmp = QStringLiteral(".bmp");
    if (!bitmapName.endsWith(bmp))
        return bitmapName + QStringLiteral(".png");
    return bitmapName.chopped(bmp.size()) + QStringLiteral(".png");
}

QStringList ConverterArguments(const QString& bitmapName) {
    // A name that starts with "-" would read as an option.
    const QString file =
        bitmapName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + bitmapName : bitmapName;
    return {QStringLiteral("-out"),         QStringLiteral("png"),
            QStringLiteral("-transpcolor"), QStringLiteral("240"),
            QStringLiteral("240"),          QStringLiteral("240"),
            QStringLiteral("-colors"),      QStringLiteral("256"),
            QStringLiteral("-crop"),        QStringLiteral("2"),
            QStringLiteral("95"),           QStringLiteral("660"),
            QStringLiteral("428"),          QStringLiteral("-quiet"),
            QStringLiteral("-D"),           file};
}

QString FindConverter(const QString& programFolder) {
    const QString nconvert = QStandardPaths::findExecutable(QStringLiteral("nconvert"));
    if (!nconvert.isEmpty())
        return nconvert;
    if (programFolder.isEmpty())
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("kestivo-convert"), {programFolder});
}

} // namespace kestivo::screenshot
