// kestivo-decode as a whole, run in-process over files and descriptors:
// arguments and exit statuses, line breaks of every system, invalid UTF-8,
// input larger than one read, input and output that fail.
#include "command.h"
#include "line_rule_cases.h"

#include "kestivo/decoder.h"
#include "kestivo/value_writers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestivo::decode {
namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string TempFile(const std::string& name, const std::string& bytes) {
    // ctest runs each case as its own process, in parallel: the process id
    // keeps their files apart.
    const std::string path =
        ::testing::TempDir() + "kestivo_decode_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs the command with `standardInput` as its standard input.
Result RunOn(const std::vector<std::string>& arguments, int standardInput,
             std::ostream* output = nullptr) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::ostringstream out, err;
    const int status = Run(views, standardInput, output != nullptr ? *output : out, err);
    return {status, out.str(), err.str()};
}

// Runs the command with `input` as its standard input.
Result RunWith(const std::vector<std::string>& arguments, const std::string& input = {},
               std::ostream* output = nullptr) {
    const std::string path = TempFile("stdin", input);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const Result result = RunOn(arguments, fd, output);
    ::close(fd);
    std::filesystem::remove(path);
    return result;
}

using test::kCsvHeader;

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
                     "kestivo-decode: cannot read '--csv': No such file or directory\n"},
        // An empty name is no way to ask for standard input.
        ArgumentCase{"empty_file_name",
                     {"--csv", ""},
                     2,
                     "",
                     "kestivo-decode: FILE is an empty name (see --help)\n"},
        ArgumentCase{"empty_name_after_double_dash",
                     {"--", ""},
                     2,
                     "",
                     "kestivo-decode: FILE is an empty name (see --help)\n"},
        // Names and options in messages are escaped: every message is one line.
        ArgumentCase{"name_with_breaks",
                     {"/nonexistent/a\nb\r\u2028c\\n.txt"},
                     2,
                     "",
                     "kestivo-decode: cannot read '/nonexistent/a\\nb\\r\\u2028c\\\\n.txt': No "
                     "such file or directory\n"},
        ArgumentCase{"option_with_controls",
                     {"--x\x1b[2J\t\x7f\u0085"},
                     2,
                     "",
                     "kestivo-decode: unknown option '--x\\x1b[2J\\t\\x7f\\x85' (see --help)\n"},
        ArgumentCase{"names_not_utf8",
                     {"a\xff", "b\xc3"},
                     2,
                     "",
                     "kestivo-decode: more than one FILE given: 'a\uFFFD' and 'b\uFFFD' (see "
                     "--help)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, ReadsAFile) {
    const std::string path = TempFile("file.txt", "DA2ROV\nS1 80 40 C0 FF\n");
    const Result r = RunWith({"--csv", path}, "M2 1A2 3F4\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kCsvHeader + "S1,1,2.5,1.31072,3.93216,5.2224\n");
    std::filesystem::remove(path);
}

class LineRule : public ::testing::TestWithParam<test::LineRuleCase> {};

// Files saved on any system, and text copied out of documents, end their
// lines as the window's input box does.
TEST_P(LineRule, EndsLinesLikeTheInputBox) {
    const test::LineRuleCase& c = GetParam();
    const Result fromStdin = RunWith({"--csv"}, c.bytes);
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, test::kCsvHeader + c.csvRows);
    const std::string path = TempFile("line_rule", c.bytes);
    EXPECT_EQ(RunWith({"--csv", path}).out, test::kCsvHeader + c.csvRows);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Texts, LineRule, ::testing::ValuesIn(test::LineRuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct InputFault {
    const char* name;
    const char* open; // what standard input is: a path to open, or nothing (closed)
    std::string err;
};

void PrintTo(const InputFault& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableInput : public ::testing::TestWithParam<InputFault> {};

// Standard input that cannot be read is told like a FILE that cannot be.
TEST_P(UnreadableInput, GivesOneLineAndStatusTwo) {
    const InputFault& c = GetParam();
    const int fd = c.open != nullptr ? ::open(c.open, O_RDONLY) : -1;
    const Result r = RunOn({"--json"}, fd);
    if (fd >= 0)
        ::close(fd);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    StandardInput, UnreadableInput,
    ::testing::Values(
        InputFault{"folder", "/", "kestivo-decode: cannot read standard input: Is a directory\n"},
        InputFault{"closed", nullptr,
                   "kestivo-decode: cannot read standard input: Bad file descriptor\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream whose every write fails, like a full disk.
class FullDisk : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Run, OutputThatCannotBeWrittenGivesStatusOne) {
    for (const char* form : {"--help", "--json", "--csv"}) {
        FullDisk full;
        std::ostream out(&full);
        const Result r = RunWith({form, "-"}, "M2 1A2 3F4\n", &out);
        EXPECT_EQ(r.status, 1) << form;
        EXPECT_EQ(r.err.rfind("kestivo-decode: cannot write the output", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// A stream that throws on its first write, as a broken library might.
class Throwing : public std::streambuf {
protected:
    int_type overflow(int_type) override { throw std::runtime_error("disk on fire\nline two"); }
    std::streamsize xsputn(const char*, std::streamsize) override {
        throw std::runtime_error("disk on fire\nline two");
    }
};

TEST(Main, TellsAnythingUnexpectedInOneLineWithStatusOne) {
    Throwing throwing;
    std::ostream out(&throwing);
    out.exceptions(std::ios::badbit);
    std::ostringstream err;
    const char* argv[] = {"kestivo-decode", "--help"};
    EXPECT_EQ(Main(2, argv, -1, out, err), 1);
    EXPECT_EQ(err.str(), "kestivo-decode: unexpected failure: disk on fire\\nline two\n");

    // No program name at all is no failure.
    std::ostringstream quiet;
    const int fd = ::open("/dev/null", O_RDONLY);
    EXPECT_EQ(Main(0, argv, fd, quiet, err), 0);
    ::close(fd);
    EXPECT_EQ(quiet.str().rfind("Satellite: none\n", 0), 0u);
}

TEST(Run, HelpListsTheExitStatuses) {
    const std::string help = RunWith({"--help"}).out;
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  "})
        EXPECT_NE(help.find(status), std::string::npos) << status;
}

// Input far larger than one read: every read boundary falls somewhere else in
// a line, also between CR and LF and inside a four-byte character. Each line
// must still be one record, and the last line the call sign.
TEST(Run, ReadsInPiecesWithoutSplittingLines) {
    const std::string line = "M2 001 002 \xF0\x9F\x9B\xB0\r\n"; // 17 bytes
    const int lines = static_cast<int>(kReadChunk * 20 / line.size());
    std::string bytes;
    for (int i = 0; i < lines; ++i)
        bytes += line;
    bytes += "RU2VEZ";
    const std::string path = TempFile("large", bytes);
    const Result r = RunWith({"--json", path});
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 0);
    const std::string start = R"j({"satellite": "RU2VEZ (VEVID-E MOTHER)", "counts": {"M2": )j" +
                              std::to_string(lines) + ", \"S1\": 0,";
    EXPECT_EQ(r.out.substr(0, start.size()), start);
    EXPECT_NE(r.out.find(R"j("M2": [[1, 2, 0, 0], [1, 2, 0, 0],)j"), std::string::npos);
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
