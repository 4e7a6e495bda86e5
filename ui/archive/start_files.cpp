/*
 * Splits command-line arguments into file paths. Before a "--", any argument starting with '-' is
 * an error that discards the paths gathered so far. After "--", everything is a path, even "-x".
 */
#include "kestivo/ui/start_files.h"

namespace kestivo::ui {

StartFiles ParseStartFiles(const QStringList& arguments) {
    StartFiles out;
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        // A lone "-" also starts with '-' and counts as an unknown option.
        if (options && argument.startsWith(QLatin1Char('-'))) {
            out.paths.clear();
            out.error =
                QStringLiteral("unknown option %1 (usage: kestivo [--] [FILE...])").arg(argument);
            return out;
        }
        out.paths << argument;
    }
    return out;
}

} // namespace kestivo::ui
