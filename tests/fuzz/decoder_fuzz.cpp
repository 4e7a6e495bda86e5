// libFuzzer target for the decode pass. The input bytes are decoded as
// UTF-16 units, as UTF-8, and as UTF-8 through the line rule that every
// source of text passes. After each whole-text pass the state must be exactly
// what the text gives. Each text is also fed in pieces, cut at places that
// the input itself picks, to the streaming decoders, whose state must equal
// that of the whole-text pass. The UTF-8 text also goes through the line
// maker that breaks a CW decoder's stream into lines: in pieces it must make
// the same lines as at once, and the decoder that reads each line as soon as
// it is done must end as the whole pass over those lines. A violation aborts.
#include "invariants.h"

#include "kestivo/decoder.h"
#include "kestivo/line_breaks.h"
#include "kestivo/line_maker.h"
#include "kestivo/received_text_decoder.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/utf.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "decoder fault (%s): %s\n", what, detail.c_str());
    std::abort();
}

void DecodeAndCheck(kestivo::TelemetryState& state, std::u16string_view text, const char* form) {
    kestivo::DecodeTelemetryText(state, text);
    const std::string fault = kestivo::fuzz::CheckDecodeInvariants(state, text);
    if (!fault.empty())
        Fail(form, fault);
}

// Piece lengths from 1 to 16, drawn from a generator seeded by the input.
class Cuts {
public:
    Cuts(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            state_ = (state_ ^ data[i]) * 0x100000001B3u; // FNV-1a
    }
    std::size_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return 1 + static_cast<std::size_t>(state_ % 16);
    }

private:
    std::uint64_t state_ = 0xCBF29CE484222325u;
};

template <typename Unit, typename Feed>
void FeedInPieces(std::basic_string_view<Unit> text, Cuts& cuts, Feed feed) {
    while (!text.empty()) {
        const std::basic_string_view<Unit> piece = text.substr(0, cuts.Next());
        feed(piece);
        text.remove_prefix(piece.size());
    }
}

void ExpectSame(const kestivo::TelemetryState& streamed, const kestivo::TelemetryState& whole,
                const char* form) {
    if (!(streamed == whole))
        Fail(form, "streamed state differs from the whole-text state");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One state per path for all inputs, as in the program: each pass has to
    // start from scratch whatever the previous one left.
    static kestivo::TelemetryState whole;
    static kestivo::TelemetryState streamed;
    Cuts cuts(data, size);

    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    DecodeAndCheck(whole, units, "UTF-16");
    {
        kestivo::TelemetryStreamDecoder decoder(streamed);
        FeedInPieces(std::u16string_view(units), cuts,
                     [&](std::u16string_view piece) { decoder.Feed(piece); });
        decoder.Finish();
        ExpectSame(streamed, whole, "UTF-16 in pieces");
    }

    std::u16string handedOver;
    kestivo::HandOverLineBreaks(units, handedOver);
    DecodeAndCheck(whole, handedOver, "UTF-16 through the line rule");
    {
        kestivo::SourceTextDecoder decoder(streamed);
        FeedInPieces(std::u16string_view(units), cuts,
                     [&](std::u16string_view piece) { decoder.FeedUtf16(piece); });
        decoder.Finish();
        ExpectSame(streamed, whole, "UTF-16 from a source in pieces");
    }

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = kestivo::Utf8ToUtf16(bytes);
    DecodeAndCheck(whole, text, "UTF-8");
    const std::u16string made = kestivo::MakeLines(text);
    kestivo::HandOverLineBreaks(made, handedOver);
    DecodeAndCheck(whole, handedOver, "UTF-8 through the line maker");
    {
        kestivo::LineMaker maker;
        std::u16string madeInPieces;
        FeedInPieces(std::u16string_view(text), cuts,
                     [&](std::u16string_view piece) { maker.Feed(piece, madeInPieces); });
        maker.Finish(madeInPieces);
        if (madeInPieces != made)
            Fail("line maker in pieces", "other lines than the whole text makes");
        kestivo::ReceivedTextDecoder decoder(streamed);
        FeedInPieces(std::u16string_view(text), cuts,
                     [&](std::u16string_view piece) { decoder.Feed(piece); });
        decoder.Finish();
        ExpectSame(streamed, whole, "UTF-8 through the line maker in pieces");
    }

    kestivo::HandOverLineBreaks(text, handedOver);
    DecodeAndCheck(whole, handedOver, "UTF-8 through the line rule");
    {
        kestivo::SourceTextDecoder decoder(streamed);
        FeedInPieces(bytes, cuts, [&](std::string_view piece) { decoder.FeedUtf8(piece); });
        decoder.Finish();
        ExpectSame(streamed, whole, "UTF-8 from a source in pieces");
    }
    return 0;
}
