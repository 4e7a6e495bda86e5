/*
 * Translates between a symbol's text and its dot-dash pattern by a linear scan of one fixed table,
 * in either direction. An unknown text or pattern gives an empty view. The aliases "<BT>" and
 * "<AR>" resolve to the "=" and "+" entries only when looking up marks.
 */
#include "kestivo/cw/morse.h"

#include <array>

namespace kestivo::cw {

namespace {
constexpr std::array<MorseSymbol, 46> kTable{{
    {"A", ".-"},     {"B", "-..."},   {"C", "-.-."},   {"D", "-.."},       {"E", "."},
    {"F", "..-."},   {"G", "--."},    {"H", "...."},   {"I", ".."},        {"J", ".---"},
    {"K", "-.-"},    {"L", ".-.."},   {"M", "--"},     {"N", "-."},        {"O", "---"},
    {"P", ".--."},   {"Q", "--.-"},   {"R", ".-."},    {"S", "..."},       {"T", "-"},
    {"U", "..-"},    {"V", "...-"},   {"W", ".--"},    {"X", "-..-"},      {"Y", "-.--"},
    {"Z", "--.."},   {"0", "-----"},  {"1", ".----"},  {"2", "..---"},     {"3", "...--"},
    {"4", "....-"},  {"5", "....."},  {"6", "-...."},  {"7", "--..."},     {"8", "---.."},
    {"9", "----."},  {"=", "-...-"},  {"+", ".-.-."},  {"/", "-..-."},     {"?", "..--.."},
    {".", ".-.-.-"}, {",", "--..--"}, {"-", "-....-"}, {"<SK>", "...-.-"}, {"'", ".----."},
    {":", "---..."},
}};
} // namespace

std::span<const MorseSymbol> MorseTable() {
    return kTable;
}

std::string_view MarksOf(std::string_view text) {
    for (const MorseSymbol& s : kTable)
        if (s.text == text)
            return s.marks;
    // These aliases are tried only after the table misses, and TextOf maps their patterns back to
    // "=" and "+", never to these names.
    if (text == "<BT>")
        return MarksOf("=");
    if (text == "<AR>")
        return MarksOf("+");
    return {};
}

std::string_view TextOf(std::string_view marks) {
    // The first entry whose pattern matches is returned.
    for (const MorseSymbol& s : kTable)
        if (s.marks == marks)
            return s.text;
    return {};
}

} // namespace kestivo::cw
