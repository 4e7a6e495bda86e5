// Text fed in pieces decodes exactly as the whole text: random texts full of
// line breaks, surrogates and multi-byte characters, cut at random places.
// Also what a reader of a growing text sees before the text ends.
#include "kestivo/decoder.h"
#include "kestivo/line_breaks.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kestivo {
namespace {

// Pieces that put breaks, tags, call signs, byte order marks, surrogates
// (paired and lone) and non-ASCII letters next to each other often.
const std::vector<std::u16string> kUnitPieces = {u"\r",
                                                 u"\n",
                                                 u"\r\n",
                                                 u"\r\n",
                                                 u"\u2028",
                                                 u"\u2029",
                                                 u"\uFEFF",
                                                 u" ",
                                                 u" ",
                                                 u"\t",
                                                 u"M2",
                                                 u"S1",
                                                 u"M4",
                                                 u"S2",
                                                 u"M6",
                                                 u"m 6",
                                                 u"s1",
                                                 u"0",
                                                 u"7",
                                                 u"A",
                                                 u"f",
                                                 u"F",
                                                 u"G",
                                                 u"0x",
                                                 u"&h",
                                                 u"1A2",
                                                 u"RU2VEZ",
                                                 u"da2 rov",
                                                 u"\u0131",
                                                 u"\u017F",
                                                 u"\u00E9",
                                                 u"\u20AC",
                                                 u"\U0001F6F0",
                                                 u"\U0001F6F0",
                                                 std::u16string(1, char16_t(0xD83D)),
                                                 std::u16string(1, char16_t(0xDC00)),
                                                 u"E E T 5NN QRM 1234567890"};

// UTF-8 that is not well formed: cut sequences, stray continuation bytes,
// overlong forms, encoded surrogates, bytes that never occur.
const std::vector<std::string> kBadBytes = {
    "\xE2\x82",     "\xF0\x9F\x9B",     "\x80", "\xBF", "\xC0\xAF",
    "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xC3"};

std::u16string RandomText(std::mt19937& random) {
    std::u16string text;
    const int pieces = static_cast<int>(random() % 60);
    for (int i = 0; i < pieces; ++i)
        text += kUnitPieces[random() % kUnitPieces.size()];
    return text;
}

std::string RandomBytes(std::mt19937& random) {
    std::string bytes = Utf16ToUtf8(RandomText(random));
    const int bad = static_cast<int>(random() % 4);
    for (int i = 0; i < bad; ++i) {
        const std::size_t at = random() % (bytes.size() + 1);
        bytes.insert(at, kBadBytes[random() % kBadBytes.size()]);
    }
    return bytes;
}

// Cut positions, sorted, 0 and size excluded: none, a few, or everywhere.
std::vector<std::size_t> RandomCuts(std::mt19937& random, std::size_t size) {
    std::vector<std::size_t> cuts;
    if (size < 2)
        return cuts;
    const unsigned kind = random() % 8;
    if (kind == 0) {
        for (std::size_t i = 1; i < size; ++i)
            cuts.push_back(i);
        return cuts;
    }
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i)
        cuts.push_back(1 + random() % (size - 1));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

template <typename Unit, typename Feed>
void FeedInPieces(std::basic_string_view<Unit> text, const std::vector<std::size_t>& cuts,
                  Feed feed) {
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        feed(text.substr(from, cut - from));
        from = cut;
    }
    feed(text.substr(from));
}

template <typename Unit> std::string Shown(const std::basic_string<Unit>& text) {
    std::ostringstream out;
    out << std::hex;
    for (Unit u : text)
        out << static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(u)) << ' ';
    return out.str();
}

std::string Shown(const std::vector<std::size_t>& cuts) {
    std::ostringstream out;
    for (std::size_t c : cuts)
        out << c << ' ';
    return out.str();
}

// The two states differ: the first field, count or label that does.
std::string Difference(const TelemetryState& a, const TelemetryState& b) {
    if (a.SatelliteLabel != b.SatelliteLabel)
        return "label";
    for (Tag tag : kAllTags) {
        if (a.Count(tag) != b.Count(tag))
            return std::string(TagName(tag)) + " count " + std::to_string(a.Count(tag)) + " vs " +
                   std::to_string(b.Count(tag));
        for (int n = 1; n <= TelemetryTable::kRecordCount; ++n)
            if (!(a.Table(tag).Record(n) == b.Table(tag).Record(n)))
                return std::string(TagName(tag)) + " record " + std::to_string(n);
    }
    return "";
}

