#include "kestivo/settings_parser.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kestivo::settings {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only the space character is trimmed; tabs stay part of the text.
std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares `text` with an upper-case ASCII name, ignoring the case of `text`.
bool EqualsUpper(std::string_view text, std::string_view upperName) {
    if (text.size() != upperName.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiUpper(text[i]) != upperName[i])
            return false;
    }
    return true;
}

constexpr int kMaxPassGapMinutes = 24 * 60;

// A whole number of minutes from 1 to a day, digits only.
std::optional<int> Minutes(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int minutes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        minutes = minutes * 10 + (c - '0');
    }
    if (minutes < 1 || minutes > kMaxPassGapMinutes)
        return std::nullopt;
    return minutes;
}

void ApplyLine(std::string_view line, Settings& settings) {
    if (line.empty() || line.front() == '#')
        return;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const auto key = TrimSpaces(line.substr(0, equals));
    const auto value = TrimSpaces(line.substr(equals + 1));
    if (EqualsUpper(key, "IMAGE_PATH"))
        settings.imagePath = std::string(value);
    else if (EqualsUpper(key, "SCREENSHOT"))
        settings.screenshotButtonVisible = EqualsUpper(value, "YES");
    else if (EqualsUpper(key, "FLDIGI"))
        settings.fldigi = std::string(value);
    else if (EqualsUpper(key, "ARCHIVE"))
        settings.archive = std::string(value);
    else if (EqualsUpper(key, "STATION"))
        settings.station = std::string(value);
    else if (EqualsUpper(key, "PASS_GAP"))
        settings.passGapMinutes = Minutes(value);
    else if (EqualsUpper(key, "AUDIO_INPUT"))
        settings.audioInput = std::string(value);
    else if (EqualsUpper(key, "AUDIO_RECORDINGS"))
        settings.audioRecordings = std::string(value);
}

// Where the "=" of `line` is, when the line sets `upperName`.
std::optional<std::size_t> KeyOf(std::string_view line, std::string_view upperName) {
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos ||
        !EqualsUpper(TrimSpaces(line.substr(0, equals)), upperName))
        return std::nullopt;
    return equals;
}

} // namespace

std::string WithSetting(std::string_view fileText, std::string_view key, std::string_view value) {
    const std::size_t bom = fileText.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // The value of the last line that sets the key: [start, end) of fileText.
    std::optional<std::pair<std::size_t, std::size_t>> last;
    std::string_view lineEnd;
    for (std::size_t at = bom; at < fileText.size();) {
        const auto end = std::min(fileText.find_first_of("\r\n", at), fileText.size());
        const std::string_view line = fileText.substr(at, end - at);
        if (const auto found = KeyOf(line, key)) {
            // The spaces after "=" stay as written.
            std::size_t start = *found + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            last = std::pair{at + start, end};
        }
        if (end == fileText.size())
            break;
        const bool crlf = fileText.substr(end, 2) == "\r\n";
        if (lineEnd.empty())
            lineEnd = fileText.substr(end, crlf ? 2 : 1);
        at = end + (crlf ? 2 : 1);
    }
    std::string out(fileText);
    if (last) {
        out.replace(last->first, last->second - last->first, value);
        return out;
    }
    if (lineEnd.empty())
        lineEnd = "\n";
    if (out.size() > bom && out.back() != '\n' && out.back() != '\r')
        out += lineEnd;
    out.append(key).append("=").append(value).append(lineEnd);
    return out;
}

Settings ParseSettings(std::string_view fileText) {
    if (fileText.starts_with(kByteOrderMark))
        fileText.remove_prefix(kByteOrderMark.size());
    Settings settings;
    // CR, LF and CR LF all end a line; the empty "line" between CR and LF is
    // ignored like any other empty line.
    while (!fileText.empty()) {
        const auto end = fileText.find_first_of("\r\n");
        ApplyLine(fileText.substr(0, end), settings);
        if (end == std::string_view::npos)
            break;
        fileText.remove_prefix(end + 1);
    }
    return settings;
}

} // namespace kestivo::settings
