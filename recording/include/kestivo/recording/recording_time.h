// The times of a recording: when it began, read from a SatNOGS-style file
// name or else worked out from the file's modification time, and the UTC
// text forms that kestivo-decode reads and prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestivo::recording {

// "2026-03-05T10:41:07.512Z" for a time in seconds since 1970 (milliseconds
// rounded).
std::string UtcText(double secondsSince1970);

// "2026-03-05T10:41:07Z", "2026-03-05T10:41:07.5Z", "2026-03-05 10:41:07"
// and the same without "Z" (read as UTC); nothing for anything else.
std::optional<double> ParseUtc(std::string_view text);

// The start of a SatNOGS-style name: the first "YYYY-MM-DDTHH-MM-SS" in the
// file name (not its folders), read as UTC.
std::optional<double> StartFromFileName(std::string_view path);

// When the recording at `path` began, in seconds since 1970: the time in its
// name, else its modification time less its duration (a recorder writes
// the file until the recording ends).
double RecordingStart(std::string_view path, double modifiedSeconds, double durationSeconds);

} // namespace kestivo::recording
