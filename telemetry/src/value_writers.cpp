/*
 * Writes a TelemetryState as CSV or JSON text, and looks up a ValueFormat by option or by file
 * extension. Both writers walk the tags in kAllTags order and visit each stored record through
 * ForEachStoredRecord, turning every field into RoundTripText. The JSON writer also puts out the
 * satellite label and each tag's count.
 */
#include "kestivo/value_writers.h"

#include "kestivo/number_text.h"
#include "kestivo/utf.h"

#include <algorithm>
#include <cstdio>

namespace kestivo {

// Each field is preceded by a comma, so the result continues a row that already holds the tag and
// record columns.
std::string CsvFields(const TelemetryRecord& record) {
    std::string out;
    for (double value : record.field) {
        out += ',';
        out += RoundTripText(value);
    }
    return out;
}

std::string JsonFields(const TelemetryRecord& record) {
    std::string out = "[";
    for (std::size_t f = 0; f < record.field.size(); ++f) {
        if (f != 0)
            out += ", ";
        out += RoundTripText(record.field[f]);
    }
    out += ']';
    return out;
}

std::string FormatCsv(const TelemetryState& state) {
    std::string out = "tag,record,field0,field1,field2,field3\n";
    for (Tag tag : kAllTags) {
        ForEachStoredRecord(state, tag, [&](int n, const TelemetryRecord& record) {
            out += TagName(tag);
            out += ',';
            out += std::to_string(n);
            out += CsvFields(record);
            out += '\n';
        });
    }
    return out;
}

// A separator goes before every tag except the one equal to the front of kAllTags. Within a tag,
// it goes before every record whose number is not 1.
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
            if (n != 1)
                out += ", ";
            out += JsonFields(record);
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

// Gives the first format in kValueFormats whose option matches exactly, case included, or null.
const ValueFormat* ValueFormatByOption(std::string_view option) {
    for (const ValueFormat* format : kValueFormats)
        if (format->option == option)
            return format;
    return nullptr;
}

// Sizes must match first. Only the argument is lowered, and only A to Z, so an argument "ABC"
// matches a stored "abc".
const ValueFormat* ValueFormatByExtension(std::string_view extension) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const ValueFormat* format : kValueFormats) {
        const std::string_view own = format->extension;
        if (own.size() == extension.size() &&
            std::equal(own.begin(), own.end(), extension.begin(),
                       [&](char a, char b) { return a == lower(b); }))
            return format;
    }
    return nullptr;
}

} // namespace kestivo
