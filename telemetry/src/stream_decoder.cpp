#include "kestivo/stream_decoder.h"

#include "kestivo/decoder.h"
#include "unit_search.h"

#include <algorithm>
#include <cstdint>

namespace kestivo {

namespace {

// Views made at compile time: a literal turned into a view at run time would
// have its length counted for every line.
constexpr std::u16string_view kMotherCallSign = u"RU2VEZ";
constexpr std::u16string_view kDaughterCallSign = u"DA2ROV";

bool MatchTag(std::u16string_view line, Tag& tag) {
    return line.size() >= 2 && TagOf(line[0], line[1], tag);
}

// The field at 1-based start, cut short where the line ends.
std::u16string_view Field(std::u16string_view line, int start, int length) {
    const auto from = static_cast<std::size_t>(start - 1);
    if (from >= line.size())
        return {};
    return line.substr(from, static_cast<std::size_t>(length));
}

// One normalised line (its kept start) into the state.
void DecodeLine(TelemetryState& state, std::u16string_view line, RecordListener* listener) {
    if (line == kMotherCallSign) {
        state.SatelliteLabel = u"RU2VEZ (VEVID-E MOTHER)";
        return;
    }
    if (line == kDaughterCallSign) {
        state.SatelliteLabel = u"DA2ROV (VEVID-E DAUGHTER)";
        return;
    }
    Tag tag;
    if (!MatchTag(line, tag))
        return;
    const int record = state.AppendRecord(tag);
    if (record == 0 && listener == nullptr)
        return; // counted (or M6 full) but no record to store into
    TelemetryRecord values;
    for (const FieldSpec& entry : FieldsOf(tag)) {
        const std::int32_t raw = ReadHexField(Field(line, entry.start, entry.length));
        values.field[static_cast<std::size_t>(entry.field)] = Scale(entry.scaling, raw);
    }
    if (record != 0)
        state.Table(tag).Record(record) = values;
    if (listener != nullptr)
        listener->Decoded(tag, values);
}

// UTF-8 is decoded in slices of this many bytes, so that the units stay in
// the cache while the line rule and the decoder walk them.
constexpr std::size_t kUtf8Slice = 16 * 1024;

} // namespace

LineDecoder::LineDecoder(TelemetryState& state, RecordListener* listener)
    : state_(state), listener_(listener) {
    state_.Reset();
}

const char16_t* LineDecoder::AddUntilCr(const char16_t* p, const char16_t* const end) {
    if (p == end)
        return p;
    started_ = true;
    int length = length_;
    while (p != end && length < kKeep) {
        const char16_t c = *p;
        if (c == u'\r')
            break;
        ++p;
        // Written in any case, kept unless a space: spaces stand anywhere, and
        // a branch on them would be mispredicted often.
        unit_[length] = UpperUnit(c);
        length += c != u' ' ? 1 : 0;
    }
    length_ = length;
    return p;
}

void LineDecoder::Text(std::u16string_view piece) {
    // A piece holds no break, so this stops only when the line is full: the
    // rest of the line is never read.
    AddUntilCr(piece.data(), piece.data() + piece.size());
}

void LineDecoder::LineBreak() {
    started_ = true;
    if (!ended_)
        DecodeLine(state_, {unit_, static_cast<std::size_t>(length_)}, listener_);
    ended_ = false;
    length_ = 0;
}

void LineDecoder::Finish() {
    if (started_ && !ended_)
        DecodeLine(state_, {unit_, static_cast<std::size_t>(length_)}, listener_);
    started_ = false;
    ended_ = false;
    length_ = 0;
}

void LineDecoder::EndLine() {
    if (ended_)
        return;
    started_ = true;
    DecodeLine(state_, {unit_, static_cast<std::size_t>(length_)}, listener_);
    ended_ = true;
    length_ = kKeep; // Full(): the rest of the line is walked, not kept
}

void TelemetryStreamDecoder::Feed(std::u16string_view text) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    if (p == end)
        return;
    if (pendingCr_) {
        pendingCr_ = false;
        if (*p == u'\n') {
            lines_.LineBreak();
            ++p;
        } else {
            lines_.Add(u'\r'); // a lone CR is an ordinary character
        }
    }
    while (p != end) {
        // Normalise the start of the line until it holds all the decoder
        // needs; the rest of a long line only has to be walked to its end.
        p = lines_.Full() ? detail::FindUnit(p, end, u'\r') : lines_.AddUntilCr(p, end);
        if (p == end)
            return;
        if (*p != u'\r')
            continue; // the line just became full
        if (p + 1 == end) {
            pendingCr_ = true; // an LF may start the next piece
            return;
        }
        if (p[1] == u'\n') {
            lines_.LineBreak();
            p += 2;
        } else {
            lines_.Add(u'\r'); // a lone CR is an ordinary character
            ++p;
        }
    }
}

void TelemetryStreamDecoder::Finish() {
    if (pendingCr_) {
        pendingCr_ = false;
        lines_.Add(u'\r');
    }
    lines_.Finish();
}

SourceTextDecoder::SourceTextDecoder(TelemetryState& state, RecordListener* listener)
    : lines_(state, listener), units_(Utf8StreamDecoder::MaxUnits(kUtf8Slice)) {}

void SourceTextDecoder::FeedUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::string_view slice = bytes.substr(0, kUtf8Slice);
        bytes.remove_prefix(slice.size());
        const std::size_t units = utf8_.Feed(slice, units_);
        breaks_.Feed({units_.data(), units}, lines_);
    }
}

void SourceTextDecoder::EndUtf8() {
    const std::size_t units = utf8_.Finish(units_);
    breaks_.Feed({units_.data(), units}, lines_);
}

void SourceTextDecoder::FeedUtf16(std::u16string_view units) {
    EndUtf8();
    breaks_.Feed(units, lines_);
}

void SourceTextDecoder::Finish() {
    EndUtf8();
    lines_.Finish();
}

} // namespace kestivo
