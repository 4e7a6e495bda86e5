#include "kestivo/decoder.h"
#include "kestivo/line_breaks.h"
#include "kestivo/line_maker.h"
#include "kestivo/received_text_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestivo {
namespace {

std::string Ascii(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

struct LineCase {
    const char* name;
    std::u16string received;
    std::u16string lines;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineMakerTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineMakerTable, BreaksTheReceivedText) {
    EXPECT_EQ(Ascii(MakeLines(GetParam().received)), Ascii(GetParam().lines));
    EXPECT_EQ(MakeLines(GetParam().received), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    DecoderOutput, LineMakerTable,
    ::testing::Values(
        // A clean pass as one stream, the way a CW decoder prints it.
        LineCase{"clean_pass",
                 u"RU2VEZ RU2VEZ M2 1A2 3F4 S1 80 40 C0 FF M4 003 01F S2 9A 21 8C D2 M6 000 012 3 ",
                 u"RU2VEZ \nRU2VEZ \nM2 1A2 3F4 \nS1 80 40 C0 FF \nM4 003 01F \nS2 9A 21 8C D2 "
                 u"\nM6 000 012 3 "},
        // Noise prints as lone E and T; it stays where it was received.
        LineCase{"noise_letters", u"E E T RU2VEZ E M2 1A2 3F4 T S1 80 40 C0 FF EE TT",
                 u"E E T \nRU2VEZ \nE \nM2 1A2 3F4 T \nS1 80 40 C0 FF EE TT"},
        LineCase{"lower_case", u"de ru2vez m2 1a2 3f4 s1 80 40 c0 ff da2rov",
                 u"de \nru2vez \nm2 1a2 3f4 \ns1 80 40 c0 ff \nda2rov"},
        LineCase{"mixed_case", u"Ru2VeZ m6 000 012 3 Da2rOv", u"Ru2VeZ \nm6 000 012 3 \nDa2rOv"},
        // Spaces missing inside a group: the tag still starts its word.
        // A call sign ends its line too: the decoder reads it only alone.
        LineCase{"call_sign_ends_its_line", u"RU2VEZ E = M2 1A2 de da2rovK RU2VEZ   \r\nS1",
                 u"RU2VEZ \nE = \nM2 1A2 de \nda2rov\nK \nRU2VEZ   \r\nS1"},
        LineCase{"spaces_missing_in_groups", u"S18040C0FF M21A23F4 S29A218CD2",
                 u"S18040C0FF \nM21A23F4 \nS29A218CD2"},
        // A tag glued to the group before it gets its line when its fields
        // follow; a call sign glued to anything always does.
        LineCase{"spaces_missing_between_groups", u"M2 1A2 3F4S1 80 40 C0 FF CQDERU2VEZRU2VEZ",
                 u"M2 1A2 3F4\nS1 80 40 C0 FF CQDE\nRU2VEZ\nRU2VEZ"},
        LineCase{"noise_glued_to_tag", u"FF ES1 80 40 TM2 1A2", u"FF ES1 80 40 TM2 1A2"},
        // A group that the decoder printed with gaps inside stays one line;
        // a tag split in two ("M 4") starts a line only when whole fields of
        // its layout follow, and "M 4 003" has only one.
        LineCase{"split_groups", u"S 1 80 40 C0 FF M2 1A 2 3F4 M 4 003",
                 u"S 1 80 40 C0 FF \nM2 1A 2 3F4 M 4 003"},
        LineCase{"split_tags_with_their_fields", u"FF S 1 80 40 C0 FF m 4 003 01f M  6 0 0 0 012 3",
                 u"FF \nS 1 80 40 C0 FF \nm 4 003 01f \nM  6 0 0 0 012 3"},
        // A tag glued to the word before it (the last field of the group
        // before, a noise letter) starts a line when its digit ends its word
        // and its fields follow in full.
        LineCase{"tag_glued_to_group_before",
                 u"M2 1A2 3F4S1 80 40 C0 FF s2 9A 21 8C D2m6 000 012 3",
                 u"M2 1A2 3F4\nS1 80 40 C0 FF \ns2 9A 21 8C D2\nm6 000 012 3"},
        LineCase{"noise_letter_glued_to_tag", u"E TM4 003 01F EEM6 000 012 3 tm2 1a2 3f4",
                 u"E T\nM4 003 01F EE\nM6 000 012 3 t\nm2 1a2 3f4"},
        LineCase{"tag_glued_and_split", u"3F4S 1 80 40 C0 FF", u"3F4\nS 1 80 40 C0 FF"},
        // Fields that do not fit the layout (too few, a letter that is no
        // hex digit, a separator, spread over too many spaces) make no tag.
        LineCase{"fields_that_do_not_fit",
                 u"FF S 1 80 K 40 C0 FF TM4 00G 01F XS1 80 40 = C0 FF ES2 9A 21 8C\r"
                 u"FF S                1 80 40 C0 FF",
                 u"FF S 1 80 K 40 C0 FF TM4 00G 01F XS1 80 40 = \nC0 FF ES2 9A 21 8C\r"
                 u"FF S                1 80 40 C0 FF"},
        // Call signs of other stations hold the tag's digit inside a word.
        LineCase{"call_signs_before_hex", u"SM6ABC 123 4567 9M2AB 1A2 3F4 ZS1ABC 80 40 C0 FF",
                 u"SM6ABC 123 4567 9M2AB 1A2 3F4 ZS1ABC 80 40 C0 FF"},
        // A call sign that begins inside the fields still gets its line.
        LineCase{"call_sign_inside_glued_fields", u"XS1 80 40 C0 DA2ROV",
                 u"X\nS1 80 40 C0 \nDA2ROV"},
        // Separators and prosigns end their line; spaces behind them stay on it.
        LineCase{"separators", u"M2 1A2 3F4 = S1 80 40 C0 FF + 73 DE RU2VEZ <AR> <SK>",
                 u"M2 1A2 3F4 = \nS1 80 40 C0 FF + \n73 DE \nRU2VEZ \n<AR> \n<SK>"},
        LineCase{"prosigns_any_case_without_spaces", u"FF<bt>M2 1A2<Ar>K<sK>",
                 u"FF<bt>\nM2 1A2<Ar>\nK<sK>"},
        LineCase{"separator_runs_end_once", u"FF == M4 003 01F = = + M6 000",
                 u"FF == \nM4 003 01F = = + \nM6 000"},
        LineCase{"near_prosigns_are_text", u"<AR <XY> <A R> <AK> >", u"<AR <XY> <A R> <AK> >"},
        // fldigi's own banner and received line breaks stay untouched.
        LineCase{"received_breaks_stay",
                 u"\n=====\nCQ CQ\r\nM2 1A2 3F4\rS1 80\u2028M4 003\u2029M6 0",
                 u"\n=====\nCQ CQ\r\nM2 1A2 3F4\rS1 80\u2028M4 003\u2029M6 0"},
        LineCase{"separator_before_received_break", u"FF =\r\nS1 80 = \nM4",
                 u"FF =\r\nS1 80 = \nM4"},
        // A tag or call sign that already starts its line, maybe behind
        // spaces, adds no empty line.
        LineCase{"already_at_line_start", u"M2 1A2\n  S1 80\nRU2VEZ\n   DA2ROV",
                 u"M2 1A2\n  S1 80\nRU2VEZ\n   DA2ROV"},
        LineCase{"tag_after_separator_at_line_start", u"=M2 1A2", u"=\nM2 1A2"},
        // A tab is no space: the decoder would not read a tag behind it.
        LineCase{"tab_before_tag", u"\tM2 1A2", u"\t\nM2 1A2"},
        // Tags inside other words: call signs of other stations, hex noise.
        LineCase{"tags_inside_words", u"CQ SM6XYZ 9M2AB OM2ABC 3F4S1 QSM2 ASS1",
                 u"CQ SM6XYZ 9M2AB OM2ABC 3F4S1 QSM2 ASS1"},
        LineCase{"no_such_tags", u"K M1 S3 M5 S6 MX SS M", u"K M1 S3 M5 S6 MX SS M"},
        LineCase{"what_follows_a_tag_does_not_matter", u"K M22 S1X", u"K \nM22 \nS1X"},
        // The decoder upper-cases long s to S, so it starts a tag as well.
        LineCase{"long_s", u"K \u017F1 80", u"K \n\u017F1 80"},
        LineCase{"near_call_signs", u"DA2RO RU2VE DDA2ROV RRU2VEZ",
                 u"DA2RO RU2VE D\nDA2ROV \nR\nRU2VEZ"},
        // A call sign whose prefix holds the start of another one.
        LineCase{"overlapping_call_signs", u"DA2RU2VEZ", u"DA2\nRU2VEZ"},
        // The digit that completes a group's fields is the group's, also
        // a "D" that a call sign might begin with.
        LineCase{"last_field_digit_is_the_groups", u"M2 1A2 3FDA2ROV S2 9A 21 8C DA2ROV",
                 u"M2 1A2 3FDA2ROV \nS2 9A 21 8C \nDA2ROV"},
        LineCase{"empty", u"", u""},
        LineCase{"text_ends_inside_a_call_sign", u"CQ DE RU2VE", u"CQ DE RU2VE"}));

struct DoneCase {
    const char* name;
    std::u16string received;
    bool done; // the line that the output ends in
};

void PrintTo(const DoneCase& c, std::ostream* os) {
    *os << c.name;
}

class LineDoneTable : public ::testing::TestWithParam<DoneCase> {};

// Whether the last line can still change for the decoder, however the text
// was cut.
TEST_P(LineDoneTable, TellsWhetherTheLastLineIsDone) {
    const std::u16string& text = GetParam().received;
    LineMaker whole;
    std::u16string out;
    whole.Feed(text, out);
    EXPECT_EQ(whole.LineDone(), GetParam().done);
    LineMaker perCharacter;
    for (char16_t c : text)
        perCharacter.Feed(std::u16string_view(&c, 1), out);
    EXPECT_EQ(perCharacter.LineDone(), GetParam().done);
}

INSTANTIATE_TEST_SUITE_P(
    DecoderOutput, LineDoneTable,
    ::testing::Values(
        DoneCase{"separator_ends_its_line", u"M2 1A2 3F4 =", true},
        DoneCase{"separator_run_and_spaces", u"M2 1A = + ", true},
        DoneCase{"prosign", u"S1 80 40<ar>", true}, DoneCase{"half_prosign", u"S1 80 40<AR", false},
        DoneCase{"call_sign", u"E DE RU2VEZ ", true},
        DoneCase{"after_separator_the_next_line", u"M2 1A2 3F4 = E", false},
        DoneCase{"received_break_starts_a_line", u"M2 1A2 3F4 =\r\n", false},
        DoneCase{"whole_groups", u"m4 003 01f", true},
        DoneCase{"whole_s2", u"S2 9A 21 8C D2", true}, DoneCase{"whole_m6", u"M6 000 012 3", true},
        DoneCase{"m6_field_missing", u"M6 000 012", false},
        DoneCase{"s1_digit_missing", u"S1 80 40 C0 F", false},
        DoneCase{"next_tag_held_back", u"M2 1A2 3F4 S", true},
        DoneCase{"glued_tag_still_held", u"E TM4 003 01", false},
        DoneCase{"glued_group_whole", u"E TM4 003 01F", true},
        DoneCase{"no_tag", u"CQ 1234567890", false}, DoneCase{"last_field_d", u"M2 1A2 3FD", true},
        DoneCase{"s1_last_field_d", u"S1 80 40 C0 FD", true},
        DoneCase{"s2_d_before_the_last_digit", u"S2 9A 21 8C D", false},
        DoneCase{"tag_after_tab", u"\tM2 1A2 3F4", true}, DoneCase{"empty", u"", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The properties below run over many random decoder outputs made of the
// pieces that matter, cut into random pieces.
class RandomReception : public ::testing::Test {
protected:
    std::u16string RandomText(bool withLineFeed) {
        static const std::vector<std::u16string> kTokens = {
            u"M2",     u"S1", u"m4",     u"s2",     u"M6",   u"RU2VEZ", u"da2rov", u"RU2",
            u"DA2R",   u"=",  u"+",      u"<AR>",   u"<sk>", u"<BT>",   u"<",      u">",
            u" ",      u" ",  u" ",      u"  ",     u"E",    u"T",      u"1A2",    u"3F4",
            u"80",     u"C0", u"FF",     u"D",      u"R",    u"M",      u"S",      u"\r",
            u"\u2028", u"\t", u"\u017F", u"\u00E9", u"9"};
        std::uniform_int_distribution<std::size_t> pick(0, kTokens.size());
        std::uniform_int_distribution<int> length(0, 60);
        std::u16string text;
        for (int n = length(random_); n > 0; --n) {
            const std::size_t i = pick(random_);
            text += i < kTokens.size() ? kTokens[i] : (withLineFeed ? u"\n" : u"\r");
        }
        return text;
    }
    std::mt19937 random_{20240613};
};

TEST_F(RandomReception, PiecesGiveWhatTheWholeTextGives) {
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = RandomText(true);
        LineMaker maker;
        std::u16string out;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, 4)(random_);
            maker.Feed(std::u16string_view(text).substr(at, piece), out);
            at += piece;
            EXPECT_LE(maker.HeldBack().size(), LineMaker::kMaxHeld);
        }
        maker.Finish(out);
        ASSERT_EQ(out, MakeLines(text)) << Ascii(text);
    }
}

// A line decoded as soon as the line maker calls it done reads as it does
// once its break has come: the state equals that of the whole text's lines.
TEST_F(RandomReception, DoneLinesDecodeAsTheirWholeLines) {
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = RandomText(true);
        TelemetryState streamed;
        ReceivedTextDecoder decoder(streamed);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 4)(random_);
            decoder.Feed(std::u16string_view(text).substr(at, piece));
            at += piece;
        }
        decoder.Finish();
        std::u16string lines;
        HandOverLineBreaks(MakeLines(text), lines);
        TelemetryState whole;
        DecodeTelemetryText(whole, lines);
        ASSERT_TRUE(streamed == whole) << Ascii(text);
    }
}

