// The decoded values as CSV and JSON, the forms of kestivo-decode --csv and
// --json and of every other export of the values. Plain C++: no window needed.
#pragma once

#include "kestivo/telemetry_state.h"

#include <string>
#include <string_view>

namespace kestivo {

// "tag,record,field0,field1,field2,field3", then one row per kept record
// (records 1 to the smaller of count and 100), tables in tag order.
std::string FormatCsv(const TelemetryState& state);

// {"satellite": ..., "counts": {"M2": n, ...}, "records": {"M2": [[f0, f1,
// f2, f3], ...], ...}} on one line.
std::string FormatJson(const TelemetryState& state);

// Numbers in both forms use a point and read back to exactly the decoded
// doubles; every line ends in LF.

// The fields of one record as both forms write them: ",f0,f1,f2,f3" for a
// CSV row, "[f0, f1, f2, f3]" for JSON.
std::string CsvFields(const TelemetryRecord& record);
std::string JsonFields(const TelemetryRecord& record);

// A JSON string literal (with its quotes) for UTF-8 text; invalid bytes
// become U+FFFD.
std::string JsonString(std::string_view utf8);

// Calls row(recordNumber, record) for the records of the tag that hold lines.
template <typename Row> void ForEachStoredRecord(const TelemetryState& state, Tag tag, Row row) {
    const int stored = state.StoredRecords(tag);
    for (int n = 1; n <= stored; ++n)
        row(n, state.Table(tag).Record(n));
}

} // namespace kestivo
