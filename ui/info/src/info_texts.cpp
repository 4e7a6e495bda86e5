#include "kestivo/ui/info_texts.h"

namespace kestivo::ui::info {

QString VersionText() {
    // The window's own version line, as it has read since the first
    // release; the package, the manual pages and --version of the tools
    // name the current release (kestivo/version.h).
    return QStringLiteral("Version 0.2    (30 September 2017)");
}

QString DisclaimerText() {
    return QStringLiteral(
        "Kestivo is free software: you can redistribute it and/or modify it under the terms of "
        "the GNU General Public License, version 3 or any later version. It is provided \"AS "
        "IS\", in the hope that it will be useful, but WITHOUT ANY WARRANTY of any kind, express "
        "or implied, including the warranties of MERCHANTABILITY and FITNESS FOR A PARTICULAR "
        "PURPOSE. The authors are not liable for any damage or loss arising from its use, "
        "including wrong or lost telemetry. You use it at your own risk.");
}

} // namespace kestivo::ui::info
