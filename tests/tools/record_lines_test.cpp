// kestivo-decode --follow's record lines: which records one arrival of text
// prints, when, and with which arrival time, however the text is cut.
#include "record_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestivo::decode {
namespace {

struct Step {
    enum class Kind { NewPass, Arrived, End } kind;
    std::u16string text;
    std::string receivedUtc;
};

using K = Step::Kind;

// Each character of `text` arriving on its own, at the times "t0", "t1", ...
std::vector<Step> PerCharacter(std::u16string_view text) {
    std::vector<Step> steps{{K::NewPass, u"", "start"}};
    for (std::size_t i = 0; i < text.size(); ++i)
        steps.push_back({K::Arrived, std::u16string(1, text[i]), "t" + std::to_string(i)});
    return steps;
}

std::string Play(const ValueFormat* form, const std::vector<Step>& steps) {
    RecordLines lines(form);
    std::string out = lines.Header();
    for (const Step& step : steps) {
        switch (step.kind) {
        case K::NewPass:
            out += lines.NewPass(step.text, step.receivedUtc);
            break;
        case K::Arrived:
            out += lines.Arrived(step.text, step.receivedUtc);
            break;
        case K::End:
            out += lines.End(step.receivedUtc);
            break;
        }
    }
    return out;
}

constexpr const char* kHeader = "received_utc,tag,record,field0,field1,field2,field3\n";

struct Case {
    const char* name;
    const ValueFormat* form;
    std::vector<Step> steps;
    std::string expected; // after the header, if any
};

class RecordLinesTest : public ::testing::TestWithParam<Case> {};

TEST_P(RecordLinesTest, PrintsEachStoredRecordOnceWhenItsLineEnds) {
    const Case& c = GetParam();
    const std::string header = c.form == &kJsonValues ? "" : kHeader;
    EXPECT_EQ(Play(c.form, c.steps), header + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLinesTest,
    ::testing::Values(
        Case{"received_lines",
             &kCsvValues,
             {{K::NewPass, u"RU2VEZ\nM2 1A2 3F4\n", "a"}, {K::Arrived, u"S1 52 C4 2A 30\n", "b"}},
             "a,M2,1,418,1012,0,0\nb,S1,1,1.6015625,4.01408,0.86016,0.98304\n"},
        // A CW decoder's stream: the line maker ends the M2 line before the
        // S1 group, so the record comes with the arrival of that group's "S".
        Case{"stream_cut_per_character", &kCsvValues,
             PerCharacter(u"RU2VEZ M2 1A2 3F4 = S1 52 C4 2A 30\n"),
             "t20,M2,1,418,1012,0,0\nt34,S1,1,1.6015625,4.01408,0.86016,0.98304\n"},
        // A half line prints nothing until it ends, here with following.
        Case{"half_line_waits_for_end",
             &kCsvValues,
             {{K::NewPass, u"", "a"},
              {K::Arrived, u"M2 1A2 3F", "b"},
              {K::Arrived, u"4", "c"},
              {K::End, u"", "d"}},
             "d,M2,1,418,1012,0,0\n"},
        // A truncated file: the old pass's last line ends, records count from 1.
        Case{"new_pass_starts_over",
             &kCsvValues,
             {{K::NewPass, u"M2 1A2 3F4\nM2 1A2 40C", "a"}, {K::NewPass, u"m2 1a2 3f4\n", "b"}},
             "a,M2,1,418,1012,0,0\nb,M2,2,418,1036,0,0\nb,M2,1,418,1012,0,0\n"},
        Case{"json_lines",
             &kJsonValues,
             {{K::NewPass, u"M2 1A2 3F4\n", "2026-01-02T03:04:05.006Z"}},
             "{\"received_utc\": \"2026-01-02T03:04:05.006Z\", \"tag\": \"M2\", \"record\": 1, "
             "\"fields\": [418, 1012, 0, 0]}\n"},
        // No form chosen prints CSV, and the window's report form has no rows.
        Case{"report_form_prints_csv",
             nullptr,
             {{K::NewPass, u"M6 0A1 3F2 2\n", "a"}},
             "a,M6,1,161,1010,2,0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordLines, PrintsOnlyTheStoredRecordsOfATable) {
    std::u16string text;
    for (int i = 0; i < 105; ++i)
        text += u"M2 1A2 3F4\n";
    const std::string out = Play(&kCsvValues, {{K::NewPass, text, "a"}});
    EXPECT_NE(out.find("a,M2,100,418,1012,0,0\n"), std::string::npos);
    EXPECT_EQ(out.find("a,M2,101,"), std::string::npos);
}

} // namespace
} // namespace kestivo::decode
