#include "kestivo/settings_file.h"

#include "kestivo/native_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace kestivo::settings {

QString FindSettingsFile(const QString& programFolder, const QStringList& configFolders) {
    const QString beside = QDir(programFolder).filePath(QStringLiteral("conf.ini"));
    if (QFileInfo::exists(beside))
        return beside;
    for (const QString& folder : configFolders) {
        const QString path = QDir(folder).filePath(QStringLiteral("kestivo/conf.ini"));
        if (QFileInfo(path).isFile())
            return path;
    }
    return beside;
}

QString SettingsFilePath() {
    return FindSettingsFile(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation));
}

namespace {
// A settings file is a few lines; reading stops here, so a giant file
// cannot hold up the start of the window.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;
} // namespace

Settings ReadSettingsFile(const QString& path) {
    // Only a regular file (or a link to one): a folder, a pipe or a device
    // named conf.ini would fail, block the start or never end.
    // The name goes to the system byte for byte, as when the file is written.
    const std::optional<files::FileStamp> stamp = files::Stamp(path);
    if (!stamp || stamp->kind != files::FileKind::Regular)
        return {};
    const int fd = files::OpenToRead(path);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    const QByteArray text = file.read(kMaxSettingsBytes);
    return ParseSettings(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

QString WriteSetting(const QString& path, std::string_view key, const QString& value) {
    if (value.contains(u'\r') || value.contains(u'\n'))
        return QStringLiteral("a setting cannot hold a line break");
    // A link to the settings file stays a link: the file it names is replaced.
    // The name goes to the system byte for byte (native_files.h).
    QString target = path;
    if (char* resolved = ::realpath(files::NameToBytes(path).constData(), nullptr)) {
        target = files::NameFromBytes(resolved);
        std::free(resolved);
    }
    QByteArray text;
    if (files::Stamp(target).has_value()) {
        QString error;
        std::optional<QByteArray> read = files::ReadWholeFile(target, kMaxSettingsBytes, &error);
        if (!read)
            return QStringLiteral("%1 cannot be read: %2").arg(path, error);
        text = std::move(*read);
    }
    const QByteArray bytes = value.toUtf8();
    const std::string changed =
        WithSetting(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), key,
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QString error;
    if (!files::WriteWholeFile(
            target, QByteArrayView(changed.data(), static_cast<qsizetype>(changed.size())), &error))
        return QStringLiteral("%1 cannot be written: %2").arg(path, error);
    return {};
}

void ApplySettings(const Settings& settings, QString& imagePath, bool& screenshotButtonHidden) {
    // UTF-8, and where the bytes are not UTF-8 they still name the folder
    // byte for byte, the way Linux stores file names.
    if (settings.imagePath)
        imagePath = files::NameFromBytes(*settings.imagePath);
    if (settings.screenshotButtonVisible)
        screenshotButtonHidden = !*settings.screenshotButtonVisible;
}

} // namespace kestivo::settings
