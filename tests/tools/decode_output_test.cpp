// The three output forms of kestivo-decode on small texts, compared as whole
// strings, and the exactness of the numbers in CSV and JSON.
#include "report.h"

#include "kestivo/decoder.h"
#include "kestivo/field_layout.h"
#include "kestivo/value_writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kestivo::decode {
namespace {

// One decoded text together with the exact report, CSV and JSON it must produce.
struct OutputCase {
    const char* name;
    std::u16string text; // as the decoder gets it: CR LF between lines
    std::string report;
    std::string csv;
    std::string json;
};

// Lets gtest name a failing case by its name instead of printing all of its fields.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class Outputs : public ::testing::TestWithParam<OutputCase> {};

// Decodes once into a fresh state, then renders all three forms from that same state; each must
// match to the byte.
TEST_P(Outputs, MatchExactly) {
    const OutputCase& c = GetParam();
    TelemetryState state;
    DecodeTelemetryText(state, c.text);
    EXPECT_EQ(FormatReport(state), c.report);
    EXPECT_EQ(FormatCsv(state), c.csv);
    EXPECT_EQ(FormatJson(state), c.json);
}

// The report rounds values to two decimals in right-aligned columns, while CSV and JSON print them
// in full, so S2's 6.015625 shows as 6.02. In the third text the unknown XX line is skipped, the
// short S1 line gets 0 for its missing fields, and the later call sign replaces the earlier one.
INSTANTIATE_TEST_SUITE_P(
    Texts, Outputs,
    ::testing::Values(
        OutputCase{
            "empty", u"",
            "Satellite: none\n"
            "Counts: M2 0, S1 0, M4 0, S2 0, M6 0\n"
            "\nM2: no lines\n\nS1: no lines\n\nM4: no lines\n\nS2: no lines\n"
            "\nM6: no lines\n",
            "tag,record,field0,field1,field2,field3\n",
            R"j({"satellite": "", "counts": {"M2": 0, "S1": 0, "M4": 0, "S2": 0, "M6": 0}, )j"
            R"j("records": {"M2": [], "S1": [], "M4": [], "S2": [], "M6": []}})j"
            "\n"},
        // One line of every tag, lower case and spaces as typed by hand.
        OutputCase{"every_tag",
                   u"RU2VEZ\r\nM2 1A2 3F4\r\nS1 80 40 C0 FF\r\nm4 003 01f\r\n"
                   u"S2 9A 21 8C D2\r\nM6 000 012 3",
                   R"j(Satellite: RU2VEZ (VEVID-E MOTHER)
Counts: M2 1, S1 1, M4 1, S2 1, M6 1

M2: 1 line
  Record  Satellite Time  Satellite Time
       1             418            1012

S1: 1 line
  Record  RSSI  GPS Data X  GPS Data Y  GPS Data Z
       1  2.50        1.31        3.93        5.22

M4: 1 line
  Record  Resets COMM  RX Cmds Count
       1            3             31

S2: 1 line
  Record  Total Voltage (V)  Total Current (mA)  Sub CPU Voltage (V)  Li-Ion Bat Voltage (V)
       1               6.02              976.56                 5.47                    4.10

M6: 1 line
  Record  Sat Condition 1  Sat Condition 2  Operation Mode
       1                0               18               3
)j",
                   "tag,record,field0,field1,field2,field3\n"
                   "M2,1,418,1012,0,0\n"
                   "S1,1,2.5,1.31072,3.93216,5.2224\n"
                   "M4,1,3,31,0,0\n"
                   "S2,1,6.015625,976.5625,5.46875,4.1015625\n"
                   "M6,1,0,18,3,0\n",
                   R"j({"satellite": "RU2VEZ (VEVID-E MOTHER)", )j"
                   R"j("counts": {"M2": 1, "S1": 1, "M4": 1, "S2": 1, "M6": 1}, )j"
                   R"j("records": {"M2": [[418, 1012, 0, 0]], )j"
                   R"j("S1": [[2.5, 1.31072, 3.93216, 5.2224]], "M4": [[3, 31, 0, 0]], )j"
                   R"j("S2": [[6.015625, 976.5625, 5.46875, 4.1015625]], "M6": [[0, 18, 3, 0]]}})j"
                   "\n"},
        // A short line, an unknown tag, the daughter's call sign last.
        OutputCase{
            "short_and_unknown_lines", u"RU2VEZ\r\nS1 80\r\ns1 00 ff 01 10\r\nXX 123\r\nDA2ROV",
            R"j(Satellite: DA2ROV (VEVID-E DAUGHTER)
Counts: M2 0, S1 2, M4 0, S2 0, M6 0

M2: no lines

S1: 2 lines
  Record  RSSI  GPS Data X  GPS Data Y  GPS Data Z
       1  2.50        0.00        0.00        0.00
       2  0.00        5.22        0.02        0.33

M4: no lines

S2: no lines

M6: no lines
)j",
            "tag,record,field0,field1,field2,field3\n"
            "S1,1,2.5,0,0,0\n"
            "S1,2,0,5.2224,0.02048,0.32768\n",
            R"j({"satellite": "DA2ROV (VEVID-E DAUGHTER)", )j"
            R"j("counts": {"M2": 0, "S1": 2, "M4": 0, "S2": 0, "M6": 0}, )j"
            R"j("records": {"M2": [], "S1": [[2.5, 0, 0, 0], [0, 5.2224, 0.02048, 0.32768]], )j"
            R"j("M4": [], "S2": [], "M6": []}})j"
            "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Joins `times` copies of the line with CR LF between them and none after the last; a count of
// zero or less gives an empty text.
std::u16string RepeatedLines(std::u16string_view line, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) {
        if (i != 0)
            text += u"\r\n";
        text += line;
    }
    return text;
}

// Counts matches of part, overlapping ones included, because each search resumes one position past
// the previous match start.
std::size_t Occurrences(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A count past 100 is shown as it is, but only the 100 kept records are listed.
TEST(Outputs, ListOnlyTheHundredKeptRecords) {
    TelemetryState state;
    // 101 lines are one more than the 100 records the state keeps.
    DecodeTelemetryText(state, RepeatedLines(u"M2 001 002", 101));

    const std::string report = FormatReport(state);
    EXPECT_NE(report.find("\nM2: 101 lines, records 1 to 100 kept\n"), std::string::npos);
    // Record 100 still shows 1 and 2 in its columns, but no row for record 101 appears.
    EXPECT_NE(report.find("\n     100               1               2\n"), std::string::npos);
    EXPECT_EQ(report.find("\n     101  "), std::string::npos);

    const std::string csv = FormatCsv(state);
    // Each data row follows a newline, so matching "\nM2," counts rows and never the header.
    EXPECT_EQ(Occurrences(csv, "\nM2,"), 100u);
    EXPECT_NE(csv.find("\nM2,100,1,2,0,0\n"), std::string::npos);

    const std::string json = FormatJson(state);
    // The count reports all 101 lines seen, while only 100 arrays are listed.
    EXPECT_NE(json.find(R"j("M2": 101)j"), std::string::npos);
    EXPECT_EQ(Occurrences(json, "[1, 2, 0, 0]"), 100u);
}

// A satellite label and the JSON string literal it must become.
struct EscapeCase {
    std::u16string label;
    std::string json;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.json;
}

class JsonLabel : public ::testing::TestWithParam<EscapeCase> {};

// The label reaches JSON through the same path as a decoded one.
TEST_P(JsonLabel, IsEscaped) {
    // Sets the label directly instead of decoding a call sign. Only the start of the JSON is
    // compared, because that is where the label is written.
    TelemetryState state;
    state.SatelliteLabel = GetParam().label;
    const std::string json = FormatJson(state);
    const std::string start = "{\"satellite\": " + GetParam().json + ", \"counts\": ";
    EXPECT_EQ(json.substr(0, start.size()), start);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, JsonLabel,
    ::testing::Values(
        EscapeCase{u"RU2VEZ (VEVID-E MOTHER)", R"j("RU2VEZ (VEVID-E MOTHER)")j"},
        EscapeCase{u"say \"hi\" \\ now", R"j("say \"hi\" \\ now")j"},
        EscapeCase{u"a\nb\rc\td\be\ff", R"j("a\nb\rc\td\be\ff")j"},
        EscapeCase{std::u16string(u"x\x01y") + u'\0' + u"\x1f", R"j("x\u0001y\u0000\u001f")j"},
        EscapeCase{u"/\x7f", "\"/\x7f\""},
        // Non-ASCII stays as UTF-8; a lone surrogate becomes U+FFFD.
        EscapeCase{u"\u00e9\u2028\U0001F6F0", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x9B\xB0\""},
        EscapeCase{u"a\xD800z", "\"a\xEF\xBF\xBDz\""}));

TEST(JsonString, ReplacesInvalidUtf8) {
    // JsonString takes bytes, not UTF-16. The invalid byte becomes the UTF-8 form of U+FFFD, and
    // the quote after it is still escaped.
    EXPECT_EQ(JsonString("a\xFF\"b"), "\"a\xEF\xBF\xBD\\\"b\"");
}

// Every scaled value a field can hold, read back from the text forms.
class NumbersReadBack : public ::testing::Test {
protected:
    // Writes 100 hex lines per tag and decodes them once. It then flattens every stored field into
    // `expected`, in the same order that both text forms print them.
    void SetUp() override {
        // 100 lines per tag; the raw values walk the whole range of each field
        // (a step of 37 visits every residue modulo 256 and many of 4096).
        std::u16string text;
        const char* const digits = "0123456789ABCDEF";
        for (Tag tag : kAllTags) {
            for (int line = 0; line < 100; ++line) {
                std::string ascii = TagName(tag);
                for (const FieldSpec& entry : FieldsOf(tag)) {
                    const int raw = (line * 37 + entry.field * 91) % (entry.maxRaw + 1);
                    std::string field(static_cast<std::size_t>(entry.length), '0');
                    // Fills the field right to left with exactly `length` hex digits, keeping the
                    // leading zeros, so 165 at length 3 becomes "0A5".
                    for (int i = entry.length - 1, v = raw; i >= 0; --i, v /= 16)
                        field[static_cast<std::size_t>(i)] = digits[v % 16];
                    ascii += field;
                }
                // The ASCII bytes widen one-to-one into UTF-16 code units.
                text.append(ascii.begin(), ascii.end());
                text += u"\r\n";
            }
        }
        DecodeTelemetryText(state, text);
        for (Tag tag : kAllTags) {
            // Every tag must keep all 100 lines, or the tokens read back would not line up with
            // `expected`.
            ASSERT_EQ(state.StoredRecords(tag), 100);
            for (int n = 1; n <= 100; ++n)
                for (double v : state.Table(tag).Record(n).field)
                    expected.push_back(v);
        }
    }

    // strtod must consume the whole token and give exactly the stored double.
    void ExpectSame(const std::vector<std::string>& tokens) {
        // A count mismatch stops the test here, before expected[i] could be read past its end.
        ASSERT_EQ(tokens.size(), expected.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            char* end = nullptr;
            const double back = std::strtod(tokens[i].c_str(), &end);
            // Any leftover character means the token held trailing text or more than one number.
            EXPECT_EQ(*end, '\0') << tokens[i];
            // Exact equality with no tolerance: the printed digits must parse back to the very
            // same double.
            EXPECT_EQ(back, expected[i]) << "token " << i << ": " << tokens[i];
        }
    }

    TelemetryState state;
    std::vector<double> expected; // tables in tag order, records 1 to 100, fields 0 to 3
};

TEST_F(NumbersReadBack, FromCsv) {
    const std::string csv = FormatCsv(state);
    std::vector<std::string> tokens;
    // Skips the header line; each pass of the loop then takes one row, up to its newline.
    std::size_t at = csv.find('\n') + 1; // past the header
    while (at < csv.size()) {
        const std::size_t end = csv.find('\n', at);
        const std::string row = csv.substr(at, end - at);
        at = end + 1;
        // tag,record,field0..field3
        std::size_t from = row.find(',', row.find(',') + 1) + 1;
        for (int f = 0; f < 4; ++f) {
            // The last field has no comma after it, so find gives npos and substr takes the rest
            // of the row.
            const std::size_t comma = row.find(',', from);
            tokens.push_back(row.substr(from, comma - from));
            from = comma + 1;
        }
    }
    ExpectSame(tokens);
}

TEST_F(NumbersReadBack, FromJson) {
    const std::string json = FormatJson(state);
    std::vector<std::string> tokens;
    // Every number inside the innermost brackets of "records".
    std::size_t at = json.find("\"records\"");
    ASSERT_NE(at, std::string::npos);
    // A bracket followed by another bracket opens an outer list, and one followed by ']' is an
    // empty list; both are skipped so that only arrays of numbers are read.
    while ((at = json.find('[', at)) != std::string::npos) {
        if (json[at + 1] == '[' || json[at + 1] == ']') {
            ++at;
            continue;
        }
        const std::size_t close = json.find(']', at);
        // Numbers are separated by ", ", and the last has none after it, so substr up to npos
        // takes the rest.
        std::string inner = json.substr(at + 1, close - at - 1);
        for (std::size_t from = 0;;) {
            const std::size_t comma = inner.find(", ", from);
            tokens.push_back(inner.substr(from, comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 2;
        }
        // Resumes from the closing bracket, so the next search finds the following array.
        at = close;
    }
    ExpectSame(tokens);
}

} // namespace
} // namespace kestivo::decode

namespace kestivo {
namespace {

// The one table of value forms: an option or an extension finds its row, and
// each row's writer is the form kestivo-decode prints under its option.
TEST(ValueFormats, OptionsAndExtensionsFindTheirRow) {
    // Each key is looked up either as a command-line option or as a file extension. The case gives
    // the row expected back, or nullptr for no match.
    struct Case {
        std::string_view key;
        bool option; // else an extension
        const ValueFormat* row;
    };
    // Options match exactly, with case and dashes. Extensions ignore case but take no leading dot.
    // A prefix or an empty key finds nothing.
    const Case cases[] = {
        {"--csv", true, &kCsvValues}, {"--json", true, &kJsonValues}, {"--JSON", true, nullptr},
        {"csv", true, nullptr},       {"csv", false, &kCsvValues},    {"JsOn", false, &kJsonValues},
        {".json", false, nullptr},    {"jso", false, nullptr},        {"", false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.option ? ValueFormatByOption(c.key) : ValueFormatByExtension(c.key), c.row)
            << c.key;
}

// Every row must be found again by its own option and extension, carry a name and a description,
// and have a writer that outputs something even for an empty state.
TEST(ValueFormats, EveryRowIsComplete) {
    for (const ValueFormat* format : kValueFormats) {
        EXPECT_EQ(ValueFormatByOption(format->option), format);
        EXPECT_EQ(ValueFormatByExtension(format->extension), format);
        EXPECT_FALSE(format->name.empty());
        EXPECT_FALSE(format->description.empty());
        ASSERT_NE(format->write, nullptr);
        EXPECT_FALSE(format->write(TelemetryState{}).empty()) << format->name;
    }
}

} // namespace
} // namespace kestivo
