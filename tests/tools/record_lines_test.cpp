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

TEST_P(RecordLinesTest, PrintsEachRecordOnceWhenItsLineIsDone) {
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
        // A CW decoder's stream: a record comes with the character that
        // completes its group's fields ("4" of "3F4", the last "0").
        Case{"stream_cut_per_character", &kCsvValues,
             PerCharacter(u"RU2VEZ M2 1A2 3F4 = S1 52 C4 2A 30\n"),
             "t16,M2,1,418,1012,0,0\nt33,S1,1,1.6015625,4.01408,0.86016,0.98304\n"},
        // A half line prints nothing until it ends, here with following.
        Case{"half_line_waits_for_end",
             &kCsvValues,
             {{K::NewPass, u"", "a"},
              {K::Arrived, u"M2 1A2 3", "b"},
              {K::Arrived, u"F ", "c"},
              {K::End, u"", "d"}},
             "d,M2,1,418,63,0,0\n"},
        // A separator or prosign ends its line at once: the record does not
        // wait for the next group, whose first character owes the break.
        Case{"separator_ends_the_line_at_once",
             &kCsvValues,
             {{K::NewPass, u"", "a"},
              {K::Arrived, u"M2 1A =", "b"},
              {K::Arrived, u" ", "c"},
              {K::Arrived, u"= M4 1<A", "d"},
              {K::Arrived, u"R>", "e"},
              {K::Arrived, u" S1 80 40 C0 F", "f"},
              {K::Arrived, u"F", "g"},
              {K::End, u"", "h"}},
             "b,M2,1,26,0,0,0\ne,M4,1,1,0,0,0\ng,S1,1,2.5,1.31072,3.93216,5.2224\n"},
        // A group glued to the one before prints with its own last field.
        Case{"glued_group_prints_when_whole",
             &kCsvValues,
             {{K::NewPass, u"M2 1A2 3F4S1 80 40 C0 F", "a"}, {K::Arrived, u"F", "b"}},
             "a,M2,1,418,1012,0,0\nb,S1,1,2.5,1.31072,3.93216,5.2224\n"},
        // A truncated file: the old pass's last line ends, records count from 1.
        Case{"new_pass_starts_over",
             &kCsvValues,
             {{K::NewPass, u"M2 1A2 3F4\nM2 1A2 40", "a"}, {K::NewPass, u"m2 1a2 3f4\n", "b"}},
             "a,M2,1,418,1012,0,0\nb,M2,2,418,64,0,0\nb,M2,1,418,1012,0,0\n"},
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

// The window keeps 100 records a table; a followed stream prints every
// record, numbered on however many came before.
TEST(RecordLines, PrintsEveryRecordPastTheTablesLimit) {
    RecordLines lines(&kCsvValues);
    std::string out = lines.NewPass(u"", "a");
    for (int i = 1; i <= 40000; ++i)
        out += lines.Arrived(i % 2 != 0 ? u"M6 000 012 3\n" : u"M2 1A2 3F4 M6 001 002 ", "b");
    out += lines.End("c");
    EXPECT_NE(out.find("b,M2,100,418,1012,0,0\n"), std::string::npos);
    EXPECT_NE(out.find("b,M2,101,418,1012,0,0\n"), std::string::npos);
    // Past the window's 16-bit M6 count as well.
    EXPECT_NE(out.find("b,M6,32768,"), std::string::npos);
    EXPECT_TRUE(out.ends_with("b,M6,39999,0,18,3,0\nb,M2,20000,418,1012,0,0\n"
                              "c,M6,40000,1,2,0,0\n"))
        << out.substr(out.size() - 200);
}

} // namespace
} // namespace kestivo::decode
