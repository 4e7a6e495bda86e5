#include "kestivo/ui/info_texts.h"

#include "kestivo/version.h"

#include <QDate>
#include <QLocale>

namespace kestivo::ui::info {

QString VersionText() {
    // The release date in English whatever the system's language, as the
    // rest of the window's text is: "30 September 2017".
    const QDate released = QDate::fromString(QLatin1String(kReleaseDate), Qt::ISODate);
    return QStringLiteral("Version %1    (%2)")
        .arg(QLatin1String(kVersion),
             QLocale::c().toString(released, QStringLiteral("d MMMM yyyy")));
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
