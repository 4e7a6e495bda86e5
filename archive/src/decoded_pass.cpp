/*
 * Decodes a pass's telemetry text into per-tag counts and stored records, and gives each record
 * the arrival time of the line that filled it. The whole text is decoded once for the records; for
 * the times, RecordLines decodes each CRLF-separated line on its own and counts, per tag, which
 * record that line filled. Arrival times are only attached when at least one given time is valid.
 */
#include "kestivo/archive/decoded_pass.h"

#include "kestivo/decoder.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace kestivo::archive {
namespace {

// Points at the string's UTF-16 buffer without copying, so the view holds only while that text
// lives unchanged.
std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

bool AnyValid(const QList<QDateTime>& times) {
    return std::any_of(times.begin(), times.end(), [](const QDateTime& t) { return t.isValid(); });
}

// Each record takes the time of the line that filled it.
void AttachArrivals(const QString& text, const QList<QDateTime>& lineArrivals, DecodedPass& pass) {
    // Slots left unfilled keep an invalid QDateTime, and so do their records; records are numbered
    // from 1, hence record - 1.
    std::array<std::array<QDateTime, TelemetryTable::kRecordCount>, kTagCount> times;
    // Lines with no matching arrival entry are skipped.
    for (const RecordLine& r : RecordLines(text))
        if (r.line < lineArrivals.size())
            times[static_cast<std::size_t>(r.tag)][static_cast<std::size_t>(r.record - 1)] =
                lineArrivals[r.line];
    for (StoredRecord& record : pass.records)
        record.receivedUtc = times[static_cast<std::size_t>(record.tag)]
                                  [static_cast<std::size_t>(record.record - 1)];
}

} // namespace

std::vector<RecordLine> RecordLines(const QString& text) {
    // Each line is decoded on its own to learn which tag it counts for; the
    // tag's running count is the record it fills.
    std::vector<RecordLine> lines;
    std::array<int, kTagCount> seen{};
    auto scratch = std::make_unique<TelemetryState>();
    std::u16string_view rest = View(text);
    for (qsizetype lineNumber = 0;; ++lineNumber) {
        // Only CRLF ends a line: a lone LF stays inside it, and the text after the last CRLF is
        // still decoded as a final line.
        const std::size_t end = rest.find(u"\r\n");
        DecodeTelemetryText(*scratch, rest.substr(0, end));
        for (std::size_t t = 0; t < kTagCount; ++t) {
            if (scratch->Count(kAllTags[t]) == 0)
                continue;
            // The count rises for every line touching the tag, even past what the table holds;
            // only records it holds get a line.
            const int record = ++seen[t];
            if (TelemetryTable::Holds(record))
                lines.push_back({lineNumber, kAllTags[t], record});
        }
        if (end == std::u16string_view::npos)
            break;
        // Skips the two characters of the CRLF.
        rest.remove_prefix(end + 2);
    }
    return lines;
}

DecodedPass DecodePass(const QString& text, const QList<QDateTime>& lineArrivals) {
    const std::u16string_view view = View(text);
    auto state = std::make_unique<TelemetryState>();
    DecodeTelemetryText(*state, view);

    DecodedPass pass;
    pass.satellite = QString::fromUtf16(state->SatelliteLabel.data(),
                                        static_cast<qsizetype>(state->SatelliteLabel.size()));
    for (std::size_t t = 0; t < kTagCount; ++t) {
        const Tag tag = kAllTags[t];
        pass.counts[t] = state->Count(tag);
        const int stored = state->StoredRecords(tag);
        // Records run from 1 to the tag's stored count; the time is left empty here.
        for (int n = 1; n <= stored; ++n)
            pass.records.push_back({tag, n, state->Table(tag).Record(n).field, {}});
    }
    if (AnyValid(lineArrivals))
        AttachArrivals(text, lineArrivals, pass);
    return pass;
}

} // namespace kestivo::archive
