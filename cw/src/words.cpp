#include "words.h"

#include "kestivo/cw/morse.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace kestivo::cw {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
// A mark the timing search did not see at all (lost in noise).
constexpr double kInsert = 4.0;
constexpr int kMaxGroup = kLongestSymbol + 1;
constexpr int kNoiseMarks = 2;
// Words read again in two around a spike: at most this many marks, and a
// spike that costs less than this much (nats) as noise over the whole
// word's cost: two beacon words' bonuses (24 at most) leave the split
// reading dearer than that.
constexpr int kMaxSplitMarks = 30;
constexpr double kMaxSpike = 30;

bool IsHexSymbol(std::string_view s) {
    return s.size() == 1 && ((s[0] >= '0' && s[0] <= '9') || (s[0] >= 'A' && s[0] <= 'F'));
}

// Weighted edit distance between observed marks [first, first + count), with
// the element gaps between them, and a symbol's marks. Besides reading a mark
// as either element, dropping it as noise or adding a mark lost without a
// trace, the readings of Segment's alternatives: a dot lost inside a gap, a
// mark that was two dots, two marks that were one dash.
double EditCost(const ObservedMark* observed, const double* gapElement, const double* gapHiddenDot,
                const double* gapMerge, int count, std::string_view marks) {
    std::array<std::array<double, kLongestSymbol + 1>, kMaxGroup + 2> d;
    for (auto& row : d)
        row.fill(kInfinite);
    const int m = static_cast<int>(marks.size());
    // The gap after observed mark i of the group read as an element gap (none after the last).
    auto gap = [&](int i) { return i + 1 < count ? gapElement[i] : 0.0; };
    auto relax = [&](int i, int j, double c) {
        auto& cell = d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        cell = std::min(cell, c);
    };
    d[0][0] = 0;
    for (int i = 0; i <= count; ++i) {
        for (int j = 0; j <= m; ++j) {
            const double here = d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (here == kInfinite)
                continue;
            if (j < m)
                relax(i, j + 1, here + kInsert);
            if (i == count)
                continue;
            const ObservedMark& o = observed[i];
            relax(i + 1, j, here + o.costDelete + gap(i));
            if (j == m)
                continue;
            const bool dot = marks[static_cast<std::size_t>(j)] == '.';
            const double read = dot ? o.costDot : o.costDash;
            relax(i + 1, j + 1, here + read + gap(i));
            if (j + 1 < m && marks[static_cast<std::size_t>(j + 1)] == '.') {
                if (i + 1 < count) // a dot lost in the gap after this mark
                    relax(i + 1, j + 2, here + read + gapHiddenDot[i]);
                if (dot) // this mark was two dots
                    relax(i + 1, j + 2, here + o.costSplit + gap(i));
            }
            if (!dot && i + 1 < count) // this mark, its gap and the next were one dash
                relax(i + 2, j + 1, here + gapMerge[i] + gap(i + 1));
        }
    }
    return d[static_cast<std::size_t>(count)][static_cast<std::size_t>(m)];
}

// Where a dot lost next to a character gap goes: to the end of the group
// before the gap, or to the start of the group after it.
enum Extra { kNone, kLeadingDot, kTrailingDot, kExtras };

// Observed marks [first, first + count) and a symbol's marks, with a dot
// taken from the gap before or after the group.
double GroupCost(const ObservedWord& word, int first, int count, Extra extra,
                 std::string_view marks) {
    std::array<ObservedMark, kMaxGroup + 1> o;
    std::array<double, kMaxGroup + 1> element{}, hidden{}, merge{};
    ObservedMark sure;
    sure.costDash = kInfinite;
    sure.costDelete = kInfinite;
    int k = 0;
    auto add = [&](const ObservedMark& mark, double e, double h, double g) {
        o[static_cast<std::size_t>(k)] = mark;
        element[static_cast<std::size_t>(k)] = e;
        hidden[static_cast<std::size_t>(k)] = h;
        merge[static_cast<std::size_t>(k)] = g;
        ++k;
    };
    if (extra == kLeadingDot)
        add(sure, 0, kInfinite, kInfinite);
    for (int i = first; i < first + count; ++i) {
        const bool inner = i + 1 < first + count;
        const auto g = static_cast<std::size_t>(i);
        add(word.marks[g], inner ? word.gapElement[g] : 0, inner ? word.gapHiddenDot[g] : kInfinite,
            inner ? word.gapMerge[g] : kInfinite);
    }
    if (extra == kTrailingDot) {
        element[static_cast<std::size_t>(k - 1)] = 0;
        add(sure, 0, kInfinite, kInfinite);
    }
    return EditCost(o.data(), element.data(), hidden.data(), merge.data(), k, marks);
}