// Counts how often the cuts fell where streaming is hardest, so that the test
// shows that it tried those places.
struct HardCuts {
    int insideCrLf = 0;
    int insideSurrogatePair = 0;
    int insideUtf8Sequence = 0;
};

void CountCuts(const std::u16string& text, const std::vector<std::size_t>& cuts, HardCuts& hard) {
    for (std::size_t c : cuts) {
        hard.insideCrLf += text[c - 1] == u'\r' && text[c] == u'\n';
        hard.insideSurrogatePair +=
            (text[c - 1] & 0xFC00) == 0xD800 && (text[c] & 0xFC00) == 0xDC00;
    }
}

void CountCuts(const std::string& bytes, const std::vector<std::size_t>& cuts, HardCuts& hard) {
    for (std::size_t c : cuts) {
        const auto before = static_cast<unsigned char>(bytes[c - 1]);
        const auto at = static_cast<unsigned char>(bytes[c]);
        hard.insideCrLf += before == '\r' && at == '\n';
        hard.insideUtf8Sequence += before >= 0xC2 && before <= 0xF4 && at >= 0x80 && at <= 0xBF;
    }
}

constexpr int kTexts = 4000;

// Decodes kTexts random texts whole and in random pieces, and stops at the
// first whose states differ. Returns where the cuts fell.
template <typename Text, typename Make, typename Whole, typename Pieces>
HardCuts ExpectPiecesDecodeAsWhole(unsigned seed, Make make, Whole whole, Pieces pieces) {
    std::mt19937 random(seed);
    auto wholeState = std::make_unique<TelemetryState>();
    auto piecesState = std::make_unique<TelemetryState>();
    HardCuts hard;
    for (int i = 0; i < kTexts; ++i) {
        const Text text = make(random);
        const std::vector<std::size_t> cuts = RandomCuts(random, text.size());
        CountCuts(text, cuts, hard);
        whole(*wholeState, text);
        pieces(*piecesState, text, cuts);
        EXPECT_EQ(Difference(*piecesState, *wholeState), "")
            << "text " << Shown(text) << "\ncuts " << Shown(cuts);
        if (::testing::Test::HasFailure())
            break;
    }
    return hard;
}

using Cuts = std::vector<std::size_t>;

// DecodeTelemetryText's own input form: lines end at CR LF only.
TEST(StreamDecoder, PiecesOfTheDecodersFormGiveTheWholeTextsState) {
    const HardCuts hard = ExpectPiecesDecodeAsWhole<std::u16string>(
        4242u, RandomText,
        [](TelemetryState& state, const std::u16string& text) { DecodeTelemetryText(state, text); },
        [](TelemetryState& state, const std::u16string& text, const Cuts& cuts) {
            TelemetryStreamDecoder decoder(state);
            FeedInPieces(std::u16string_view(text), cuts,
                         [&](std::u16string_view piece) { decoder.Feed(piece); });
            decoder.Finish();
        });
    EXPECT_GT(hard.insideCrLf, 100);
    EXPECT_GT(hard.insideSurrogatePair, 100);
}

// Text from a source, as UTF-16: the line rule, then the decode pass.
TEST(StreamDecoder, UnitsFromASourceGiveTheStateOfTheHandedOverWholeText) {
    std::u16string handedOver;
    const HardCuts hard = ExpectPiecesDecodeAsWhole<std::u16string>(
        777u, RandomText,
        [&](TelemetryState& state, const std::u16string& text) {
            HandOverLineBreaks(text, handedOver);
            DecodeTelemetryText(state, handedOver);
        },
        [](TelemetryState& state, const std::u16string& text, const Cuts& cuts) {
            SourceTextDecoder decoder(state);
            FeedInPieces(std::u16string_view(text), cuts,
                         [&](std::u16string_view piece) { decoder.FeedUtf16(piece); });
            decoder.Finish();
        });
    EXPECT_GT(hard.insideCrLf, 100);
    EXPECT_GT(hard.insideSurrogatePair, 100);
}

