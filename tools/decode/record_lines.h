// The records of a followed pass as kestivo-decode --follow prints them: one
// line for each record newly stored, as soon as its telemetry line has ended.
// Plain C++: the caller brings the text and the time it arrived.
#pragma once

#include "arguments.h"

#include "kestivo/received_text_decoder.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/telemetry_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestivo::decode {

// Received text goes through the line maker (a CW decoder prints one stream
// of characters), then through the decode pass (ReceivedTextDecoder). A
// record is printed as soon as its line is done: at a line break of the text,
// where the line maker breaks the line (before the next group), at a
// separator that ends it, or once its group's fields are all in. The records
// that one arrival completes are printed in tag order (M2, S1, M4, S2, M6),
// each record once per pass. Every record is printed, numbered from 1 in each
// pass however many came before: the window's tables keep 100 records, a
// followed stream has no such limit.
//
// Forms (`receivedUtc` is the arrival time that completed the record's line):
// - CSV: "received_utc,tag,record,field0,field1,field2,field3" as the header,
//   then one row per record.
// - JSON: {"received_utc": "...", "tag": "M2", "record": 1, "fields": [...]}
//   on a line of its own per record.
class RecordLines final : private RecordListener {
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
    struct HeardRecord {
        Tag tag;
        std::uint64_t number;
        TelemetryRecord record;
    };

    void Decoded(Tag tag, const TelemetryRecord& record) override;
    void StartPass();
    std::string NewRecords(std::string_view receivedUtc);

    bool json_;
    TelemetryState state_; // the decode pass's tables; the records are heard as they come
    std::optional<ReceivedTextDecoder> decoder_;     // engaged while a pass is open
    std::array<std::uint64_t, kTagCount> numbers_{}; // records of the pass, per tag
    std::vector<HeardRecord> newRecords_;            // heard since the last print
};

} // namespace kestivo::decode
