// Received audio text as kestivo-decode --audio prints it: the text broken
// into lines by the line maker, or the decoded records with the UTC time each
// was received. Plain C++, apart from the audio file itself (audio.h).
#pragma once

#include "kestivo/cw/decoder.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestivo::decode {

// "2026-03-05T10:41:07.512Z" for a time in seconds since 1970 (milliseconds
// rounded).
std::string UtcText(double secondsSince1970);

// "2026-03-05T10:41:07Z", "2026-03-05T10:41:07.5Z", "2026-03-05 10:41:07"
// and the same without "Z" (read as UTC); nothing for anything else.
std::optional<double> ParseUtc(std::string_view text);

// The start of a SatNOGS-style name: the first "YYYY-MM-DDTHH-MM-SS" in the
// file name (not its folders), read as UTC.
std::optional<double> StartFromFileName(std::string_view path);

// The received text with the line maker's breaks, one group a line, ending
// in a line break (empty for no text).
std::string ReceivedLines(const std::vector<cw::ReceivedChar>& text);

// kestivo-decode --csv of the received text with a first column
// received_utc (pass start + the audio time of the last character of the
// record's line); without that column it is byte for byte what --csv prints
// for the text.
std::string ReceivedCsv(const std::vector<cw::ReceivedChar>& text, double start);
// kestivo-decode --json of the received text with one more member,
// "received_utc": {"M2": ["...", ...], ...}, each table's times in record order.
std::string ReceivedJson(const std::vector<cw::ReceivedChar>& text, double start);

} // namespace kestivo::decode
