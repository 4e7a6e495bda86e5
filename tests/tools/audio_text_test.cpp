// The start-time rules and the text forms of kestivo-decode --audio.
#include "audio_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestivo::decode {
namespace {

// Epoch seconds that every accepted spelling in the tables below must parse to exactly.
constexpr double k20260305T104100 = 1772707260; // 2026-03-05T10:41:00Z

struct TimeCase {
    const char* text;
    std::optional<double> seconds;
};

class ParseUtcTest : public testing::TestWithParam<TimeCase> {};

TEST_P(ParseUtcTest, Reads) {
    EXPECT_EQ(ParseUtc(GetParam().text), GetParam().seconds) << GetParam().text;
}

// Accepted forms have a trailing Z or none, a T or a space between date and time, and optional
// fractional seconds. Rejected are other zones, impossible dates or hours, missing seconds, a dot
// with no digits after it, and text that is no timestamp.
INSTANTIATE_TEST_SUITE_P(
    Times, ParseUtcTest,
    testing::Values(TimeCase{"2026-03-05T10:41:00Z", k20260305T104100},
                    TimeCase{"2026-03-05T10:41:00", k20260305T104100},
                    TimeCase{"2026-03-05 10:41:00", k20260305T104100},
                    TimeCase{"2026-03-05T10:41:00.250Z", k20260305T104100 + 0.25},
                    TimeCase{"2026-03-05T10:41:00+01:00", std::nullopt}, // zones other than UTC: no
                    TimeCase{"2026-02-31T10:41:00Z", std::nullopt},
                    TimeCase{"2026-03-05T24:00:00Z", std::nullopt},
                    TimeCase{"2026-03-05T10:41Z", std::nullopt},
                    TimeCase{"2026-03-05T10:41:00.Z", std::nullopt},
                    TimeCase{"yesterday", std::nullopt}, TimeCase{"", std::nullopt}));

struct NameCase {
    const char* path;
    std::optional<double> seconds;
};

class StartFromFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(StartFromFileNameTest, Reads) {
    EXPECT_EQ(StartFromFileName(GetParam().path), GetParam().seconds) << GetParam().path;
}

// File-name stamps use dashes in the time part, so a colon-separated stamp is not recognised. An
// invalid month in an earlier stamp lets a later valid one be used.
INSTANTIATE_TEST_SUITE_P(
    Names, StartFromFileNameTest,
    testing::Values(NameCase{"satnogs_8123456_2026-03-05T10-41-00.ogg", k20260305T104100},
                    NameCase{"/rx/2026-03-05T10-41-00.wav", k20260305T104100},
                    // Only the file's own name counts, not its folders.
                    NameCase{"/rx/2026-03-05T10-41-00/pass.wav", std::nullopt},
                    // The first stamp that is a real time.
                    NameCase{"2026-13-05T10-41-00_2026-03-05T10-41-00.wav", k20260305T104100},
                    NameCase{"2026-03-05T10:41:00.wav", std::nullopt},
                    NameCase{"pass.wav", std::nullopt}));

// Output rounds to the nearest millisecond and carries over. For example, 59.9996 s rounds to
// 60.000, which moves the minute from 41 to 42.
TEST(UtcText, MillisecondsRounded) {
    EXPECT_EQ(UtcText(k20260305T104100), "2026-03-05T10:41:00.000Z");
    EXPECT_EQ(UtcText(k20260305T104100 + 59.9996), "2026-03-05T10:42:00.000Z");
    EXPECT_EQ(UtcText(k20260305T104100 + 1.2344), "2026-03-05T10:41:01.234Z");
}

// Stamps the first character at 0.5 s and each later one 0.5 s after the one before, so the nth
// character carries n × 0.5 s.
std::vector<cw::ReceivedChar> Received(const std::string& text) {
    std::vector<cw::ReceivedChar> out;
    double t = 0;
    for (const char c : text)
        out.push_back({static_cast<char32_t>(c), t += 0.5});
    return out;
}

// Breaks fall after the call sign, after a lone "=", and after a record line together with its
// trailing "=". The last line also ends with a newline, and no input yields no text.
TEST(ReceivedText, LinesAsTheLineMakerBreaksThem) {
    EXPECT_EQ(ReceivedLines(Received("RU2VEZ = M2 1A2 3F4 = S1 80 40 C0 FF <SK>")),
              "RU2VEZ \n= \nM2 1A2 3F4 = \nS1 80 40 C0 FF <SK>\n");
    EXPECT_EQ(ReceivedLines({}), "");
}

TEST(ReceivedText, RecordTimesAreTheLastCharacterOfTheirLine) {
    // The line "M2 1A2 3F4 =" (a separator stays on its line) ends with its
    // 12th character, received at 6 s; "S1 80 40 C0 FF" with the 27th.
    const std::string csv = ReceivedCsv(Received("M2 1A2 3F4 = S1 80 40 C0 FF"), k20260305T104100);
    // The times follow from Received: 12 × 0.5 = 6 s and 27 × 0.5 = 13.5 s past the start. The
    // field columns match those of the CSV form without times.
    EXPECT_EQ(csv, "received_utc,tag,record,field0,field1,field2,field3\n"
                   "2026-03-05T10:41:06.000Z,M2,1,418,1012,0,0\n"
                   "2026-03-05T10:41:13.500Z,S1,1,2.5,1.31072,3.93216,5.2224\n");
    // Without a separator the M2 line ends at its 10th character, 5 s in. Tags with no records get
    // empty time lists.
    const std::string json = ReceivedJson(Received("M2 1A2 3F4"), k20260305T104100);
    EXPECT_NE(
        json.find(
            ", \"received_utc\": {\"M2\": [\"2026-03-05T10:41:05.000Z\"], \"S1\": [], \"M4\": [], "
            "\"S2\": [], \"M6\": []}}\n"),
        std::string::npos)
        << json;
}

} // namespace
} // namespace kestivo::decode
