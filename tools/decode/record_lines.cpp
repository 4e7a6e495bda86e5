/*
 * Turns followed text into one output line per record. Each pass gets a new ReceivedTextDecoder,
 * which reports every stored record to this object through Decoded. Decoded numbers the records
 * per tag and queues them. Arrived, NewPass and End then empty the queue through NewRecords into
 * CSV rows or JSON lines stamped with the given arrival time. state_ is not reset between passes;
 * only the decoder, the numbers and the queue are.
 */
#include "record_lines.h"

#include "kestivo/value_writers.h"

#include <algorithm>

namespace kestivo::decode {

// Only the JSON form is checked; any other form, including the report's nullptr, prints CSV.
RecordLines::RecordLines(const ValueFormat* form) : json_(form == &kJsonValues) {}

std::string RecordLines::Header() const {
    return json_ ? std::string()
                 : std::string("received_utc,tag,record,field0,field1,field2,field3\n");
}

void RecordLines::StartPass() {
    // emplace destroys any earlier decoder and builds one that reports to this object; numbering
    // starts again at 1.
    decoder_.emplace(state_, static_cast<RecordListener*>(this));
    numbers_ = {};
    newRecords_.clear();
}

std::string RecordLines::NewPass(std::u16string_view text, std::string_view receivedUtc) {
    // End returns nothing when no pass is open, so a first NewPass only starts the pass.
    std::string out = End(receivedUtc);
    StartPass();
    return out + Arrived(text, receivedUtc);
}

std::string RecordLines::Arrived(std::u16string_view text, std::string_view receivedUtc) {
    if (!decoder_)
        StartPass();
    decoder_->Feed(text);
    return NewRecords(receivedUtc);
}

std::string RecordLines::End(std::string_view receivedUtc) {
    if (!decoder_)
        return {};
    decoder_->Finish();
    std::string out = NewRecords(receivedUtc);
    // Closing the pass means that later text starts a new one, with its numbers starting again
    // from 1.
    decoder_.reset();
    return out;
}

void RecordLines::Decoded(Tag tag, const TelemetryRecord& record) {
    // The count is incremented before it is used, so the first record of each tag is numbered 1.
    const std::uint64_t number = ++numbers_[static_cast<std::size_t>(tag)];
    newRecords_.push_back({tag, number, record});
}

std::string RecordLines::NewRecords(std::string_view receivedUtc) {
    // Heard in line order; printed in tag order, each tag's in line order.
    std::stable_sort(newRecords_.begin(), newRecords_.end(),
                     [](const HeardRecord& a, const HeardRecord& b) { return a.tag < b.tag; });
    std::string out;
    for (const HeardRecord& decoded : newRecords_) {
        if (json_) {
            out += "{\"received_utc\": ";
            out += JsonString(receivedUtc);
            out += ", \"tag\": \"";
            out += TagName(decoded.tag);
            out += "\", \"record\": ";
            out += std::to_string(decoded.number);
            out += ", \"fields\": ";
            out += JsonFields(decoded.record);
            out += "}\n";
        } else {
            out += receivedUtc;
            out += ',';
            out += TagName(decoded.tag);
            out += ',';
            // CsvFields is appended directly after the record number, with no separator added
            // here.
            out += std::to_string(decoded.number);
            out += CsvFields(decoded.record);
            out += '\n';
        }
    }
    newRecords_.clear();
    return out;
}

} // namespace kestivo::decode
