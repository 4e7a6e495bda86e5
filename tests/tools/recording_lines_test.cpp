// The recording library's text for the window: received characters as the
// lines of a pass with each line's time, which must give every record the
// time kestivo-decode --audio --csv gives it; and which names are
// recordings.
#include "audio_text.h"

#include "kestivo/recording/recording.h"
#include "kestivo/utf.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestivo::recording {
namespace {

// `text` received one character every `step` seconds from `first` on.
std::vector<cw::ReceivedChar> Received(std::string_view text, double first = 1.0,
                                       double step = 0.25) {
    std::vector<cw::ReceivedChar> out;
    for (std::size_t i = 0; i < text.size(); ++i)
        out.push_back({static_cast<char32_t>(text[i]), first + step * static_cast<double>(i)});
    return out;
}

struct LinesCase {
    const char* name;
    const char* received;
    const char* lines;             // "\n" breaks
    std::vector<double> lineTimes; // for Received(received)
};

class LinesWithTimesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(LinesWithTimesTest, EachLineTakesItsLastCharactersTime) {
    const TimedLines got = LinesWithTimes(Received(GetParam().received));
    EXPECT_EQ(Utf16ToUtf8(got.text), GetParam().lines);
    EXPECT_EQ(got.lineTimes, GetParam().lineTimes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinesWithTimesTest,
    testing::Values(LinesCase{"empty", "", "", {}},
                    // A call sign, a tagged line with its separator, a line left open at
                    // the end: trailing spaces do not move a line's time.
                    LinesCase{"call_sign_and_lines",
                              "RU2VEZ M2 1A2 3F4 = S1 80",
                              "RU2VEZ \nM2 1A2 3F4 = \nS1 80",
                              {1.0 + 5 * 0.25, 1.0 + 18 * 0.25, 1.0 + 24 * 0.25}},
                    LinesCase{"words_after_the_end", "M4 12 34 ", "M4 12 34 ", {1.0 + 7 * 0.25}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// The window's line times and kestivo-decode's record times agree: each
// record of the CSV carries start + the time of its line.
TEST(LinesWithTimes, AgreeWithTheCommandsRecordTimes) {
    const auto text = Received("RU2VEZ RU2VEZ = M2 1A2 3F4 5B6 = S1 80 40 C0 FF = M2 1A3 3F5 5B7 "
                               "RU2VEZ +",
                               3.0, 0.11);
    const double start = 1772707260;
    const TimedLines lines = LinesWithTimes(text);
    // The records' lines in order: those starting with a tag.
    std::vector<double> recordTimes;
    std::size_t at = 0;
    for (const double t : lines.lineTimes) {
        const std::size_t end = std::min(lines.text.find(u'\n', at), lines.text.size());
        const std::u16string line = lines.text.substr(at, end - at);
        if (line.rfind(u"M2 ", 0) == 0 || line.rfind(u"S1 ", 0) == 0)
            recordTimes.push_back(start + t);
        at = end + 1;
    }
    // The CSV lists M2's records, then S1's.
    const std::string csv = decode::ReceivedCsv(text, start);
    std::istringstream rows(csv);
    std::string row;
    std::getline(rows, row); // header
    std::vector<std::string> csvTimes;
    while (std::getline(rows, row))
        csvTimes.push_back(row.substr(0, row.find(',')));
    ASSERT_EQ(recordTimes.size(), 3u);
    ASSERT_EQ(csvTimes.size(), 3u);
    EXPECT_EQ(csvTimes[0], UtcText(recordTimes[0]));
    EXPECT_EQ(csvTimes[1], UtcText(recordTimes[2]));
    EXPECT_EQ(csvTimes[2], UtcText(recordTimes[1]));
}

TEST(IsRecordingName, ByExtensionInAnyCase) {
    for (const char* yes : {"a.wav", "/x/y/PASS.WAV", "b.flac", "c.Ogg", "d.oga", "e.opus", "f.mp3",
                            "satnogs_1_2026-03-05T10-41-00.ogg"})
        EXPECT_TRUE(IsRecordingName(yes)) << yes;
    for (const char* no : {"pass.txt", "wav", ".wav", "/dir.wav/log", "a.wav.txt", "a.wave", ""})
        EXPECT_FALSE(IsRecordingName(no)) << no;
}

TEST(RecordingStart, NameFirstElseModificationLessDuration) {
    EXPECT_EQ(RecordingStart("/rec/satnogs_9_2026-03-05T10-41-00.wav", 5000, 60), 1772707260);
    EXPECT_EQ(RecordingStart("/2026-03-05T10-41-00/pass.wav", 5000, 60), 4940);
}

} // namespace
} // namespace kestivo::recording
