// The Morse code table: every character the decoder prints, with its marks.
// One table, read by the decoder, the grammar and the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestivo::cw {

// The marks of one character, first mark first: '.' a dot, '-' a dash.
struct MorseSymbol {
    std::string_view text;  // what is printed: "A", "=", "<SK>"
    std::string_view marks; // ".-"
};

// Every symbol, letters, digits, punctuation and prosigns. "=" is the same
// code as <BT> and "+" as <AR>; the decoder prints them as "=" and "+".
std::span<const MorseSymbol> MorseTable();

// The marks of a printed symbol ("" when it has none).
std::string_view MarksOf(std::string_view text);

// The symbol printed for marks ("" when no symbol has them).
std::string_view TextOf(std::string_view marks);

// Marks of the longest symbol.
inline constexpr int kLongestSymbol = 6;

} // namespace kestivo::cw