// The slots of a reading: for each character, the symbols it may be.
using Slot = std::vector<int>;

struct Table {
    int marks = 0;
    // cost[first][count - 1][extra][symbol]
    std::vector<std::array<std::array<std::vector<double>, kExtras>, kMaxGroup>> cost;
};

Table GroupCosts(const ObservedWord& word) {
    const auto symbols = MorseTable();
    Table t;
    t.marks = static_cast<int>(word.marks.size());
    t.cost.resize(word.marks.size());
    for (int first = 0; first < t.marks; ++first)
        for (int count = 1; count <= kMaxGroup && first + count <= t.marks; ++count) {
            for (int extra = kNone; extra < kExtras; ++extra) {
                auto& row =
                    t.cost[static_cast<std::size_t>(first)][static_cast<std::size_t>(count - 1)]
                          [static_cast<std::size_t>(extra)];
                const bool possible = extra == kNone || (extra == kLeadingDot && first > 0) ||
                                      (extra == kTrailingDot && first + count < t.marks);
                row.assign(symbols.size(), kInfinite);
                if (!possible)
                    continue;
                const int seen = count + (extra == kNone ? 0 : 1);
                for (std::size_t s = 0; s < symbols.size(); ++s) {
                    // More than two marks lost or added is never the cheaper reading.
                    const int length = static_cast<int>(symbols[s].marks.size());
                    if (std::abs(length - seen) <= 2)
                        row[s] = GroupCost(word, first, count, static_cast<Extra>(extra),
                                           symbols[s].marks);
                }
            }
        }
    return t;
}

