#include "kestivo/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace kestivo::settings {

QString SettingsFilePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("conf.ini"));
}

Settings ReadSettingsFile(const QString& path) {
    if (QFileInfo(path).isDir())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    return ParseSettings(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void ApplySettings(const Settings& settings, QString& imagePath, QWidget* screenshotButton) {
    if (settings.imagePath)
        imagePath = QString::fromUtf8(settings.imagePath->data(),
                                      static_cast<qsizetype>(settings.imagePath->size()));
    if (settings.screenshotButtonVisible && screenshotButton)
        screenshotButton->setHidden(!*settings.screenshotButtonVisible);
}

} // namespace kestivo::settings