TEST_F(RandomReception, OnlyAddsBreaksAndNeverAnEmptyLine) {
    for (int round = 0; round < 3000; ++round) {
        // Without LF in the received text, every LF of the result was added.
        const std::u16string text = RandomText(false);
        const std::u16string lines = MakeLines(text);
        std::u16string without;
        bool lineHasText = false;
        for (char16_t c : lines) {
            if (c == LineMaker::kBreak) {
                ASSERT_TRUE(lineHasText) << "empty line made from: " << Ascii(text);
                lineHasText = false;
                continue;
            }
            without += c;
            if (c == u'\r' || c == u'\u2028' || c == u'\u2029')
                lineHasText = false;
            else if (c != u' ')
                lineHasText = true;
        }
        ASSERT_EQ(without, text);
    }
}

TEST_F(RandomReception, BrokenTextStaysAsItIs) {
    for (int round = 0; round < 3000; ++round) {
        const std::u16string once = MakeLines(RandomText(true));
        ASSERT_EQ(MakeLines(once), once) << Ascii(once);
    }
}

TEST(LineMakerStream, HoldsBackOnlyWhatMayStillBecomeATag) {
    LineMaker maker;
    std::u16string out;
    maker.Feed(u"FF S", out);
    EXPECT_EQ(out, u"FF ");
    EXPECT_EQ(maker.HeldBack(), u"S");
    maker.Feed(u"1 80", out);
    EXPECT_EQ(out, u"FF \nS1 80");
    maker.Feed(u" DE RU2V", out);
    EXPECT_EQ(maker.HeldBack(), u"RU2V");
    maker.Feed(u"X", out);
    EXPECT_EQ(out, u"FF \nS1 80 DE RU2VX");
    EXPECT_TRUE(maker.HeldBack().empty());
    // The end of the text lets the held characters go without a break, and
    // the next text starts at a line start.
    maker.Feed(u" M", out);
    maker.Finish(out);
    EXPECT_EQ(out, u"FF \nS1 80 DE RU2VX M");
    maker.Feed(u"M2 1A2", out);
    EXPECT_EQ(out, u"FF \nS1 80 DE RU2VX MM2 1A2");
}

