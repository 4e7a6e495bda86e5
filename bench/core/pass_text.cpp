/*
 * Builds repeatable UTF-16 pass texts for the decoder benchmarks and keeps each one after its
 * first use. PassText seeds a Mersenne Twister from the line count, so a given count always gives
 * the same text. For each line it draws a kind that selects either a telemetry tag with hex fields
 * or a fixed non-telemetry line. AppendTelemetry then draws a spacing and case style, and
 * AppendHex draws the digits from the same generator. CachedPassText stores texts in a static map,
 * whose references stay valid while the map lives.
 */
#include "pass_text.h"

#include <map>
#include <random>
#include <string_view>

namespace kestivo::bench {

namespace {

void AppendHex(std::u16string& out, std::mt19937& random, int digits, bool lower) {
    const std::string_view upperDigits = "0123456789ABCDEF";
    const std::string_view lowerDigits = "0123456789abcdef";
    for (int i = 0; i < digits; ++i) {
        // The draw modulo 16 gives an index from 0 to 15 into the chosen digit table.
        const auto d = static_cast<std::size_t>(random() % 16);
        out += static_cast<char16_t>(lower ? lowerDigits[d] : upperDigits[d]);
    }
}

// A telemetry line: the tag, then fields of the given widths.
void AppendTelemetry(std::u16string& out, std::mt19937& random, std::u16string_view tag,
                     std::initializer_list<int> widths) {
    // Styles 0 and 1 both give spaced fields, so spaced lines come up twice as often as compact or
    // lower-case ones.
    const unsigned style = random() % 4; // 0, 1: spaced; 2: compact; 3: lower case
    const bool lower = style == 3;
    // Only the first tag character is lowered, by its offset from 'A'; the second, a digit in
    // every shown tag, is kept, so "M6" becomes "m6".
    out += lower ? std::u16string{static_cast<char16_t>(tag[0] - u'A' + u'a'), tag[1]}
                 : std::u16string(tag);
    for (int width : widths) {
        if (style != 2)
            out += u' ';
        AppendHex(out, random, width, lower);
    }
}

} // namespace

std::u16string PassText(int lines) {
    // The fixed base plus the line count seeds the generator, so each count gets its own text and
    // repeats it on every run.
    std::mt19937 random(20240611u + static_cast<unsigned>(lines));
    std::u16string text;
    // Sixteen code units per line are reserved up front; longer texts just grow the string.
    text.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) {
        // CR LF goes only between lines, so n lines hold n - 1 breaks and no trailing one.
        if (i != 0)
            text += u"\r\n";
        // A draw from 0 to 99 sets the mix: 30 % S1, 15 % S2, 18 % M2, 10 % M4, 10 % M6, 5 % call
        // signs, 5 % noise, 4 % cut-short lines and 3 % empty lines.
        const unsigned kind = random() % 100;
        if (kind < 30)
            AppendTelemetry(text, random, u"S1", {2, 2, 2, 2});
        else if (kind < 45)
            AppendTelemetry(text, random, u"S2", {2, 2, 2, 2});
        else if (kind < 63)
            AppendTelemetry(text, random, u"M2", {3, 3});
        else if (kind < 73)
            AppendTelemetry(text, random, u"M4", {3, 3});
        else if (kind < 83)
            AppendTelemetry(text, random, u"M6", {3, 3, 1});
        else if (kind < 88)
            text += random() % 2 ? u"RU2VEZ" : u"dA2 rOv";
        else if (kind < 93)
            text += u"E E T 5NN QRM";
        else if (kind < 97)
            text += u"S1 8"; // cut short
        else
            text += u""; // empty line between groups
    }
    return text;
}

const std::u16string& CachedPassText(int lines) {
    static std::map<int, std::u16string> texts;
    auto it = texts.find(lines);
    // A count is generated only on its first request; later calls return the stored text without
    // drawing again.
    if (it == texts.end())
        it = texts.emplace(lines, PassText(lines)).first;
    return it->second;
}

} // namespace kestivo::bench
