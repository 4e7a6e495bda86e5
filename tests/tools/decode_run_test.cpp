// kestivo-decode as a whole, run in-process over string streams and files:
// arguments and exit statuses, line breaks of every system, invalid UTF-8.
#include "report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestivo::decode {
namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunWith(std::vector<std::string> arguments, const std::string& input = {}) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = Run(views, in, out, err);
    return {status, out.str(), err.str()};
}

std::string TempFile(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "kestivo_decode_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

const std::string kCsvHeader = "tag,record,field0,field1,field2,field3\n";

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string outStart; // what standard output begins with
    std::string err;      // the whole standard error
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, GiveStatusAndMessages) {
    const ArgumentCase& c = GetParam();
    const Result r = RunWith(c.arguments, "M2 1A2 3F4\n");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
    if (c.status != 0) {
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(
        ArgumentCase{"no_file_reads_stdin", {"--csv"}, 0, kCsvHeader + "M2,1,418,1012,0,0\n", ""},
        ArgumentCase{"dash_reads_stdin",
                     {"-", "--json"},
                     0,
                     R"j({"satellite": "", "counts": {"M2": 1,)j",
                     ""},
        ArgumentCase{"report_by_default", {}, 0, "Satellite: none\nCounts: M2 1, S1 0", ""},
        ArgumentCase{"repeated_form", {"--csv", "--csv"}, 0, kCsvHeader, ""},
        ArgumentCase{"help", {"--help"}, 0, "Usage: kestivo-decode [--csv | --json] [FILE]\n", ""},
        ArgumentCase{
            "short_help_wins_over_later_faults", {"-h", "--bogus", "a", "b"}, 0, "Usage:", ""},
        ArgumentCase{"version_wins_over_later_faults",
                     {"--version", "--bogus", "a", "b"},
                     0,
                     "kestivo-decode ",
                     ""},
        ArgumentCase{"unknown_option",
                     {"--xml"},
                     2,
                     "",
                     "kestivo-decode: unknown option '--xml' (see --help)\n"},
        ArgumentCase{"unknown_short_option",
                     {"-c"},
                     2,
                     "",
                     "kestivo-decode: unknown option '-c' (see --help)\n"},
        ArgumentCase{"two_files",
                     {"a.txt", "-"},
                     2,
                     "",
                     "kestivo-decode: more than one FILE given: 'a.txt' and '-' (see --help)\n"},
        ArgumentCase{"csv_and_json",
                     {"--json", "--csv"},
                     2,
                     "",
                     "kestivo-decode: --csv and --json cannot be used together (see --help)\n"},
        ArgumentCase{"missing_file",
                     {"/nonexistent/pass.txt"},
                     2,
                     "",
                     "kestivo-decode: cannot read '/nonexistent/pass.txt': No such file or "
                     "directory\n"},
        ArgumentCase{
            "directory", {"/"}, 2, "", "kestivo-decode: cannot read '/': Is a directory\n"},
        // After "--" a name that starts with a dash is a file.
        ArgumentCase{"dash_name_after_double_dash",
                     {"--", "--csv"},
                     2,
                     "",
                     "kestivo-decode: cannot read '--csv': No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, ReadsAFile) {
    const std::string path = TempFile("file.txt", "DA2ROV\nS1 80 40 C0 FF\n");
    const Result r = RunWith({"--csv", path}, "M2 1A2 3F4\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kCsvHeader + "S1,1,2.5,1.31072,3.93216,5.2224\n");
    std::filesystem::remove(path);
}

struct LineBreakCase {
    const char* name;
    std::string input;
    std::string csvRows;
};

void PrintTo(const LineBreakCase& c, std::ostream* os) {
    *os << c.name;
}

class LineBreaks : public ::testing::TestWithParam<LineBreakCase> {};

// The decoder itself splits only at CR LF; the tool must accept files saved
// with any line ending and hand them over as the input box would.
TEST_P(LineBreaks, EndLinesLikeTheInputBox) {
    const Result r = RunWith({"--csv"}, GetParam().input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kCsvHeader + GetParam().csvRows);
}

const std::string kTwoRows = "M2,1,418,1012,0,0\nS1,1,2.5,1.31072,3.93216,5.2224\n";

INSTANTIATE_TEST_SUITE_P(
    Endings, LineBreaks,
    ::testing::Values(
        LineBreakCase{"crlf", "M2 1A2 3F4\r\nS1 80 40 C0 FF\r\n", kTwoRows},
        LineBreakCase{"unix_lf", "M2 1A2 3F4\nS1 80 40 C0 FF\n", kTwoRows},
        LineBreakCase{"old_mac_cr", "M2 1A2 3F4\rS1 80 40 C0 FF\r", kTwoRows},
        LineBreakCase{"no_final_break", "M2 1A2 3F4\nS1 80 40 C0 FF", kTwoRows},
        LineBreakCase{"mixed", "M2 1A2 3F4\rS1 80 40 C0 FF\nm2 001 002\r\ns1 01",
                      "M2,1,418,1012,0,0\nM2,2,1,2,0,0\nS1,1,2.5,1.31072,3.93216,5.2224\n"
                      "S1,2,0.01953125,0,0,0\n"},
        // CR CR LF is a lone CR and then a pair: an empty line between.
        LineBreakCase{"blank_lines", "\r\r\nM2 1A2 3F4\n\n\r\rS1 80 40 C0 FF\r\r\n", kTwoRows},
        LineBreakCase{"byte_order_mark", "\xEF\xBB\xBFM2 1A2 3F4\nS1 80 40 C0 FF\n", kTwoRows},
        // A break inside a field ends the line: nothing runs on.
        LineBreakCase{"break_splits_a_line", "M2 1A\n2 3F4\n", "M2,1,26,0,0,0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JoinLinesWithCrLf, TurnsEveryBreakIntoOnePair) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a", u"a"},
        {u"\n", u"\r\n"},
        {u"\r", u"\r\n"},
        {u"\r\n", u"\r\n"},
        {u"a\nb\rc\r\nd", u"a\r\nb\r\nc\r\nd"},
        {u"\n\r", u"\r\n\r\n"},   // LF then a lone CR: two breaks
        {u"\r\r\n", u"\r\n\r\n"}, // lone CR then a pair
        {u"\r\n\n", u"\r\n\r\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(JoinLinesWithCrLf(in), out);
}

struct Utf8Case {
    const char* name;
    std::string input;
    std::string jsonStart;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class InvalidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// Broken bytes become U+FFFD: they spoil their own line at most.
TEST_P(InvalidUtf8, DecodesWithReplacementCharacters) {
    const Result r = RunWith({"--json"}, GetParam().input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, GetParam().jsonStart.size()), GetParam().jsonStart);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, InvalidUtf8,
    ::testing::Values(
        // A stray byte before a tag: the line is no longer tagged.
        Utf8Case{"before_tag", "RU2VEZ\n\xFFM2 1A2 3F4\nM2 001 002\n",
                 R"j({"satellite": "RU2VEZ (VEVID-E MOTHER)", "counts": {"M2": 1, )j"},
        // Inside a field: the digits before it count.
        Utf8Case{"inside_field", "S1 8\xC3 40\n",
                 R"j({"satellite": "", "counts": {"M2": 0, "S1": 1, "M4": 0, "S2": 0, "M6": 0}, )j"
                 R"j("records": {"M2": [], "S1": [[0.15625, 1.31072, 0, 0]])j"},
        // A cut multi-byte sequence inside a call sign.
        Utf8Case{"inside_call_sign", "DA2\xE2\x82ROV\nRU2VEZ\nDA2\xF0\x9FROV\n",
                 R"j({"satellite": "RU2VEZ (VEVID-E MOTHER)", )j"},
        // Surrogate code points and overlong forms encoded in UTF-8.
        Utf8Case{
            "surrogates_and_overlong", "\xED\xA0\x80\xC0\xAF\nM6 001 002 3\n\xF4\x90\x80\x80",
            R"j({"satellite": "", "counts": {"M2": 0, "S1": 0, "M4": 0, "S2": 0, "M6": 1}, )j"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::decode
