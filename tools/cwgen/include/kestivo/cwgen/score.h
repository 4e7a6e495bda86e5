// Scoring a CW decoder's copy of a beacon pass: every peer's text goes
// through the program's own line maker, then each line is compared with the
// truth upper-cased and without spaces (as the program's decoder reads it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestivo::cwgen {

// A line as the comparison sees it: upper case, spaces and tabs removed.
std::string NormalisedLine(std::string_view line);

// The text a CW decoder printed, broken into lines by kestivo::MakeLines
// (received line breaks stay), each normalised; empty lines are dropped.
std::vector<std::string> ReceivedLines(std::string_view text);

// How many truth lines the received lines hold exactly, in order: the
// longest common subsequence of the two (normalised) line lists, so a line
// copied twice or a noise line between counts nothing extra.
int MatchedLines(const std::vector<std::string>& truth, const std::vector<std::string>& received);

} // namespace kestivo::cwgen
