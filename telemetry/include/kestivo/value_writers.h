// The decoded values as CSV and JSON, the forms of kestivo-decode --csv and
// --json and of every other export of the values. Plain C++: no window needed.
#pragma once

#include "kestivo/telemetry_state.h"

#include <array>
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

// The export forms of the values, one row each: the one table that
// kestivo-decode's options and the window's File > Export Values read.
struct ValueFormat {
    std::string_view name;        // "CSV": the dialog's filter says "CSV files (*.csv)"
    std::string_view extension;   // without the dot; a file name ending in it chooses the form
    std::string_view option;      // kestivo-decode's option
    std::string_view description; // its line in kestivo-decode --help
    std::string (*write)(const TelemetryState& state);
};

inline constexpr ValueFormat kCsvValues{
    "CSV", "csv", "--csv", "tag,record,field0,field1,field2,field3, one row per record", FormatCsv};
inline constexpr ValueFormat kJsonValues{
    "JSON", "json", "--json", "satellite, counts and the records of every table", FormatJson};
inline constexpr std::array<const ValueFormat*, 2> kValueFormats{&kCsvValues, &kJsonValues};

// The row of a kestivo-decode option ("--json"), or nullptr.
const ValueFormat* ValueFormatByOption(std::string_view option);
// The row of a file name extension without the dot, in any letter case, or nullptr.
const ValueFormat* ValueFormatByExtension(std::string_view extension);

// Calls row(recordNumber, record) for the records of the tag that hold lines.
template <typename Row> void ForEachStoredRecord(const TelemetryState& state, Tag tag, Row row) {
    const int stored = state.StoredRecords(tag);
    for (int n = 1; n <= stored; ++n)
        row(n, state.Table(tag).Record(n));
}

} // namespace kestivo
