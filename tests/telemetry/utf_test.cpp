#include "kestivo/utf.h"

#include <gtest/gtest.h>

#include <random>

namespace kestivo {
namespace {

struct Utf8Case {
    std::string_view bytes;
    std::u16string_view text;
};

class Utf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, Decodes) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Table,
    ::testing::Values(Utf8Case{"M2 1A2", u"M2 1A2"}, Utf8Case{"\xC3\xA9", u"\u00E9"},
                      Utf8Case{"\xE2\x82\xAC", u"\u20AC"},
                      Utf8Case{"\xF0\x9F\x9B\xB0", u"\U0001F6F0"}, Utf8Case{"\xFF", u"\uFFFD"},
                      Utf8Case{"\xC0\xAF", u"\uFFFD\uFFFD"}, Utf8Case{"\xE2\x82", u"\uFFFD"},
                      Utf8Case{"\xE2\x82M", u"\uFFFDM"},
                      Utf8Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)}));

TEST(Utf, EncodesBackIncludingLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"RU2VEZ (VEVID-E MOTHER)"), "RU2VEZ (VEVID-E MOTHER)");
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u20AC\U0001F6F0"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9B\xB0");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf8Stream, ASequenceCutBetweenPiecesWaitsForItsRest) {
    Utf8StreamDecoder decoder;
    std::u16string out;
    decoder.Decode("S1 \xE2", out);
    EXPECT_EQ(out, u"S1 ");
    EXPECT_EQ(decoder.Waiting(), 1u);
    decoder.Decode("\x82", out);
    decoder.Decode("\xAC\xF0\x9F", out);
    EXPECT_EQ(out, u"S1 \u20AC");
    decoder.Decode("\x9B\xB0!", out);
    EXPECT_EQ(out, u"S1 \u20AC\U0001F6F0!");
    // Bytes that can no longer become a character do not wait.
    decoder.Decode("\xE2\x28\xE0\x80", out);
    EXPECT_EQ(decoder.Waiting(), 0u);
    // At the end, an unfinished sequence is one U+FFFD.
    decoder.Decode("\xF0\x9F\x9B", out);
    decoder.Finish(out);
    EXPECT_EQ(out, u"S1 \u20AC\U0001F6F0!\uFFFD(\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(decoder.Waiting(), 0u);
}

TEST(Utf8Stream, PiecesGiveWhatTheWholeGives) {
    // Bytes drawn so that valid, cut, overlong and stray sequences all occur.
    const std::string kBytes[] = {
        "a",        "\n",       "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x9B\xB0", "\xC3",
        "\xE2\x82", "\xF0\x9F", "\x80",     "\xBF",         "\xC0\xAF",         "\xED\xA0\x80",
        "\xF4\x90", "\xFF",     "\xE0\xA0", "\xF5"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBytes) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 20)(random); n > 0; --n)
            text += kBytes[pick(random)];
        Utf8StreamDecoder decoder;
        std::u16string out;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, 3)(random);
            decoder.Decode(std::string_view(text).substr(at, piece), out);
            at += piece;
        }
        decoder.Finish(out);
        ASSERT_EQ(out, Utf8ToUtf16(text));
    }
}

} // namespace
} // namespace kestivo
