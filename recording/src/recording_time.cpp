/*
 * Converts between seconds since 1970 and UTC date-time text and finds when a recording began.
 * DateTimeAt reads a fixed 19-character layout at a position, with a set of date-time separators
 * and one time separator, and FromFields checks the fields and turns them into seconds with
 * timegm. ParseUtc adds an optional fraction and Z; StartFromFileName tries each position of the
 * base name.
 */
#include "kestivo/recording/recording_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestivo::recording {

namespace {

bool Digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
    if (at + n > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Seconds since 1970 of a UTC date and time, or nothing when out of range.
std::optional<double> FromFields(int year, int month, int day, int hour, int minute, int second) {
    // Only rough ranges here; the day is checked against the month after conversion. A second of
    // 60 passes and timegm carries it into the next minute.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::time_t t = ::timegm(&tm);
    std::tm back{};
    ::gmtime_r(&t, &back);
    // timegm carries an impossible day over, so 31 February comes back as a day in March with
    // another day number.
    if (back.tm_mday != day) // 31 February and the like
        return std::nullopt;
    return static_cast<double>(t);
}

// Reads "YYYY-MM-DD?HH:MM:SS" (separator and time separator given) at `at`.
std::optional<double> DateTimeAt(std::string_view s, std::size_t at, std::string_view dateTime,
                                 char timeSeparator) {
    int y, mo, d, h, mi, se;
    // Offsets in the 19 characters: dashes at 4 and 7, the date-time separator at 10, time
    // separators at 13 and 16. Digits checks its own bounds, and the size check guards the
    // separator reads.
    if (!Digits(s, at, 4, y) || s.size() < at + 19 || s[at + 4] != '-' ||
        !Digits(s, at + 5, 2, mo) || s[at + 7] != '-' || !Digits(s, at + 8, 2, d) ||
        dateTime.find(s[at + 10]) == std::string_view::npos || !Digits(s, at + 11, 2, h) ||
        s[at + 13] != timeSeparator || !Digits(s, at + 14, 2, mi) || s[at + 16] != timeSeparator ||
        !Digits(s, at + 17, 2, se))
        return std::nullopt;
    return FromFields(y, mo, d, h, mi, se);
}

} // namespace

std::string UtcText(double secondsSince1970) {
    // Rounded to whole milliseconds first: 1.9996 s becomes 2000 ms and prints as 02.000.
    const long long ms = std::llround(secondsSince1970 * 1000);
    // Floor division for negative times keeps the millisecond part from 0 to 999: -1500 ms gives
    // -2 s and 500 ms.
    const long long wholeSeconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const auto t = static_cast<std::time_t>(wholeSeconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms - wholeSeconds * 1000));
    return text;
}

std::optional<double> ParseUtc(std::string_view text) {
    const std::optional<double> whole = DateTimeAt(text, 0, "T ", ':');
    if (!whole)
        return std::nullopt;
    std::string_view rest = text.substr(19);
    double fraction = 0;
    if (!rest.empty() && rest[0] == '.') {
        double scale = 0.1;
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, scale /= 10)
            fraction += (rest[i] - '0') * scale;
        // A dot with no digits after it makes the text invalid.
        if (i == 1)
            return std::nullopt;
        rest.remove_prefix(i);
    }
    if (rest == "Z" || rest.empty())
        return *whole + fraction;
    return std::nullopt;
}

std::optional<double> StartFromFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first position in the base name where the layout reads as a valid date wins.
    for (std::size_t at = 0; at + 19 <= name.size(); ++at)
        if (const std::optional<double> t = DateTimeAt(name, at, "T", '-'))
            return t;
    return std::nullopt;
}

double RecordingStart(std::string_view path, double modifiedSeconds, double durationSeconds) {
    if (const std::optional<double> fromName = StartFromFileName(path))
        return *fromName;
    return modifiedSeconds - durationSeconds;
}

} // namespace kestivo::recording
