/*
 * Sorts each truth line of one pass that a decoder did not copy exactly into a class of miss.
 * ClassifyMisses first normalises the truth lines and takes the lines both sides hold exactly, in
 * order, as anchors found by a longest-common-subsequence table. Each stretch of truth lines
 * between two anchors is then compared with the received lines of the same stretch by edit
 * distance and a substring test. A pass without a single anchor is reported line by line as lost.
 */
#include "misses.h"

#include "kestivo/cwgen/score.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kestivo::cwbench {

namespace {

// Levenshtein distance with one rolling row: before row i is filled, row[j] is the distance from
// a's first i-1 characters to b's first j, and diagonal keeps the old row[j-1]; for example "M1"
// against "M2" gives 1.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            // row[j] + 1 drops a character of a, row[j - 1] + 1 adds one of b, and diagonal
            // substitutes or matches.
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// A line starting with M or S and a digit from 1 to 6 counts as tagged; Place treats every other
// line as a call sign.
bool IsTagged(std::string_view line) {
    return line.size() >= 2 && (line[0] == 'M' || line[0] == 'S') && line[1] >= '1' &&
           line[1] <= '6';
}

// Where a one-character substitution lies: in the tag, in a field or in a
// call sign.
std::string Place(std::string_view truth, std::string_view got) {
    if (!IsTagged(truth))
        return "call sign";
    // The first differing position decides: positions 0 and 1 are the tag. Equal up to the shorter
    // length falls through to "field".
    for (std::size_t i = 0; i < std::min(truth.size(), got.size()); ++i)
        if (truth[i] != got[i])
            return i < 2 ? "tag" : "field";
    return "field";
}

// The pairs of truth and received lines that match exactly, in order (the
// longest common subsequence), as indices.
std::vector<std::pair<std::size_t, std::size_t>> Anchors(const std::vector<std::string>& t,
                                                         const std::vector<std::string>& r) {
    std::vector<std::vector<int>> l(t.size() + 1, std::vector<int>(r.size() + 1, 0));
    // l[i][j] is the common subsequence length of t[i..] and r[j..], filled from the end so that
    // l[i + 1] and l[i][j + 1] are ready; on a tie the walk below steps past the truth line.
    for (std::size_t i = t.size(); i-- > 0;)
        for (std::size_t j = r.size(); j-- > 0;)
            l[i][j] = t[i] == r[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0, j = 0; i < t.size() && j < r.size();) {
        if (t[i] == r[j]) {
            out.emplace_back(i++, j++);
        } else if (l[i + 1][j] >= l[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

} // namespace

std::vector<Miss> ClassifyMisses(const std::vector<std::string>& truthLines,
                                 const std::vector<std::string>& received) {
    std::vector<std::string> truth;
    for (const std::string& line : truthLines)
        truth.push_back(cwgen::NormalisedLine(line));
    std::vector<Miss> out;
    const auto anchors = Anchors(truth, received);
    // Without any exact line the whole pass is blamed for every truth line, with the first
    // received line, if any, as what was got.
    if (anchors.empty()) {
        for (const std::string& line : truth)
            out.push_back({received.empty() ? "pass lost (nothing)" : "pass lost (garbled)", line,
                           received.empty() ? "" : received.front()});
        return out;
    }
    // The gaps between anchors: truth lines [ti, tj) against received [ri, rj).
    std::size_t ti = 0, ri = 0;
    // Each truth line in [ti, tj) is compared only with received lines in [ri, rj), so a line
    // matched exactly elsewhere never stands as nearest; best stays npos when the stretch is
    // empty.
    auto gap = [&](std::size_t tj, std::size_t rj) {
        for (std::size_t i = ti; i < tj; ++i) {
            Miss m{"", truth[i], ""};
            std::size_t best = std::string::npos;
            bool inside = false;
            for (std::size_t j = ri; j < rj; ++j) {
                const std::size_t d = EditDistance(truth[i], received[j]);
                if (d < best)
                    best = d, m.got = received[j];
                // A longer received line holding the whole truth line makes it "joined",
                // overriding the nearest line as got and outranking every edit class.
                if (received[j].size() > truth[i].size() &&
                    received[j].find(truth[i]) != std::string::npos)
                    inside = true, m.got = received[j];
            }
            // The opening call signs, or the closing one.
            const bool edge = i < 2 || i + 1 == truth.size();
            // For a 10-character line, a best distance of 5 gives "3+ chars" and 6 gives
            // "garbled"; distance 1 with equal lengths is a substitution placed by Place.
            if (inside)
                m.kind = "joined to a neighbour";
            else if (best == std::string::npos)
                m.kind = "line lost";
            else if (best == 1 && m.got.size() == truth[i].size())
                m.kind = "1 char (" + Place(truth[i], m.got) + ")";
            else if (best == 1)
                m.kind = "1 char dropped or added";
            else if (best == 2)
                m.kind = "2 chars";
            else if (2 * best <= truth[i].size())
                m.kind = "3+ chars";
            else
                m.kind = "garbled";
            if (edge)
                m.kind = (i < 2 ? "pass start: " : "pass end: ") + m.kind;
            out.push_back(std::move(m));
        }
    };
    for (const auto& [t, r] : anchors) {
        gap(t, r);
        ti = t + 1;
        ri = r + 1;
    }
    // The stretch after the last anchor, up to the end of both lists.
    gap(truth.size(), received.size());
    return out;
}

} // namespace kestivo::cwbench
