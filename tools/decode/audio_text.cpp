#include "audio_text.h"

#include "kestivo/line_maker.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/utf.h"
#include "kestivo/value_writers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>

namespace kestivo::decode {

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
    if (back.tm_mday != day) // 31 February and the like
        return std::nullopt;
    return static_cast<double>(t);
}

// Reads "YYYY-MM-DD?HH:MM:SS" (separator and time separator given) at `at`.
std::optional<double> DateTimeAt(std::string_view s, std::size_t at, std::string_view dateTime,
                                 char timeSeparator) {
    int y, mo, d, h, mi, se;
    if (!Digits(s, at, 4, y) || s.size() < at + 19 || s[at + 4] != '-' ||
        !Digits(s, at + 5, 2, mo) || s[at + 7] != '-' || !Digits(s, at + 8, 2, d) ||
        dateTime.find(s[at + 10]) == std::string_view::npos || !Digits(s, at + 11, 2, h) ||
        s[at + 13] != timeSeparator || !Digits(s, at + 14, 2, mi) || s[at + 16] != timeSeparator ||
        !Digits(s, at + 17, 2, se))
        return std::nullopt;
    return FromFields(y, mo, d, h, mi, se);
}

// Feeds received characters through the line maker and the decode pass and
// notes for every stored record the audio time of the last character of its
// line.
struct Records {
    TelemetryState state;
    std::array<std::vector<double>, kTagCount> times;

    explicit Records(const std::vector<cw::ReceivedChar>& text) {
        SourceTextDecoder decoder(state);
        LineMaker lines;
        std::deque<double> waiting; // times of the characters the line maker holds
        double lastChar = 0;        // the last character that is not a space
        double lineEnd = 0;         // ... of the last line that ended
        std::u16string out;
        auto pass = [&](const std::u16string& piece) {
            for (const char16_t c : piece) {
                if (c == LineMaker::kBreak) {
                    lineEnd = lastChar;
                } else {
                    const double t = waiting.front();
                    waiting.pop_front();
                    if (c != u' ')
                        lastChar = t;
                }
                decoder.FeedUtf16(std::u16string_view(&c, 1));
                Note(lineEnd);
            }
        };
        for (const cw::ReceivedChar& c : text) {
            waiting.push_back(c.time);
            const char16_t unit = c.ch < 0x10000 ? static_cast<char16_t>(c.ch) : u'\uFFFD';
            out.clear();
            lines.Feed(std::u16string_view(&unit, 1), out);
            pass(out);
        }
        out.clear();
        lines.Finish(out);
        pass(out);
        decoder.Finish();
        Note(lastChar);
    }

    void Note(double time) {
        for (const Tag tag : kAllTags) {
            auto& t = times[static_cast<std::size_t>(tag)];
            while (static_cast<int>(t.size()) < state.StoredRecords(tag))
                t.push_back(time);
        }
    }
};

} // namespace

std::string UtcText(double secondsSince1970) {
    const long long ms = std::llround(secondsSince1970 * 1000);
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
    for (std::size_t at = 0; at + 19 <= name.size(); ++at)
        if (const std::optional<double> t = DateTimeAt(name, at, "T", '-'))
            return t;
    return std::nullopt;
}

std::string ReceivedLines(const std::vector<cw::ReceivedChar>& text) {
    std::u16string received;
    for (const cw::ReceivedChar& c : text)
        received += c.ch < 0x10000 ? static_cast<char16_t>(c.ch) : u'\uFFFD';
    std::string out = Utf16ToUtf8(MakeLines(received));
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string ReceivedCsv(const std::vector<cw::ReceivedChar>& text, double start) {
    const Records records(text);
    const std::string csv = FormatCsv(records.state);
    std::string out = "received_utc,";
    std::size_t at = csv.find('\n') + 1;
    out.append(csv, 0, at);
    for (const Tag tag : kAllTags)
        for (const double t : records.times[static_cast<std::size_t>(tag)]) {
            const std::size_t end = csv.find('\n', at) + 1;
            out += UtcText(start + t);
            out += ',';
            out.append(csv, at, end - at);
            at = end;
        }
    return out;
}

std::string ReceivedJson(const std::vector<cw::ReceivedChar>& text, double start) {
    const Records records(text);
    std::string json = FormatJson(records.state);
    // FormatJson ends its object with "}\n": the times go in before it.
    const std::size_t close = json.rfind('}');
    std::string times = ", \"received_utc\": {";
    for (const Tag tag : kAllTags) {
        if (tag != kAllTags.front())
            times += ", ";
        times += '"';
        times += TagName(tag);
        times += "\": [";
        bool first = true;
        for (const double t : records.times[static_cast<std::size_t>(tag)]) {
            if (!first)
                times += ", ";
            first = false;
            times += JsonString(UtcText(start + t));
        }
        times += ']';
    }
    times += '}';
    json.insert(close, times);
    return json;
}

} // namespace kestivo::decode
