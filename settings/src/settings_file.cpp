#include "kestivo/settings_file.h"

#include "kestivo/native_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace kestivo::settings {

QString SettingsFilePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("conf.ini"));
}

namespace {
// A settings file is a few lines; reading stops here, so a giant file
// cannot hold up the start of the window.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;
} // namespace

Settings ReadSettingsFile(const QString& path) {
    // Only a regular file (or a link to one): a folder, a pipe or a device
    // named conf.ini would fail, block the start or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.read(kMaxSettingsBytes);
    return ParseSettings(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void ApplySettings(const Settings& settings, QString& imagePath, QWidget* screenshotButton) {
    // UTF-8, and where the bytes are not UTF-8 they still name the folder
    // byte for byte, the way Linux stores file names.
    if (settings.imagePath)
        imagePath = files::NameFromBytes(*settings.imagePath);
    if (settings.screenshotButtonVisible && screenshotButton)
        screenshotButton->setHidden(!*settings.screenshotButtonVisible);
}

} // namespace kestivo::settings
