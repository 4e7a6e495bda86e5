#include "kestivo/cwgen/morse.h"

#include <algorithm>
#include <cctype>

namespace kestivo::cwgen {

namespace {

struct Code {
    char c;
    std::string_view code;
};

// Letters, digits and the punctuation a beacon or an operator sends; "=" is
// BT, "+" is AR.
constexpr Code kCodes[] = {
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},   {'E', "."},
    {'F', "..-."},   {'G', "--."},    {'H', "...."},   {'I', ".."},    {'J', ".---"},
    {'K', "-.-"},    {'L', ".-.."},   {'M', "--"},     {'N', "-."},    {'O', "---"},
    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},    {'S', "..."},   {'T', "-"},
    {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},  {'Y', "-.--"},
    {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"}, {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."}, {'8', "---.."},
    {'9', "----."},  {'=', "-...-"},  {'+', ".-.-."},  {'/', "-..-."}, {'?', "..--.."},
    {'.', ".-.-.-"}, {',', "--..--"}, {'-', "-....-"},
};

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Appends a stretch, joining it to the last one when the key stays as it was.
void Add(std::vector<KeyStretch>& out, bool keyDown, int units) {
    if (!out.empty() && out.back().keyDown == keyDown)
        out.back().units += units;
    else
        out.push_back({keyDown, units});
}

// The gap before the next character: a word space once any space was seen,
// else the gap between characters (nothing at the very start).
void Gap(std::vector<KeyStretch>& out, bool space) {
    if (out.empty())
        return;
    const int units = space ? 7 : 3;
    if (!out.back().keyDown)
        out.back().units = std::max(out.back().units, units);
    else
        out.push_back({false, units});
}

void AddCode(std::vector<KeyStretch>& out, std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i != 0)
            Add(out, false, 1);
        Add(out, true, code[i] == '-' ? 3 : 1);
    }
}

} // namespace

std::string_view MorseCode(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Code& code : kCodes)
        if (code.c == upper)
            return code.code;
    return {};
}

std::vector<KeyStretch> KeyText(std::string_view text) {
    std::vector<KeyStretch> out;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsSpace(c)) {
            space = true;
            continue;
        }
        // "<AR>": the letters of a prosign without the gap between characters.
        if (c == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos && close - i >= 2) {
                Gap(out, space);
                space = false;
                bool first = true;
                for (std::size_t k = i + 1; k < close; ++k) {
                    const std::string_view code = MorseCode(text[k]);
                    if (code.empty())
                        continue;
                    if (!first)
                        Add(out, false, 1);
                    AddCode(out, code);
                    first = false;
                }
                i = close;
                continue;
            }
        }
        const std::string_view code = MorseCode(c);
        if (code.empty())
            continue;
        Gap(out, space);
        space = false;
        AddCode(out, code);
    }
    if (!out.empty())
        Add(out, false, 7);
    return out;
}

} // namespace kestivo::cwgen
