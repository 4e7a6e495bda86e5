// Characters from decided marks and gaps, one word (the marks between two
// word gaps) at a time: every way of grouping the marks into characters, and
// of reading each mark as a dot or dash (or as noise, or a mark lost in
// noise), has a cost from the timing; the cheapest free reading competes with
// the cheapest reading as each beacon word, which gets its prior bonus.
#pragma once

#include "kestivo/cw/grammar.h"

#include <optional>
#include <string>
#include <vector>

namespace kestivo::cw {

struct ObservedMark {
    double costDot = 0, costDash = 0; // nats, 0 for the likelier
    double costDelete = 0;            // reading the mark as noise
    double costSplit = 1e9;           // reading it as dot, element gap, dot
    double time = 0;                  // its end, seconds
};

struct ObservedWord {
    std::vector<ObservedMark> marks;
    // Between mark i and i + 1: cost of an element gap and of a character
    // gap, of a dot lost in it (element gap, dot, element gap) and of the
    // two marks and the gap being one dash.
    std::vector<double> gapElement, gapChar, gapHiddenDot, gapMerge;
    // A character gap with a dot lost at its start (the dot ends the
    // character before) or at its end (the dot begins the next one).
    std::vector<double> gapDotBefore, gapDotAfter;
};

struct WordReading {
    std::vector<std::string> symbols;   // "A", "<SK>", ...
    std::vector<double> times;          // each symbol's end, seconds
    double cost = 0;                    // above the best free reading
    double margin = 0;                  // its whole cost less its bonus (nats)
    const BeaconWord* beacon = nullptr; // the beacon word read, if any
    std::string Text() const;
};

// The reading of a word: a beacon word when its cost over the free reading
// is within its prior bonus, else the free reading.
WordReading ReadWord(const ObservedWord& word, const LineContext& context);

// A word gap of a weak signal with a noise spike in it reads as two
// character gaps around a lone mark, and two words run together ("S1", a
// spike read as "E", "93"). When `word` (read as `whole`, no beacon word)
// reads as two beacon words around a lone mark taken as noise for less,
// the parts before and after that mark; else nothing.
struct SplitWord {
    ObservedWord before, after;
    int noiseMark = 0; // the mark between them
};
std::optional<SplitWord> SplitAtNoise(const ObservedWord& word, const WordReading& whole,
                                      const LineContext& context);

} // namespace kestivo::cw
