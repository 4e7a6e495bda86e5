#include "kestivo/archive/pass_snapshot.h"

#include "kestivo/source_kinds.h"

#include <QTimeZone>
#include <QVariant>

#include <array>
#include <atomic>

namespace kestivo::archive {
namespace {

constexpr const char* kUtcFormat = "yyyy-MM-dd'T'HH:mm:ss.zzz'Z'";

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
    // Whole seconds ("...:05Z") are the form of older archives. Read digit by
    // digit: History reads a time per pass, and Qt's parsing by format costs
    // tens of microseconds each.
    const bool seconds = text.size() == 20;
    const bool milliseconds = text.size() == 24 && text[19] == QLatin1Char('.');
    if ((!seconds && !milliseconds) || text[10] != QLatin1Char('T') || !text.endsWith(u'Z') ||
        text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-') ||
        text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
        return {};
    bool ok = true;
    auto number = [&](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const char16_t c = text[i].unicode();
            ok = ok && c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), milliseconds ? number(20, 3) : 0);
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QDateTime FromTimeColumn(const QVariant& value) {
    if (value.isNull())
        return {};
    // PostgreSQL's timestamptz arrives as a time; SQLite's text as text.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toUTC();
    return FromUtcText(value.toString());
}

} // namespace kestivo::archive
