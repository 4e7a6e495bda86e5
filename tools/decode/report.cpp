/*
 * Builds the readable report: the satellite label, a summary of the counts, and then for each tag
 * a count line. When that tag has kept records, a table of right-aligned columns follows. The
 * columns are the ChannelMap entries of that table whose form is not None. Each is headed by its
 * caption and unit, and its values are formatted by the channel's form. Column widths are measured
 * over every row, headings included, before any row is written.
 */
#include "report.h"

#include "kestivo/channel_map.h"
#include "kestivo/number_text.h"
#include "kestivo/utf.h"
#include "kestivo/value_writers.h"

#include <algorithm>
#include <vector>

namespace kestivo::decode {

namespace {

std::string ValueText(const Channel& channel, double value) {
    const std::u16string text =
        channel.form == ValueForm::TwoDecimals ? TwoDecimalText(value) : PlainNumberText(value);
    return Utf16ToUtf8(text);
}

std::string ColumnHeading(const Channel& channel) {
    std::string heading = Utf16ToUtf8(channel.caption);
    if (!channel.unit.empty()) {
        // A caption C with unit U gives the heading "C (U)"; without a unit it is just the
        // caption.
        heading += " (";
        heading += Utf16ToUtf8(channel.unit);
        heading += ')';
    }
    return heading;
}

void AppendRightAligned(std::string& out, std::string_view text, std::size_t width) {
    // Text as long as the width or longer is appended without padding.
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out += text;
}

std::string CountLine(const TelemetryState& state, Tag tag) {
    const std::int32_t count = state.Count(tag);
    std::string line = TagName(tag);
    // For example, "M2: no lines"; one line gives "M2: 1 line".
    if (count == 0)
        return line + ": no lines\n";
    line += ": " + std::to_string(count) + (count == 1 ? " line" : " lines");
    // When more lines came than a table keeps, the line says that only the first kRecordCount
    // records are shown.
    if (count > TelemetryTable::kRecordCount)
        line += ", records 1 to " + std::to_string(TelemetryTable::kRecordCount) + " kept";
    return line + '\n';
}

// One table as aligned columns: the record number, then one column for each
// displayed channel of the table, in channel order.
void AppendTableReport(std::string& out, const TelemetryState& state, Tag tag) {
    out += CountLine(state, tag);
    const int stored = state.StoredRecords(tag);
    // With no stored records, only the count line is written, with no headings.
    if (stored == 0)
        return;

    std::vector<const Channel*> channels;
    for (const Channel& channel : ChannelMap)
        if (channel.table == tag && channel.form != ValueForm::None)
            channels.push_back(&channel);

    // cells[row][column]; row 0 holds the headings, column 0 the record number.
    std::vector<std::vector<std::string>> cells;
    cells.emplace_back();
    cells[0].push_back("Record");
    for (const Channel* channel : channels)
        cells[0].push_back(ColumnHeading(*channel));
    // n, the record number given by ForEachStoredRecord, fills column 0 of each row.
    ForEachStoredRecord(state, tag, [&](int n, const TelemetryRecord& record) {
        std::vector<std::string> row{std::to_string(n)};
        for (const Channel* channel : channels)
            row.push_back(
                ValueText(*channel, record.field[static_cast<std::size_t>(channel->field)]));
        cells.push_back(std::move(row));
    });

    // Every row has one cell per heading, so the heading row sets the number of columns.
    std::vector<std::size_t> widths(cells[0].size(), 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Two spaces go before every cell, including the first.
            out += "  ";
            AppendRightAligned(out, row[c], widths[c]);
        }
        out += '\n';
    }
}

} // namespace

std::string FormatReport(const TelemetryState& state) {
    std::string out = "Satellite: ";
    // An empty label prints "none".
    out += state.SatelliteLabel.empty() ? std::string("none") : Utf16ToUtf8(state.SatelliteLabel);
    out += "\nCounts:";
    for (Tag tag : kAllTags) {
        // Gives "Counts: M2 3, S1 0, ..." with a space before the first tag and a comma before
        // each of the rest.
        out += tag == kAllTags.front() ? " " : ", ";
        out += TagName(tag);
        out += ' ';
        out += std::to_string(state.Count(tag));
    }
    out += '\n';
    for (Tag tag : kAllTags) {
        out += '\n';
        AppendTableReport(out, state, tag);
    }
    return out;
}

} // namespace kestivo::decode
