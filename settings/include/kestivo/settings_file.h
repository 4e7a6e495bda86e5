// Finding, reading and applying conf.ini, the settings file that lies beside
// the executable. It is read once at start-up and never written.
#pragma once

#include "kestivo/settings_parser.h"

#include <QString>

class QWidget;

namespace kestivo::settings {

// conf.ini in the folder of the running executable.
QString SettingsFilePath();

// The settings of the file at `path`; a missing or unreadable file (or a
// folder of that name) sets nothing.
Settings ReadSettingsFile(const QString& path);

// Sets what the file sets and leaves the rest alone: `imagePath` takes the
// prefix, read as UTF-8 with bytes that are not UTF-8 kept as they are (a
// name for the files::NameToBytes of native_files.h); `screenshotButton` is
// shown or hidden.
void ApplySettings(const Settings& settings, QString& imagePath, QWidget* screenshotButton);

} // namespace kestivo::settings
