#include "report.h"

#include "kestivo/channel_map.h"
#include "kestivo/decoder.h"
#include "kestivo/number_text.h"
#include "kestivo/utf.h"
#include "kestivo/version.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <vector>

namespace kestivo::decode {

namespace {

constexpr std::string_view kProgram = "kestivo-decode";

void AppendQuoted(std::string& out, std::string_view text) {
    out += '\'';
    out += text;
    out += '\'';
}

// Records 1 up to the smaller of the count and 100, as text rows.
template <typename Row> void ForEachStoredRecord(const TelemetryState& state, Tag tag, Row row) {
    const int stored = state.StoredRecords(tag);
    for (int n = 1; n <= stored; ++n)
        row(n, state.Table(tag).Record(n));
}

std::string ValueText(const Channel& channel, double value) {
    const std::u16string text =
        channel.form == ValueForm::TwoDecimals ? TwoDecimalText(value) : PlainNumberText(value);
    return Utf16ToUtf8(text);
}

std::string ColumnHeading(const Channel& channel) {
    std::string heading = Utf16ToUtf8(channel.caption);
    if (!channel.unit.empty()) {
        heading += " (";
        heading += Utf16ToUtf8(channel.unit);
        heading += ')';
    }
    return heading;
}

void AppendRightAligned(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out += text;
}

std::string CountLine(const TelemetryState& state, Tag tag) {
    const std::int32_t count = state.Count(tag);
    std::string line = TagName(tag);
    if (count == 0)
        return line + ": no lines\n";
    line += ": " + std::to_string(count) + (count == 1 ? " line" : " lines");
    if (count > TelemetryTable::kRecordCount)
        line += ", records 1 to " + std::to_string(TelemetryTable::kRecordCount) + " kept";
    return line + '\n';
}

// One table as aligned columns: the record number, then one column for each
// displayed channel of the table, in channel order.
void AppendTableReport(std::string& out, const TelemetryState& state, Tag tag) {
    out += CountLine(state, tag);
    const int stored = state.StoredRecords(tag);
    if (stored == 0)
        return;

    std::vector<const Channel*> channels;
    for (const Channel& channel : ChannelMap)
        if (channel.table == tag && channel.form != ValueForm::None)
            channels.push_back(&channel);

    // cells[row][column]; row 0 holds the headings, column 0 the record number.
    std::vector<std::vector<std::string>> cells;
    cells.emplace_back();
    cells[0].push_back("Record");
    for (const Channel* channel : channels)
        cells[0].push_back(ColumnHeading(*channel));
    ForEachStoredRecord(state, tag, [&](int n, const TelemetryRecord& record) {
        std::vector<std::string> row{std::to_string(n)};
        for (const Channel* channel : channels)
            row.push_back(
                ValueText(*channel, record.field[static_cast<std::size_t>(channel->field)]));
        cells.push_back(std::move(row));
    });

    std::vector<std::size_t> widths(cells[0].size(), 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += "  ";
            AppendRightAligned(out, row[c], widths[c]);
        }
        out += '\n';
    }
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        problem = std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    if (failed)
        problem = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

} // namespace

ParsedArguments ParseArguments(std::span<const std::string_view> arguments) {
    ParsedArguments result;
    bool csv = false;
    bool json = false;
    bool haveFile = false;
    bool optionsEnded = false;
    for (const std::string_view argument : arguments) {
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                result.options.help = true;
                return result;
            } else if (argument == "--version") {
                result.options.version = true;
                return result;
            } else if (argument == "--csv") {
                csv = true;
            } else if (argument == "--json") {
                json = true;
            } else {
                result.error = "unknown option ";
                AppendQuoted(result.error, argument);
                return result;
            }
            continue;
        }
        if (haveFile) {
            result.error = "more than one FILE given: ";
            AppendQuoted(result.error, result.options.file);
            result.error += " and ";
            AppendQuoted(result.error, argument);
            return result;
        }
        haveFile = true;
        result.options.file = argument;
    }
    if (csv && json) {
        result.error = "--csv and --json cannot be used together";
        return result;
    }
    result.options.form = csv ? OutputForm::Csv : json ? OutputForm::Json : OutputForm::Report;
    return result;
}

