// Received audio text as kestivo-decode --audio prints it: the text broken
// into lines by the line maker, or the decoded records with the UTC time each
// was received. Plain C++, apart from the audio file itself (audio.h).
#pragma once

#include "kestivo/cw/decoder.h"
#include "kestivo/recording/recording_time.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestivo::decode {

// The times of recordings (kestivo/recording/recording_time.h), under the
// names the command has always used.
using recording::ParseUtc;
using recording::StartFromFileName;
using recording::UtcText;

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
