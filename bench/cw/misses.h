// Why a decoder's copy of a pass missed lines: each truth line not copied
// exactly is paired with the received line nearest to it (between the lines
// both hold exactly) and put in a class, so that the table's shortfall can be
// split into what loses it: a character read wrong inside a line, a line's
// start missed (two lines read as one), a line lost altogether, the pass's
// first or last lines, or a whole pass lost.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestivo::cwbench {

struct Miss {
    std::string kind;  // the class, e.g. "1 char (field)"
    std::string truth; // the line keyed
    std::string got;   // the nearest received line, or empty
};

// The missed lines of one pass. `truth` and `received` are normalised
// lines (cwgen::ReceivedLines).
std::vector<Miss> ClassifyMisses(const std::vector<std::string>& truth,
                                 const std::vector<std::string>& received);

} // namespace kestivo::cwbench