// Best partition of the marks into len(slots) characters (or any number when
// `slots` is empty: free reading). Returns the cost; fills symbols and the
// index of each symbol's last mark.
double Partition(const ObservedWord& word, const Table& table, const std::vector<Slot>& slots,
                 std::vector<int>& symbols, std::vector<int>& lastMark) {
    const int n = table.marks;
    const bool free = slots.empty();
    const int columns = free ? 1 : static_cast<int>(slots.size()) + 1;
    // best[i][l][t]: marks before i read as l characters (free: any number);
    // t = 1 when the last character took a dot from the gap after mark i - 1.
    auto at = [&](int i, int l, int t) {
        return static_cast<std::size_t>((i * columns + l) * 2 + t);
    };
    const std::size_t cells = at(n + 1, 0, 0);
    std::vector<double> best(cells, kInfinite);
    struct Step {
        int fromMark = -1, fromT = 0, symbol = -1;
    };
    std::vector<Step> step(cells);
    best[at(0, 0, 0)] = 0;
    const auto all = MorseTable();
    auto cheapest = [&](const std::vector<double>& row, int l, int& symbol) {
        double c = kInfinite;
        if (free) {
            for (std::size_t s = 0; s < all.size(); ++s)
                if (row[s] < c)
                    c = row[s], symbol = static_cast<int>(s);
        } else {
            for (const int s : slots[static_cast<std::size_t>(l - 1)])
                if (row[static_cast<std::size_t>(s)] < c)
                    c = row[static_cast<std::size_t>(s)], symbol = s;
        }
        return c;
    };
    for (int i = 1; i <= n; ++i) {
        // Marks that were only noise between two gaps (a spike in a word
        // gap before a tag): one or two marks dropped, no symbol.
        double noise = 0;
        for (int j = i - 1; j >= 0 && i - j <= kNoiseMarks; --j) {
            noise += word.marks[static_cast<std::size_t>(j)].costDelete;
            if (j < i - 1)
                noise += word.gapElement[static_cast<std::size_t>(j)];
            for (int l = 0; l < columns; ++l)
                for (int t = 0; t < 2; ++t) {
                    const double before = best[at(j, l, t)];
                    if (before == kInfinite)
                        continue;
                    const double boundary =
                        j > 0 && t == 0 ? word.gapChar[static_cast<std::size_t>(j - 1)] : 0;
                    const double c = before + boundary + noise;
                    const std::size_t cell = at(i, l, 0);
                    if (c < best[cell]) {
                        best[cell] = c;
                        step[cell] = {j, t, -1};
                    }
                }
        }
        for (int j = i - 1; j >= 0 && i - j <= kMaxGroup; --j) {
            const auto& rows =
                table.cost[static_cast<std::size_t>(j)][static_cast<std::size_t>(i - j - 1)];
            for (int l = free ? 0 : 1; l < columns; ++l) {
                const int from = free ? 0 : l - 1;
                for (int t = 0; t < 2; ++t) {
                    const double before = best[at(j, from, t)];
                    if (before == kInfinite)
                        continue;
                    // How the group begins: at a plain character gap, or with
                    // the dot lost in it; after a dot the last group took, as it is.
                    for (int lead = 0; lead < 2; ++lead) {
                        if (lead == 1 && (j == 0 || t == 1))
                            continue;
                        double boundary = 0;
                        if (j > 0 && t == 0)
                            boundary = lead == 1 ? word.gapDotAfter[static_cast<std::size_t>(j - 1)]
                                                 : word.gapChar[static_cast<std::size_t>(j - 1)];
                        for (int trail = 0; trail < 2; ++trail) {
                            if (trail == 1 && (i == n || lead == 1))
                                continue;
                            const Extra extra = lead == 1    ? kLeadingDot
                                                : trail == 1 ? kTrailingDot
                                                             : kNone;
                            int symbol = -1;
                            const double group =
                                cheapest(rows[static_cast<std::size_t>(extra)], l, symbol);
                            if (group == kInfinite)
                                continue;
                            const double after =
                                trail == 1 ? word.gapDotBefore[static_cast<std::size_t>(i - 1)] : 0;
                            const double c = before + boundary + group + after;
                            const std::size_t cell = at(i, l, trail);
                            if (c < best[cell]) {
                                best[cell] = c;
                                step[cell] = {j, t, symbol};
                            }
                        }
                    }
                }
            }
        }
    }
    const int lastColumn = free ? 0 : columns - 1;
    const double cost = best[at(n, lastColumn, 0)];
    symbols.clear();
    lastMark.clear();
    if (cost == kInfinite)
        return cost;
    for (int i = n, l = lastColumn, t = 0; i > 0;) {
        const Step& s = step[at(i, l, t)];
        if (s.symbol >= 0) {
            symbols.push_back(s.symbol);
            lastMark.push_back(i - 1);
            if (!free)
                --l;
        }
        i = s.fromMark;
        t = s.fromT;
    }
    std::reverse(symbols.begin(), symbols.end());
    std::reverse(lastMark.begin(), lastMark.end());
    return cost;
}

std::vector<Slot> SlotsOf(const BeaconWord& w) {
    const auto all = MorseTable();
    std::vector<Slot> slots;
    if (w.kind == WordKind::Field) {
        Slot hex;
        for (std::size_t s = 0; s < all.size(); ++s)
            if (IsHexSymbol(all[s].text))
                hex.push_back(static_cast<int>(s));
        slots.assign(static_cast<std::size_t>(w.fieldLength), hex);
        return slots;
    }
    std::string_view text = w.text;
    while (!text.empty()) {
        for (std::size_t s = 0; s < all.size(); ++s) {
            if (text.substr(0, all[s].text.size()) == all[s].text) {
                slots.push_back({static_cast<int>(s)});
                text.remove_prefix(all[s].text.size());
                break;
            }
        }
    }
    return slots;
}

