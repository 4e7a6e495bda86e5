/*
 * Turns the characters that the audio CW decoder received into the text or records that --audio
 * prints. ReceivedLines only breaks the text into lines. ReceivedCsv and ReceivedJson first build
 * a Records object, which feeds the text through a LineMaker into a SourceTextDecoder on its own
 * TelemetryState. After each character it gives every newly stored record the audio time at which
 * its line ended. Those times, shifted by the recording's start, are then spliced into the output
 * of FormatCsv or FormatJson.
 */
#include "audio_text.h"

#include "kestivo/line_maker.h"
#include "kestivo/stream_decoder.h"
#include "kestivo/utf.h"
#include "kestivo/value_writers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>

namespace kestivo::decode {

namespace {

// Feeds received characters through the line maker and the decode pass and
// notes for every stored record the audio time of the last character of its
// line.
struct Records {
    TelemetryState state;
    // One list of audio times per tag, indexed by the tag's value. Each list grows until its
    // length matches that tag's StoredRecords count.
    std::array<std::vector<double>, kTagCount> times;

    explicit Records(const std::vector<cw::ReceivedChar>& text) {
        SourceTextDecoder decoder(state);
        LineMaker lines;
        // Each character the line maker gives out, other than a break, takes the time at the front
        // of this queue; characters come out in the order they went in.
        std::deque<double> waiting; // times of the characters the line maker holds
        double lastChar = 0;        // the last character that is not a space
        double lineEnd = 0;         // ... of the last line that ended
        std::u16string out;
        auto pass = [&](const std::u16string& piece) {
            for (const char16_t c : piece) {
                // A break takes no time from the queue; the line it ends gets the time of its last
                // non-space character, so trailing spaces do not move it.
                if (c == LineMaker::kBreak) {
                    lineEnd = lastChar;
                } else {
                    const double t = waiting.front();
                    waiting.pop_front();
                    if (c != u' ')
                        lastChar = t;
                }
                // Characters are decoded one at a time, so Note stamps exactly the records that
                // this character caused to be stored.
                decoder.FeedUtf16(std::u16string_view(&c, 1));
                Note(lineEnd);
            }
        };
        for (const cw::ReceivedChar& c : text) {
            waiting.push_back(c.time);
            // One UTF-16 unit is fed per character, so code points above U+FFFF become U+FFFD, the
            // same as in ReceivedLines.
            const char16_t unit = c.ch < 0x10000 ? static_cast<char16_t>(c.ch) : u'\uFFFD';
            out.clear();
            lines.Feed(std::u16string_view(&unit, 1), out);
            pass(out);
        }
        out.clear();
        // Finish releases whatever the line maker still holds, so those characters are decoded
        // too.
        lines.Finish(out);
        pass(out);
        decoder.Finish();
        // Records stored only when the decoder finishes end with no break; they get the time of
        // the last non-space character.
        Note(lastChar);
    }

    void Note(double time) {
        for (const Tag tag : kAllTags) {
            auto& t = times[static_cast<std::size_t>(tag)];
            // Only appends: records already stamped keep their time, and every record stored since
            // the last call gets `time`. For example, if M2 goes from 2 to 3 stored records at a
            // break with lineEnd 12.5, then 12.5 is appended to M2's list.
            while (static_cast<int>(t.size()) < state.StoredRecords(tag))
                t.push_back(time);
        }
    }
};

} // namespace

std::string ReceivedLines(const std::vector<cw::ReceivedChar>& text) {
    std::u16string received;
    for (const cw::ReceivedChar& c : text)
        received += c.ch < 0x10000 ? static_cast<char16_t>(c.ch) : u'\uFFFD';
    std::string out = Utf16ToUtf8(MakeLines(received));
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string ReceivedCsv(const std::vector<cw::ReceivedChar>& text, double start) {
    const Records records(text);
    const std::string csv = FormatCsv(records.state);
    std::string out = "received_utc,";
    // The first line of csv is its header; it is copied through its '\n' after the new column's
    // name.
    std::size_t at = csv.find('\n') + 1;
    out.append(csv, 0, at);
    for (const Tag tag : kAllTags)
        for (const double t : records.times[static_cast<std::size_t>(tag)]) {
            const std::size_t end = csv.find('\n', at) + 1;
            // The recording's start plus the record's offset in seconds, written as UTC text.
            out += UtcText(start + t);
            out += ',';
            out.append(csv, at, end - at);
            at = end;
        }
    return out;
}

std::string ReceivedJson(const std::vector<cw::ReceivedChar>& text, double start) {
    const Records records(text);
    std::string json = FormatJson(records.state);
    // FormatJson ends its object with "}\n": the times go in before it.
    const std::size_t close = json.rfind('}');
    std::string times = ", \"received_utc\": {";
    for (const Tag tag : kAllTags) {
        // Gives, for example, , "received_utc": {"M2": ["..."], "S1": []} with every tag present,
        // even tags that have no records.
        if (tag != kAllTags.front())
            times += ", ";
        times += '"';
        times += TagName(tag);
        times += "\": [";
        bool first = true;
        for (const double t : records.times[static_cast<std::size_t>(tag)]) {
            if (!first)
                times += ", ";
            first = false;
            times += JsonString(UtcText(start + t));
        }
        times += ']';
    }
    times += '}';
    json.insert(close, times);
    return json;
}

} // namespace kestivo::decode
