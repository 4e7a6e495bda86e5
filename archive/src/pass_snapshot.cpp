#include "kestivo/archive/pass_snapshot.h"

#include "kestivo/source_kinds.h"

#include <QTimeZone>

#include <array>
#include <atomic>

namespace kestivo::archive {
namespace {

constexpr const char* kUtcFormat = "yyyy-MM-dd'T'HH:mm:ss'Z'";

} // namespace

QString SourceName(const PassSource& source) {
    return source.name;
}

std::optional<PassSource> SourceFromName(const QString& name) {
    if (live::FindArchivedKind(name) == nullptr)
        return std::nullopt;
    return PassSource{name};
}

std::optional<PassSource> SourceOfKind(const QString& kind) {
    const live::SourceKind* row = live::FindSourceKind(kind);
    if (row == nullptr)
        return std::nullopt;
    return PassSource{row->archiveName};
}

PassKey NewPassKey() {
    static std::atomic<PassKey> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

QString ReasonName(VersionReason reason) {
    switch (reason) {
    case VersionReason::Conflict:
        return QStringLiteral("conflict");
    case VersionReason::Restore:
        return QStringLiteral("restore");
    case VersionReason::Edit:
        break;
    }
    return QStringLiteral("edit");
}

QString UtcText(const QDateTime& time) {
    return time.toUTC().toString(QLatin1String(kUtcFormat));
}

QDateTime FromUtcText(const QString& text) {
    // Date and time are read apart and joined in UTC: a time that does not
    // exist in the local zone (a daylight saving gap) is still a UTC time.
    if (text.size() != 20 || text[10] != QLatin1Char('T') || text[19] != QLatin1Char('Z'))
        return {};
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(11, 8), Qt::ISODate);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace kestivo::archive
