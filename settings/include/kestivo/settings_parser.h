// The lines of the settings file conf.ini and what they set.
//
// A line ends at CR, CR LF or LF. A line whose very first character is "#"
// is a comment; empty lines and lines without "=" are ignored. Of any other
// line the key is the text before the first "=" and the value the text after
// it, each with spaces (only spaces) removed at both ends. Keys, and the YES
// of SCREENSHOT, are compared without regard to ASCII letter case; the
// IMAGE_PATH, ARCHIVE and STATION values keep their letters as written,
// because file names, addresses and passwords are case-sensitive. The FLDIGI
// value (where fldigi's XML-RPC server listens, HOST:PORT) is kept as
// written; the follower of fldigi reads it. So are AUDIO_INPUT (the sound
// card input listened to) and AUDIO_RECORDINGS (where the audio is kept).
// PASS_GAP is a whole number of minutes. The last line of a key wins;
// unknown keys are ignored.
//
// Bytes are taken as they are: a UTF-8 byte order mark at the very start of
// the text is skipped (so the first line's key and a leading "#" still count),
// NUL and other control bytes are ordinary characters of a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestivo::settings {

struct Settings {
    // The file name prefix of the screenshots (UTF-8 bytes), when the file sets it.
    std::optional<std::string> imagePath;
    // Whether the screenshot button is offered, when the file says so.
    std::optional<bool> screenshotButtonVisible;
    // fldigi's XML-RPC server as HOST:PORT (UTF-8 bytes, as written), when the
    // file names one. Initialised, so that a Settings written with the first
    // two values only needs no third.
    std::optional<std::string> fldigi{};
    // Where passes are archived (ARCHIVE, UTF-8 bytes), when the file sets it;
    // the archive library reads the value.
    std::optional<std::string> archive{};
    // The name under which this station archives its passes (STATION).
    std::optional<std::string> station{};
    // The minutes of silence after which a followed source's next text
    // begins a new pass (PASS_GAP), a whole number from 1 to 1440; none when
    // absent or any other value (the followers' default then holds).
    std::optional<int> passGapMinutes{};
    // The sound card input listened to (AUDIO_INPUT: its id or description,
    // as written), when the file names one.
    std::optional<std::string> audioInput{};
    // Where the audio of passes heard is recorded (AUDIO_RECORDINGS: a folder,
    // or "none" for no recordings), as written.
    std::optional<std::string> audioRecordings{};

    bool operator==(const Settings&) const = default;
};

Settings ParseSettings(std::string_view fileText);

// `fileText` with `key` (an upper-case name) set to `value` (a line without
// CR or LF): the last line that sets the key gets the new value, keeping its
// key as written and its line end; without one, "KEY=value" is added as a
// new last line, with the line end the file uses (LF for a file without
// one). Comments, other keys and every other byte stay as they are.
std::string WithSetting(std::string_view fileText, std::string_view key, std::string_view value);

} // namespace kestivo::settings
