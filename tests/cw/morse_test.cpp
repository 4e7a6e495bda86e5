// The Morse table: every symbol once, and the codes that matter to the beacon.
#include "kestivo/cw/morse.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestivo::cw {
namespace {

// Each text and each code may enter its set only once, so a failed insert flags a repeat; every
// code must also be no longer than kLongestSymbol and hold nothing but dots and dashes.
TEST(MorseTable, EverySymbolAndEveryCodeOnce) {
    std::set<std::string_view> texts, codes;
    for (const MorseSymbol& s : MorseTable()) {
        EXPECT_TRUE(texts.insert(s.text).second) << s.text;
        EXPECT_TRUE(codes.insert(s.marks).second) << s.text << " " << s.marks;
        EXPECT_LE(static_cast<int>(s.marks.size()), kLongestSymbol);
        EXPECT_EQ(s.marks.find_first_not_of(".-"), std::string_view::npos) << s.text;
    }
}

// One case: the text a symbol prints as, and the marks it is keyed with.
struct CodeCase {
    const char* text;
    const char* marks;
};

class MorseCodes : public testing::TestWithParam<CodeCase> {};

// Text goes to marks through MarksOf and back through TextOf, so a code that two texts share can
// read back as only one of them.
TEST_P(MorseCodes, TextAndMarksBothWays) {
    EXPECT_EQ(MarksOf(GetParam().text), GetParam().marks);
    const std::string_view back = TextOf(GetParam().marks);
    // Prosigns that share a code with punctuation print as the punctuation.
    if (std::string_view(GetParam().text) == "<BT>")
        EXPECT_EQ(back, "=");
    else if (std::string_view(GetParam().text) == "<AR>")
        EXPECT_EQ(back, "+");
    else
        EXPECT_EQ(back, GetParam().text);
}

// Letters and digits of the call signs and fields, the "=" separator and three prosigns, two of
// which share their code with punctuation.
INSTANTIATE_TEST_SUITE_P(Beacon, MorseCodes,
                         testing::Values(CodeCase{"R", ".-."}, CodeCase{"U", "..-"},
                                         CodeCase{"2", "..---"}, CodeCase{"V", "...-"},
                                         CodeCase{"Z", "--.."}, CodeCase{"F", "..-."},
                                         CodeCase{"0", "-----"}, CodeCase{"9", "----."},
                                         CodeCase{"=", "-...-"}, CodeCase{"<BT>", "-...-"},
                                         CodeCase{"<AR>", ".-.-."}, CodeCase{"<SK>", "...-.-"}));

// Eight dots, an empty code, an unknown prosign and a lower-case letter each give an empty string
// rather than a failure.
TEST(MorseTable, UnknownCodesAndTextsGiveNothing) {
    EXPECT_EQ(TextOf("........"), "");
    EXPECT_EQ(TextOf(""), "");
    EXPECT_EQ(MarksOf("<XX>"), "");
    EXPECT_EQ(MarksOf("a"), ""); // the decoder prints upper case only
}

} // namespace
} // namespace kestivo::cw