// What is given out at once and what waits for the next character: a group
// whose fields are all in waits for nothing.
struct HeldCase {
    const char* name;
    std::u16string received;
    std::u16string out;
    std::u16string held;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class LineMakerHeldTable : public ::testing::TestWithParam<HeldCase> {};

TEST_P(LineMakerHeldTable, HoldsBackOnlyWhatTheNextCharacterDecides) {
    LineMaker maker;
    std::u16string out;
    maker.Feed(GetParam().received, out);
    EXPECT_EQ(Ascii(out), Ascii(GetParam().out));
    EXPECT_EQ(Ascii(maker.HeldBack()), Ascii(GetParam().held));
}

INSTANTIATE_TEST_SUITE_P(
    DecoderOutput, LineMakerHeldTable,
    ::testing::Values(HeldCase{"m2_ends_in_d", u"M2 1A2 3FD", u"M2 1A2 3FD", u""},
                      HeldCase{"s1_ends_in_d", u"S1 80 40 C0 FD", u"S1 80 40 C0 FD", u""},
                      HeldCase{"m4_ends_in_d", u"m4 003 01d", u"m4 003 01d", u""},
                      // A "D" that starts its word may begin a call sign.
                      HeldCase{"m6_last_field_d", u"M6 000 012 D", u"M6 000 012 ", u"D"},
                      HeldCase{"split_tag_ends_in_d", u"FF S 1 80 40 C0 FD",
                               u"FF \nS 1 80 40 C0 FD", u""},
                      HeldCase{"separator", u"M2 1A2 3F4 =", u"M2 1A2 3F4 =", u""},
                      HeldCase{"d_inside_the_fields", u"S2 9A 21 8C D", u"S2 9A 21 8C ", u"D"},
                      HeldCase{"d_after_the_fields", u"M2 1A2 3F4 D", u"M2 1A2 3F4 ", u"D"},
                      HeldCase{"next_tag", u"M2 1A2 3FD S", u"M2 1A2 3FD ", u"S"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the line maker makes is what the decoder reads: every group of a pass
// received as one stream lands in its table.
TEST(LineMakerStream, DecoderReadsEveryGroupOfAStream) {
    const std::u16string lines = MakeLines(u"E T DE RU2VEZ E = M2 1A2 3F4 E S1 80 40 C0 FF = "
                                           u"m4 003 01f <BT> S2 9A 21 8C D2 M6 000 012 3 <AR>");
    std::u16string crlf;
    for (char16_t c : lines)
        crlf += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
    TelemetryState state;
    DecodeTelemetryText(state, crlf);
    for (Tag tag : kAllTags)
        EXPECT_EQ(state.Count(tag), 1) << TagName(tag);
    EXPECT_DOUBLE_EQ(state.M2Table.Record(1).field[1], 1012);
    EXPECT_DOUBLE_EQ(state.S1Table.Record(1).field[3], 5.2224);
    EXPECT_DOUBLE_EQ(state.M6Table.Record(1).field[2], 3);
    EXPECT_EQ(state.SatelliteLabel, u"RU2VEZ (VEVID-E MOTHER)");
}

} // namespace
} // namespace kestivo
