/*
 * Checks the UTF-8 to UTF-16 decoder against a table of byte strings, including malformed ones
 * that must turn into U+FFFD, and checks the reverse encoder on ASCII, multi-byte text and a lone
 * surrogate.
 */
#include "kestivo/utf.h"

#include <gtest/gtest.h>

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

// The malformed cases fix how many U+FFFD each fault yields. A truncated sequence gives one, even
// when it is cut off by an ASCII byte that still decodes. An encoded surrogate or a code point
// above U+10FFFF gives one per byte. The last case passes an explicit length so the embedded NUL
// is kept.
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
    // A lone high surrogate has no partner to pair with, so it is written as the three-byte UTF-8
    // form of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
} // namespace kestivo
