#include "kestivo/archive/pass_snapshot.h"

#include <QTimeZone>

#include <array>
#include <atomic>

namespace kestivo::archive {
namespace {

struct SourceNameEntry {
    PassSource source;
    const char* name;
};
constexpr std::array<SourceNameEntry, 4> kSourceNames{{
    {PassSource::Typed, "typed"},
    {PassSource::File, "file"},
    {PassSource::Follow, "follow"},
    {PassSource::Fldigi, "fldigi"},
}};

constexpr const char* kUtcFormat = "yyyy-MM-dd'T'HH:mm:ss'Z'";

} // namespace

QString SourceName(PassSource source) {
    for (const auto& entry : kSourceNames)
        if (entry.source == source)
            return QString::fromLatin1(entry.name);
    return {};
}

std::optional<PassSource> SourceFromName(const QString& name) {
    for (const auto& entry : kSourceNames)
        if (name == QLatin1String(entry.name))
            return entry.source;
    return std::nullopt;
}

PassKey NewPassKey() {
    static std::atomic<PassKey> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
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
