// Morse code and the keying of a text, in dot units (PARIS timing: a dash is
// three dots, the gap inside a character one, between characters three,
// between words seven).
#pragma once

#include <string_view>
#include <vector>

namespace kestivo::cwgen {

// The code of one character as dots and dashes (".-"), letters in either
// case; empty for a character the keyer does not send.
std::string_view MorseCode(char c);

// One stretch of the keying: key down (a tone) or up (silence).
struct KeyStretch {
    bool keyDown;
    int units; // length in dot units
};

// The keying of `text`: characters with their gaps, spaces and line breaks as
// one word space each run. A prosign written "<AR>", "<SK>", "<BT>" (any
// letters) is keyed as its letters run together. Characters without a code
// are left out. Ends with a word space.
std::vector<KeyStretch> KeyText(std::string_view text);

// The length of a dot at `wpm` words per minute (PARIS: 1.2 / wpm s).
constexpr double DotSeconds(double wpm) {
    return 1.2 / wpm;
}

} // namespace kestivo::cwgen
