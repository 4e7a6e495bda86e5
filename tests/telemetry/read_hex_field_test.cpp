/*
 * Checks ReadHexField, which reads hex digits from the start of a field until the first other
 * character, taking an optional 0x or &H prefix. It gives 0 when the field holds no digit or needs
 * more than 32 bits.
 */
#include "kestivo/decoder.h"

#include <gtest/gtest.h>

namespace kestivo {
namespace {

struct HexCase {
    std::u16string_view text;
    std::int32_t value;
};

class ReadHexFieldTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(ReadHexFieldTable, Reads) {
    EXPECT_EQ(ReadHexField(GetParam().text), GetParam().value)
        << "field of length " << GetParam().text.size();
}

// "1G2" stops at G and gives 1. Leading zeros do not count toward the width, so 13 characters
// still fit. Nine significant digits give 0, and FFFFFFFF wraps to -1.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReadHexFieldTable,
    ::testing::Values(HexCase{u"", 0}, HexCase{u"0", 0}, HexCase{u"1A2", 418},
                      HexCase{u"fff", 4095}, HexCase{u"abc", 2748}, HexCase{u"1G2", 1},
                      HexCase{u"G12", 0}, HexCase{u"0X5", 5}, HexCase{u"0x5", 5},
                      HexCase{u"&H1", 1}, HexCase{u"&h1", 1}, HexCase{u"0X", 0}, HexCase{u"&H", 0},
                      HexCase{u"0", 0}, HexCase{u"X5", 0}, HexCase{u"&", 0}, HexCase{u"1\t2", 1},
                      HexCase{u"1\n2", 1}, HexCase{u" 12", 0},
                      // Wider than the decoder ever asks: a 32-bit pattern, or 0.
                      HexCase{u"7FFFFFFF", 0x7FFFFFFF}, HexCase{u"FFFFFFFF", -1},
                      HexCase{u"0000000000012", 0x12}, HexCase{u"123456789", 0},
                      HexCase{u"\uFF11", 0}));

} // namespace
} // namespace kestivo
