// Large random texts decode without a fault and leave exactly the state that
// the reference decoder of the fuzzer expects, whole or fed in pieces.
#include "invariants.h"

#include "kestivo/decoder.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kestivo::fuzz {
namespace {

constexpr std::size_t kTextBytes = 10 * 1024 * 1024;

std::string UniformBytes(std::mt19937& random) {
    std::string bytes(kTextBytes, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Pieces that make tags, fields, call signs and line breaks common, so that
// counts pass 100 and M6Count reaches its limit.
std::string TelemetryLikeBytes(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "\r\n", "\r\n",   "\r\n",    "M6",       "M6",       "m 6",  "M2",      "s1", "S2", "M4",
        "M",    "S",      "1",       "2",        "4",        "6",    "0",       "9",  "A",  "f",
        "F",    "G",      " ",       " ",        "\t",       "\r",   "\n",      "0x", "&h", "0X5",
        "&H",   "RU2VEZ", "da2 rov", "\xC4\xB1", "\xC5\xBF", "\xFF", "\xE2\x82"};
    std::string bytes;
    bytes.reserve(kTextBytes + 16);
    while (bytes.size() < kTextBytes)
        bytes += pieces[random() % pieces.size()];
    return bytes;
}

struct RandomCase {
    const char* name;
    bool telemetryLike; // pieces above, or uniform random bytes
    bool asUtf16;       // bytes read as UTF-16 units, or decoded from UTF-8
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.name;
}

class RandomText : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomText, KeepsTheInvariants) {
    const RandomCase& c = GetParam();
    std::mt19937 random(7331u);
    const std::string bytes = c.telemetryLike ? TelemetryLikeBytes(random) : UniformBytes(random);
    std::u16string text;
    if (c.asUtf16)
        text.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    else
        text = Utf8ToUtf16(bytes);

    auto state = std::make_unique<TelemetryState>();
    // A dirty state first: the pass must not depend on what was there.
    DecodeTelemetryText(*state, u"DA2ROV\r\nM2 FFF FFF\r\nS1 FF FF FF FF\r\nM6 FFF FFF F");
    DecodeTelemetryText(*state, text);
    EXPECT_EQ(CheckDecodeInvariants(*state, text), "");

    // The same text in pieces of random sizes leaves the same state.
    auto streamed = std::make_unique<TelemetryState>();
    TelemetryStreamDecoder decoder(*streamed);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t piece = 1 + random() % 100000;
        decoder.Feed(std::u16string_view(text).substr(at, piece));
        at += piece;
    }
    decoder.Finish();
    EXPECT_TRUE(*streamed == *state);
    if (c.telemetryLike && !c.asUtf16) {
        // The pieces did their job: full tables and a full M6 count.
        EXPECT_EQ(state->M6Count, TelemetryState::kM6CountLimit);
        for (Tag tag : kAllTags)
            EXPECT_EQ(state->StoredRecords(tag), TelemetryTable::kRecordCount) << TagName(tag);
    }
}

INSTANTIATE_TEST_SUITE_P(TenMegabytes, RandomText,
                         ::testing::Values(RandomCase{"uniform_utf8", false, false},
                                           RandomCase{"uniform_utf16", false, true},
                                           RandomCase{"telemetry_like_utf8", true, false},
                                           RandomCase{"telemetry_like_utf16", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::fuzz
