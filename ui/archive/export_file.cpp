/*
 * Saves through archive::SaveAtomically and returns `done` on success, otherwise the path with the
 * error; `written`, when given, receives the outcome.
 */
#include "kestivo/ui/export_file.h"

#include "kestivo/archive/csv_export.h"

namespace kestivo::ui {

QString ExportToFile(const QString& path, const std::function<bool(QIODevice&, QString&)>& write,
                     const QString& done, bool* written) {
    QString error;
    const bool saved = archive::SaveAtomically(path, write, error);
    if (written != nullptr)
        *written = saved;
    if (saved)
        return done;
    return QStringLiteral("%1 could not be written: %2").arg(path, error);
}

} // namespace kestivo::ui