// Text from a source, as UTF-8 bytes, well formed or not.
TEST(StreamDecoder, BytesFromASourceGiveTheStateOfTheDecodedWholeText) {
    std::u16string handedOver;
    const HardCuts hard = ExpectPiecesDecodeAsWhole<std::string>(
        99u, RandomBytes,
        [&](TelemetryState& state, const std::string& bytes) {
            HandOverLineBreaks(Utf8ToUtf16(bytes), handedOver);
            DecodeTelemetryText(state, handedOver);
        },
        [](TelemetryState& state, const std::string& bytes, const Cuts& cuts) {
            SourceTextDecoder decoder(state);
            FeedInPieces(std::string_view(bytes), cuts,
                         [&](std::string_view piece) { decoder.FeedUtf8(piece); });
            decoder.Finish();
        });
    EXPECT_GT(hard.insideCrLf, 100);
    EXPECT_GT(hard.insideUtf8Sequence, 100);
}

// The layers on their own, so that a fault shows where it is.
TEST(StreamDecoder, Utf8InPiecesGivesTheSameUnits) {
    std::mt19937 random(5u);
    for (int i = 0; i < kTexts; ++i) {
        const std::string bytes = RandomBytes(random);
        const std::vector<std::size_t> cuts = RandomCuts(random, bytes.size());
        Utf8StreamDecoder decoder;
        std::u16string units;
        FeedInPieces(std::string_view(bytes), cuts, [&](std::string_view piece) {
            std::u16string out(Utf8StreamDecoder::MaxUnits(piece.size()), u'\0');
            units.append(out, 0, decoder.Feed(piece, out));
        });
        char16_t last[1];
        units.append(last, decoder.Finish(last));
        ASSERT_EQ(units, Utf8ToUtf16(bytes))
            << "bytes " << Shown(bytes) << "\ncuts " << Shown(cuts);
    }
}

class CrLfCollector final : public LineSink {
public:
    void Text(std::u16string_view piece) override {
        EXPECT_FALSE(piece.empty());
        text += piece;
    }
    void LineBreak() override { text += u"\r\n"; }
    std::u16string text;
};

TEST(StreamDecoder, LineBreaksInPiecesGiveTheSameLines) {
    std::mt19937 random(6u);
    std::u16string whole;
    for (int i = 0; i < kTexts; ++i) {
        const std::u16string text = RandomText(random);
        const std::vector<std::size_t> cuts = RandomCuts(random, text.size());
        LineBreakHandOver handOver;
        CrLfCollector lines;
        FeedInPieces(std::u16string_view(text), cuts,
                     [&](std::u16string_view piece) { handOver.Feed(piece, lines); });
        HandOverLineBreaks(text, whole);
        ASSERT_EQ(lines.text, whole) << "text " << Shown(text) << "\ncuts " << Shown(cuts);
    }
}

