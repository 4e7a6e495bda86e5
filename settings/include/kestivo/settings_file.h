// Finding and reading conf.ini, the settings file, and the values it gives
// (Qt Core only: the main window puts them on its controls). It is read once
// at start-up; a choice made in the window (the audio input) is written back
// into it by WriteSetting, which keeps everything else of the file.
#pragma once

#include "kestivo/settings_parser.h"

#include <QString>
#include <QStringList>

namespace kestivo::settings {

// The settings file to read: conf.ini in `programFolder` when anything of
// that name is there (a build tree, a program unpacked into a folder of its
// own); otherwise kestivo/conf.ini in the first of `configFolders` that holds
// it as a file (an installed program: the user's, then the system's
// settings); otherwise conf.ini in `programFolder`, which then sets nothing.
QString FindSettingsFile(const QString& programFolder, const QStringList& configFolders);

// FindSettingsFile for the running executable's folder and the XDG
// configuration folders ($XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS).
QString SettingsFilePath();

// The settings of the file at `path`; a missing or unreadable file (or a
// folder of that name) sets nothing.
Settings ReadSettingsFile(const QString& path);

// Sets what the file sets and leaves the rest alone: `imagePath` takes the
// prefix, read as UTF-8 with bytes that are not UTF-8 kept as they are (a
// name for the files::NameToBytes of native_files.h);
// `screenshotButtonHidden` follows SCREENSHOT.
// Sets `key` to `value` in the file at `path` (see WithSetting; a missing
// file is created), replacing the file whole in one step (files::AtomicFile),
// so a reader never sees half a file; `path` is named byte for byte, and a
// link to the file stays a link. Empty when written, else why not.
QString WriteSetting(const QString& path, std::string_view key, const QString& value);

void ApplySettings(const Settings& settings, QString& imagePath, bool& screenshotButtonHidden);

} // namespace kestivo::settings