std::string UsageText() {
    return "Usage: kestivo-decode [--csv | --json] [FILE]\n"
           "Decodes the CW telemetry text of a VEVID-E pass the way the Kestivo window\n"
           "does and prints the decoded tables.\n"
           "\n"
           "FILE is UTF-8 text, one telemetry group or call sign per line; CR LF, LF and\n"
           "CR all end a line. Without FILE, or with FILE '-', standard input is read.\n"
           "\n"
           "  (no option)  a readable report: satellite, line counts and, per table,\n"
           "               the kept records with the captions and units of the window\n"
           "  --csv        tag,record,field0,field1,field2,field3, one row per record\n"
           "  --json       satellite, counts and the records of every table\n"
           "  -h, --help   show this text\n"
           "  --version    show the version\n"
           "\n"
           "CSV and JSON numbers read back to exactly the decoded values.\n"
           "Exit status: 0 on success, 2 for a usage error or an unreadable FILE.\n";
}

std::string VersionLine() {
    return std::string(kProgram) + ' ' + kVersion + '\n';
}

std::u16string JoinLinesWithCrLf(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatReport(const TelemetryState& state) {
    std::string out = "Satellite: ";
    out += state.SatelliteLabel.empty() ? std::string("none") : Utf16ToUtf8(state.SatelliteLabel);
    out += "\nCounts:";
    for (Tag tag : kAllTags) {
        out += tag == kAllTags.front() ? " " : ", ";
        out += TagName(tag);
        out += ' ';
        out += std::to_string(state.Count(tag));
    }
    out += '\n';
    for (Tag tag : kAllTags) {
        out += '\n';
        AppendTableReport(out, state, tag);
    }
    return out;
}

std::string FormatCsv(const TelemetryState& state) {
    std::string out = "tag,record,field0,field1,field2,field3\n";
    for (Tag tag : kAllTags) {
        ForEachStoredRecord(state, tag, [&](int n, const TelemetryRecord& record) {
            out += TagName(tag);
            out += ',';
            out += std::to_string(n);
            for (double value : record.field) {
                out += ',';
                out += RoundTripText(value);
            }
            out += '\n';
        });
    }
    return out;
}

std::string FormatJson(const TelemetryState& state) {
    std::string out = "{\"satellite\": ";
    out += JsonString(Utf16ToUtf8(state.SatelliteLabel));
    out += ", \"counts\": {";
    for (Tag tag : kAllTags) {
        if (tag != kAllTags.front())
            out += ", ";
        out += '"';
        out += TagName(tag);
        out += "\": ";
        out += std::to_string(state.Count(tag));
    }
    out += "}, \"records\": {";
    for (Tag tag : kAllTags) {
        if (tag != kAllTags.front())
            out += ", ";
        out += '"';
        out += TagName(tag);
        out += "\": [";
        ForEachStoredRecord(state, tag, [&](int n, const TelemetryRecord& record) {
            out += n == 1 ? "[" : ", [";
            for (std::size_t f = 0; f < record.field.size(); ++f) {
                if (f != 0)
                    out += ", ";
                out += RoundTripText(record.field[f]);
            }
            out += ']';
        });
        out += ']';
    }
    out += "}}\n";
    return out;
}

std::string JsonString(std::string_view utf8) {
    // Through UTF-16 and back, so that invalid input leaves as U+FFFD.
    const std::string text = Utf16ToUtf8(Utf8ToUtf16(utf8));
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

int Run(std::span<const std::string_view> arguments, std::istream& in, std::ostream& out,
        std::ostream& err) {
    const ParsedArguments parsed = ParseArguments(arguments);
    if (!parsed.error.empty()) {
        err << kProgram << ": " << parsed.error << " (see --help)\n";
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        out << UsageText();
        return 0;
    }
    if (options.version) {
        out << VersionLine();
        return 0;
    }

    std::string bytes;
    if (options.file.empty() || options.file == "-") {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err << kProgram << ": cannot read standard input\n";
            return 2;
        }
    } else {
        std::string problem;
        if (!ReadWholeFile(options.file, bytes, problem)) {
            err << kProgram << ": cannot read '" << options.file << "': " << problem << '\n';
            return 2;
        }
    }

    std::u16string text = Utf8ToUtf16(bytes);
    if (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1); // byte order mark written by some editors
    TelemetryState state;
    DecodeTelemetryText(state, JoinLinesWithCrLf(text));

    switch (options.form) {
    case OutputForm::Report:
        out << FormatReport(state);
        break;
    case OutputForm::Csv:
        out << FormatCsv(state);
        break;
    case OutputForm::Json:
        out << FormatJson(state);
        break;
    }
    out.flush();
    if (!out) {
        err << kProgram << ": cannot write the output\n";
        return 1;
    }
    return 0;
}

} // namespace kestivo::decode