struct EndingCase {
    const char* name;
    std::string bytes;
    std::u16string label;
    int m2Count;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class SourceEndings : public ::testing::TestWithParam<EndingCase> {};

// How the text ends decides its last line; fed whole and byte by byte.
TEST_P(SourceEndings, DecideTheLastLine) {
    const EndingCase& c = GetParam();
    for (const bool byteByByte : {false, true}) {
        TelemetryState state;
        SourceTextDecoder decoder(state);
        if (byteByByte) {
            for (const char b : c.bytes)
                decoder.FeedUtf8(std::string_view(&b, 1));
        } else {
            decoder.FeedUtf8(c.bytes);
        }
        decoder.Finish();
        EXPECT_EQ(state.SatelliteLabel, c.label) << (byteByByte ? "byte by byte" : "whole");
        EXPECT_EQ(state.M2Count, c.m2Count) << (byteByByte ? "byte by byte" : "whole");
    }
}

const std::u16string kMother = u"RU2VEZ (VEVID-E MOTHER)";

INSTANTIATE_TEST_SUITE_P(
    Bytes, SourceEndings,
    ::testing::Values(EndingCase{"call_sign", "M2\nRU2VEZ", kMother, 1},
                      EndingCase{"call_sign_and_break", "RU2VEZ\r\n", kMother, 0},
                      // A sequence cut off by the end is a character of the last line.
                      EndingCase{"cut_sequence_spoils_call_sign", "RU2VEZ\xE2\x82", u"", 0},
                      EndingCase{"cut_sequence_after_break", "RU2VEZ\r\xF0\x9F\x9B", kMother, 0},
                      EndingCase{"byte_order_mark", "\xEF\xBB\xBFRU2VEZ", kMother, 0},
                      EndingCase{"byte_order_mark_alone", "\xEF\xBB\xBF", u"", 0},
                      EndingCase{"cut_byte_order_mark", "\xEF\xBBRU2VEZ", u"", 0},
                      EndingCase{"empty", "", u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamDecoder, Utf16AfterACutUtf8SequenceEndsIt) {
    TelemetryState state;
    SourceTextDecoder decoder(state);
    decoder.FeedUtf8("RU2VEZ\xE2\x82");
    decoder.FeedUtf16(u"\n");
    decoder.FeedUtf8("\xACM2");
    decoder.Finish();
    EXPECT_EQ(state.SatelliteLabel, u""); // "RU2VEZ" and U+FFFD
    EXPECT_EQ(state.M2Count, 0);          // U+FFFD, then "M2"
}

// What a follower of a growing text sees before the text ends.
TEST(StreamDecoder, LinesCountAsSoonAsTheyEnd) {
    TelemetryState state;
    SourceTextDecoder source(state);
    source.FeedUtf8("RU2VEZ\rM2 1A2");
    EXPECT_EQ(state.SatelliteLabel, u"RU2VEZ (VEVID-E MOTHER)"); // a CR ends a line at once
    EXPECT_EQ(state.M2Count, 0);                                 // the line has not ended
    source.FeedUtf8(" 3F4\u2028");
    EXPECT_EQ(state.M2Count, 1);
    EXPECT_EQ(state.M2Table.Record(1).field[1], 0x3F4);
    source.FeedUtf8("\nM4 003"); // an LF after U+2028 is a break of its own
    source.Finish();
    EXPECT_EQ(state.M4Count, 1);

    // In the decoder's own form a CR may be the first half of CR LF, or a
    // character of the line: the line waits for the next piece.
    TelemetryState own;
    TelemetryStreamDecoder decoder(own);
    decoder.Feed(u"M2 1A2 3F4\r");
    EXPECT_EQ(own.M2Count, 0);
    decoder.Feed(u"\nDA2");
    EXPECT_EQ(own.M2Count, 1);
    decoder.Feed(u"ROV");
    EXPECT_EQ(own.SatelliteLabel, u"");
    decoder.Finish();
    EXPECT_EQ(own.SatelliteLabel, u"DA2ROV (VEVID-E DAUGHTER)");
}

TEST(StreamDecoder, StartsFromAnEmptyState) {
    TelemetryState state;
    DecodeTelemetryText(state, u"RU2VEZ\r\nM2 1A2 3F4");
    SourceTextDecoder decoder(state);
    EXPECT_TRUE(state == TelemetryState{});
    decoder.Finish();
    EXPECT_TRUE(state == TelemetryState{});
}

// Past its kept start a line is only searched for its end, sixteen units at a
// time: the CR LF after a long run is found wherever it falls, and neither a
// lone CR in the run nor a unit that merely holds the byte of CR ends it.
TEST(StreamDecoder, FindsTheEndOfALongLineWhereverItFalls) {
    for (const std::u16string filler : {u"x", u"\r", u"\u0D0D", u"\u0A0D"}) {
        for (int run = 0; run < 53; ++run) {
            std::u16string text = u"S1 80 40 C0 FF ";
            for (int i = 0; i < run; ++i)
                text += i == run / 2 ? filler : u"x";
            // An S2 tag right after the run would be read as part of the S1
            // line if the end were missed.
            text += u"\r\nS2 A8 21 54 D5";
            TelemetryState state;
            DecodeTelemetryText(state, text);
            EXPECT_EQ(state.S1Count, 1) << "run " << run;
            EXPECT_EQ(state.S2Count, 1) << "run " << run;
        }
    }
}

} // namespace
} // namespace kestivo
