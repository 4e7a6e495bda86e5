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

bool IsHexSymbol(std::string_view s) {
    return s.size() == 1 && ((s[0] >= '0' && s[0] <= '9') || (s[0] >= 'A' && s[0] <= 'F'));
}

// Weighted edit distance between observed marks [first, first + count), with
// the element gaps between them, and a symbol's marks. Besides reading a mark
// as either element, dropping it as noise or adding a mark lost without a
// trace, the readings of Segment's alternatives: a dot lost inside a gap, a
// mark that was two dots, two marks that were one dash.
double EditCost(const ObservedWord& word, int first, int count, std::string_view marks) {
    std::array<std::array<double, kLongestSymbol + 1>, kMaxGroup + 1> d;
    for (auto& row : d)
        row.fill(kInfinite);
    const int m = static_cast<int>(marks.size());
    // The gap after observed mark i of the group read as an element gap (none after the last).
    auto gap = [&](int i) {
        return i + 1 < count ? word.gapElement[static_cast<std::size_t>(first + i)] : 0.0;
    };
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
            const ObservedMark& o = word.marks[static_cast<std::size_t>(first + i)];
            relax(i + 1, j, here + o.costDelete + gap(i));
            if (j == m)
                continue;
            const bool dot = marks[static_cast<std::size_t>(j)] == '.';
            const double read = dot ? o.costDot : o.costDash;
            relax(i + 1, j + 1, here + read + gap(i));
            if (j + 1 < m && marks[static_cast<std::size_t>(j + 1)] == '.') {
                if (i + 1 < count) // a dot lost in the gap after this mark
                    relax(i + 1, j + 2, here + read + word.gapHiddenDot[static_cast<std::size_t>(first + i)]);
                if (dot) // this mark was two dots
                    relax(i + 1, j + 2, here + o.costSplit + gap(i));
            }
            if (!dot && i + 1 < count) // this mark, its gap and the next were one dash
                relax(i + 2, j + 1, here + word.gapMerge[static_cast<std::size_t>(first + i)] + gap(i + 1));
        }
    }
    return d[static_cast<std::size_t>(count)][static_cast<std::size_t>(m)];
}

// The slots of a reading: for each character, the symbols it may be.
using Slot = std::vector<int>;

struct Table {
    int marks = 0;
    // cost[first][count - 1][symbol]
    std::vector<std::array<std::vector<double>, kMaxGroup>> cost;
};

Table GroupCosts(const ObservedWord& word) {
    const auto symbols = MorseTable();
    Table t;
    t.marks = static_cast<int>(word.marks.size());
    t.cost.resize(word.marks.size());
    for (int first = 0; first < t.marks; ++first)
        for (int count = 1; count <= kMaxGroup && first + count <= t.marks; ++count) {
            auto& row = t.cost[static_cast<std::size_t>(first)][static_cast<std::size_t>(count - 1)];
            row.resize(symbols.size());
            for (std::size_t s = 0; s < symbols.size(); ++s) {
                // More than two marks lost or added is never the cheaper reading.
                const int length = static_cast<int>(symbols[s].marks.size());
                row[s] = std::abs(length - count) > 2 ? kInfinite
                                                      : EditCost(word, first, count, symbols[s].marks);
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
    // best[i][l]: marks before i read as l characters (free: any number).
    std::vector<double> best(static_cast<std::size_t>((n + 1) * columns), kInfinite);
    std::vector<int> fromMark(best.size(), -1), symbol(best.size(), -1);
    auto at = [&](int i, int l) { return static_cast<std::size_t>(i * columns + l); };
    best[at(0, 0)] = 0;
    const auto all = MorseTable();
    for (int i = 1; i <= n; ++i) {
        for (int j = i - 1; j >= 0 && i - j <= kMaxGroup; --j) {
            const double boundary = j > 0 ? word.gapChar[static_cast<std::size_t>(j - 1)] : 0;
            const auto& row = table.cost[static_cast<std::size_t>(j)][static_cast<std::size_t>(i - j - 1)];
            for (int l = free ? 0 : 1; l < columns; ++l) {
                const double before = best[at(j, free ? 0 : l - 1)];
                if (before == kInfinite)
                    continue;
                double groupBest = kInfinite;
                int groupSymbol = -1;
                if (free) {
                    for (std::size_t s = 0; s < all.size(); ++s)
                        if (row[s] < groupBest)
                            groupBest = row[s], groupSymbol = static_cast<int>(s);
                } else {
                    for (const int s : slots[static_cast<std::size_t>(l - 1)])
                        if (row[static_cast<std::size_t>(s)] < groupBest)
                            groupBest = row[static_cast<std::size_t>(s)], groupSymbol = s;
                }
                const double c = before + boundary + groupBest;
                if (c < best[at(i, l)]) {
                    best[at(i, l)] = c;
                    fromMark[at(i, l)] = j;
                    symbol[at(i, l)] = groupSymbol;
                }
            }
        }
    }
    const int lastColumn = free ? 0 : columns - 1;
    const double cost = best[at(n, lastColumn)];
    symbols.clear();
    lastMark.clear();
    if (cost == kInfinite)
        return cost;
    for (int i = n, l = lastColumn; i > 0;) {
        symbols.push_back(symbol[at(i, l)]);
        lastMark.push_back(i - 1);
        const int j = fromMark[at(i, l)];
        i = j;
        if (!free)
            --l;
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

} // namespace kestivo::cw
