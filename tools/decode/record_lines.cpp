#include "record_lines.h"

#include "kestivo/value_writers.h"

#include <algorithm>

namespace kestivo::decode {

RecordLines::RecordLines(const ValueFormat* form) : json_(form == &kJsonValues) {}

std::string RecordLines::Header() const {
    return json_ ? std::string()
                 : std::string("received_utc,tag,record,field0,field1,field2,field3\n");
}

std::string RecordLines::NewPass(std::u16string_view text, std::string_view receivedUtc) {
    std::string out = End(receivedUtc);
    decoder_.emplace(state_);
    printed_ = {};
    return out + Arrived(text, receivedUtc);
}

std::string RecordLines::Arrived(std::u16string_view text, std::string_view receivedUtc) {
    if (!decoder_)
        decoder_.emplace(state_);
    piece_.clear();
    lines_.Feed(text, piece_);
    decoder_->FeedUtf16(piece_);
    return NewRecords(receivedUtc);
}

std::string RecordLines::End(std::string_view receivedUtc) {
    if (!decoder_)
        return {};
    piece_.clear();
    lines_.Finish(piece_);
    decoder_->FeedUtf16(piece_);
    decoder_->Finish();
    std::string out = NewRecords(receivedUtc);
    decoder_.reset();
    return out;
}

std::string RecordLines::NewRecords(std::string_view receivedUtc) {
    std::string out;
    for (const Tag tag : kAllTags) {
        int& printed = printed_[static_cast<std::size_t>(tag)];
        const int stored = state_.StoredRecords(tag);
        // Tables that started over (a pass begun by Arrived after End) print
        // from their start.
        printed = std::min(printed, stored);
        for (int n = printed + 1; n <= stored; ++n) {
            const TelemetryRecord& record = state_.Table(tag).Record(n);
            if (json_) {
                out += "{\"received_utc\": ";
                out += JsonString(receivedUtc);
                out += ", \"tag\": \"";
                out += TagName(tag);
                out += "\", \"record\": ";
                out += std::to_string(n);
                out += ", \"fields\": ";
                out += JsonFields(record);
                out += "}\n";
            } else {
                out += receivedUtc;
                out += ',';
                out += TagName(tag);
                out += ',';
                out += std::to_string(n);
                out += CsvFields(record);
                out += '\n';
            }
        }
        printed = stored;
    }
    return out;
}

} // namespace kestivo::decode
