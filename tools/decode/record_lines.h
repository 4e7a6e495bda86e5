// The records of a followed pass as kestivo-decode --follow prints them: one
// line for each record newly stored, as soon as its telemetry line has ended.
// Plain C++: the caller brings the text and the time it arrived.
#pragma once

#include "arguments.h"

#include "kestivo/line_maker.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/telemetry_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestivo::decode {

// Received text goes through the line maker (a CW decoder prints one stream
// of characters), then through the decode pass. A record is printed once its
// line has ended: at a line break of the text, or where the line maker breaks
// the line (before the next group). The records that one arrival completes are
// printed in tag order (M2, S1, M4, S2, M6), each record once per pass; only
// stored records (1 to 100 of each table) are printed.
//
// Forms (`receivedUtc` is the arrival time that ended the record's line):
// - CSV: "received_utc,tag,record,field0,field1,field2,field3" as the header,
//   then one row per record.
// - JSON: {"received_utc": "...", "tag": "M2", "record": 1, "fields": [...]}
//   on a line of its own per record.
class RecordLines {
public:
    // `form` is a row of kValueFormats; the report (nullptr) prints CSV.
    explicit RecordLines(const ValueFormat* form);

    // What goes before the first record: the CSV header, or nothing.
    std::string Header() const;
    // A new pass begins with `text`; the current one (if any) ends first.
    std::string NewPass(std::u16string_view text, std::string_view receivedUtc);
    // `text` was appended to the current pass.
    std::string Arrived(std::u16string_view text, std::string_view receivedUtc);
    // Following ends: the last line of the pass is decoded as well.
    std::string End(std::string_view receivedUtc);

private:
    std::string NewRecords(std::string_view receivedUtc);

    bool json_;
    LineMaker lines_;
    TelemetryState state_;
    std::optional<SourceTextDecoder> decoder_; // engaged while a pass is open
    std::array<int, kTagCount> printed_{};     // records printed of the pass, per table
    std::u16string piece_;
};

} // namespace kestivo::decode
