// The decode pass over text that arrives piece by piece: a file read in
// chunks, a file that grows while it is followed, a stream from a receiver.
// However the text is cut, the state ends exactly as one pass over the whole
// text leaves it.
#pragma once

#include "kestivo/decoder.h"
#include "kestivo/field_layout.h"
#include "kestivo/line_breaks.h"
#include "kestivo/telemetry_state.h"
#include "kestivo/utf.h"

#include <string_view>
#include <vector>

namespace kestivo {

// Hears every telemetry line that a decode pass reads, in line order, with
// its values: also the lines that no table keeps (past the 100th of a tag,
// M6 past its count's limit).
class RecordListener {
public:
    virtual void Decoded(Tag tag, const TelemetryRecord& record) = 0;

protected:
    ~RecordListener() = default;
};

// Decodes lines that another rule has already split (see LineSink): keeps the
// start of the current line, normalised, and decodes it at its break. Every
// line ended so far is in the state; Finish decodes the last one.
class LineDecoder final : public LineSink {
public:
    // Starts a pass: the state goes back to that of program start. A
    // listener, if any, hears each telemetry line decoded.
    explicit LineDecoder(TelemetryState& state, RecordListener* listener = nullptr);

    void Text(std::u16string_view piece) override;
    void LineBreak() override;
    // The text ends. A text with any character in it has a last line, empty
    // when the text ended with a break; an empty text has no line at all.
    void Finish();
    // The current line is done before its break has come (nothing that may
    // still come can change how it reads, see LineMaker::LineDone): decodes
    // it now. The rest of the line up to its break is not read, and the break
    // decodes nothing more.
    void EndLine();

    // One character of the current line, for callers that split lines
    // themselves: upper-cased, dropped if a space, and kept only while the
    // start of the line is not yet Full().
    void Add(char16_t c) {
        started_ = true;
        if (length_ < kKeep) {
            unit_[length_] = UpperUnit(c);
            length_ += c != u' ' ? 1 : 0;
        }
    }
    // Adds the characters from `p` on until the line is Full(), a CR comes
    // (not added) or `end`; returns where it stopped.
    const char16_t* AddUntilCr(const char16_t* p, const char16_t* end);
    // The current line holds all the decoder reads of it: the rest of the
    // line changes nothing and only has to be walked to its end.
    bool Full() const { return length_ >= kKeep; }

    // The tag and fields end at position 10 and a call sign is 6 characters
    // long; one more tells a longer line from a call sign.
    static constexpr int kKeep = kLongestFieldEnd + 1;

private:
    TelemetryState& state_;
    RecordListener* listener_;
    char16_t unit_[kKeep] = {};
    int length_ = 0;       // normalised characters kept, at most kKeep
    bool started_ = false; // any character or break seen
    bool ended_ = false;   // the current line was decoded by EndLine
};

// The decode pass over its own input form, lines ending at each CR LF pair
// (see DecodeTelemetryText), fed in pieces cut anywhere, also between CR and
// LF and between the two halves of a surrogate pair.
class TelemetryStreamDecoder {
public:
    // Starts a pass: the state goes back to that of program start.
    explicit TelemetryStreamDecoder(TelemetryState& state) : lines_(state) {}

    // Decodes every line that the piece completes. A CR at the end of a piece
    // waits for the next piece to tell whether an LF follows.
    void Feed(std::u16string_view text);
    // The text ends: decodes the last line. Feed no more after it.
    void Finish();

private:
    LineDecoder lines_;
    bool pendingCr_ = false;
};

// Text from outside the window (a file, a followed file, a stream), as UTF-8
// bytes or UTF-16 units, with its line breaks read by LineBreakHandOver. The
// state ends as DecodeTelemetryText leaves it for HandOverLineBreaks of the
// whole text (decoded from UTF-8 by Utf8ToUtf16), however it was cut.
class SourceTextDecoder {
public:
    // Starts a pass: the state goes back to that of program start. A
    // listener, if any, hears each telemetry line decoded.
    explicit SourceTextDecoder(TelemetryState& state, RecordListener* listener = nullptr);

    void FeedUtf8(std::string_view bytes);
    // A UTF-8 sequence still cut off when UTF-16 units follow becomes U+FFFD.
    void FeedUtf16(std::u16string_view units);
    // The text ends: decodes the last line. Feed no more after it.
    void Finish();
    // The current line is done before its break (see LineDecoder::EndLine).
    void EndLine() { lines_.EndLine(); }

private:
    void EndUtf8();

    Utf8StreamDecoder utf8_;
    LineBreakHandOver breaks_;
    LineDecoder lines_;
    std::vector<char16_t> units_; // one slice of decoded UTF-8
};

} // namespace kestivo