WordReading Reading(const ObservedWord& word, const std::vector<int>& symbols,
                    const std::vector<int>& lastMark, double cost) {
    const auto all = MorseTable();
    WordReading r;
    r.cost = cost;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        r.symbols.emplace_back(all[static_cast<std::size_t>(symbols[i])].text);
        r.times.push_back(word.marks[static_cast<std::size_t>(lastMark[i])].time);
    }
    return r;
}

} // namespace

std::string WordReading::Text() const {
    std::string t;
    for (const std::string& s : symbols)
        t += s;
    return t;
}

WordReading ReadWord(const ObservedWord& word, const LineContext& context) {
    if (word.marks.empty())
        return {};
    const Table table = GroupCosts(word);
    std::vector<int> symbols, lastMark;
    const double freeCost = Partition(word, table, {}, symbols, lastMark);
    WordReading best = Reading(word, symbols, lastMark, 0);
    best.margin = freeCost;
    double bestMargin = 0; // cost over the free reading less the bonus
    for (const BeaconWord& w : BeaconWords()) {
        const std::vector<Slot> slots = SlotsOf(w);
        if (static_cast<int>(slots.size()) > 2 * static_cast<int>(word.marks.size()) + 1)
            continue; // cannot be: every character needs a mark or two inserted
        std::vector<int> s, l;
        const double c = Partition(word, table, slots, s, l);
        if (c == kInfinite)
            continue;
        WordReading r = Reading(word, s, l, c - freeCost);
        const double margin = r.cost - PriorBonus(r.Text(), context);
        if (margin <= bestMargin) {
            bestMargin = margin;
            best = std::move(r);
            best.beacon = &w;
            best.margin = freeCost + margin;
        }
    }
    return best;
}

namespace {
// Marks [first, first + count) of a word, with the gaps between them.
ObservedWord Slice(const ObservedWord& w, int first, int count) {
    ObservedWord part;
    const auto a = static_cast<std::ptrdiff_t>(first);
    const auto n = static_cast<std::ptrdiff_t>(count);
    part.marks.assign(w.marks.begin() + a, w.marks.begin() + a + n);
    auto gaps = [&](const std::vector<double>& from, std::vector<double>& to) {
        to.assign(from.begin() + a, from.begin() + a + n - 1);
    };
    gaps(w.gapElement, part.gapElement);
    gaps(w.gapChar, part.gapChar);
    gaps(w.gapHiddenDot, part.gapHiddenDot);
    gaps(w.gapMerge, part.gapMerge);
    gaps(w.gapDotBefore, part.gapDotBefore);
    gaps(w.gapDotAfter, part.gapDotAfter);
    return part;
}
} // namespace

std::optional<SplitWord> SplitAtNoise(const ObservedWord& word, const WordReading& whole,
                                      const LineContext& context) {
    if (whole.beacon != nullptr)
        return std::nullopt;
    const int n = static_cast<int>(word.marks.size());
    // Two beacon words hold at most 2 x 6 characters of up to 6 marks and the
    // spike (each part is read once for every lone mark).
    if (n > kMaxSplitMarks)
        return std::nullopt;
    std::optional<SplitWord> best;
    double bestMargin = whole.margin;
    for (int k = 1; k + 1 < n; ++k) {
        const auto g = static_cast<std::size_t>(k);
        // The mark stands alone: the gaps on both sides read wider than
        // element gaps.
        if (word.gapChar[g - 1] > word.gapElement[g - 1] || word.gapChar[g] > word.gapElement[g] ||
            word.marks[g].costDelete >= whole.margin + kMaxSpike)
            continue;
        ObservedWord before = Slice(word, 0, k);
        ObservedWord after = Slice(word, k + 1, n - k - 1);
        const WordReading first = ReadWord(before, context);
        if (first.beacon == nullptr)
            continue;
        LineContext next = context;
        next.Advance(first.Text());
        const WordReading second = ReadWord(after, next);
        if (second.beacon == nullptr)
            continue;
        const double margin = first.margin + second.margin + word.marks[g].costDelete;
        if (margin < bestMargin) {
            bestMargin = margin;
            best = SplitWord{std::move(before), std::move(after), k};
        }
    }
    return best;
}

} // namespace kestivo::cw
