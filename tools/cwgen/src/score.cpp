/*
 * Scores decoded text against the true lines. Received text is broken into lines by MakeLines,
 * then each line is normalised by dropping spaces, tabs and CR and uppercasing, and empty lines
 * are discarded. MatchedLines counts how many true lines appear in the received lines in the same
 * order.
 */
#include "kestivo/cwgen/score.h"

#include "kestivo/line_maker.h"
#include "kestivo/utf.h"

#include <algorithm>
#include <cctype>

namespace kestivo::cwgen {

std::string NormalisedLine(std::string_view line) {
    std::string out;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> ReceivedLines(std::string_view text) {
    const std::string lines = Utf16ToUtf8(MakeLines(Utf8ToUtf16(text)));
    std::vector<std::string> out;
    std::size_t at = 0;
    // Using <= makes the text after the last break still count. With CR LF, the empty piece
    // between CR and LF is normalised to nothing and dropped, and so is the empty piece after a
    // trailing break.
    while (at <= lines.size()) {
        std::size_t end = lines.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = NormalisedLine(std::string_view(lines).substr(at, end - at));
        if (!line.empty())
            out.push_back(std::move(line));
        at = end + 1;
    }
    return out;
}

// Truth lines are normalised here, but received lines are expected to be normalised already, as
// ReceivedLines returns them. For example, truth A,B,C against received A,C,B gives 2. Each
// received line matches at most one truth line.
int MatchedLines(const std::vector<std::string>& truth, const std::vector<std::string>& received) {
    // Longest common subsequence, one row at a time.
    std::vector<int> previous(received.size() + 1, 0), current(received.size() + 1, 0);
    for (const std::string& t : truth) {
        const std::string want = NormalisedLine(t);
        for (std::size_t j = 0; j < received.size(); ++j)
            current[j + 1] =
                want == received[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
        // previous now holds the finished row; element 0 of both rows stays 0 throughout.
        std::swap(previous, current);
    }
    return previous[received.size()];
}

} // namespace kestivo::cwgen
