// Exports of the archive windows: the file written whole or not at all, and
// the status text that says how it went.
#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace kestivo::ui {

// Writes `path` through `write`; returns `done` when the file is complete,
// else "<path> could not be written: <reason>". `written`, when given, tells
// which.
QString ExportToFile(const QString& path, const std::function<bool(QIODevice&, QString&)>& write,
                     const QString& done, bool* written = nullptr);

} // namespace kestivo::ui
