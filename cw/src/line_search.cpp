#include "line_search.h"

#include "kestivo/cw/morse.h"
#include "kestivo/field_layout.h"
#include "kestivo/telemetry_state.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>

namespace kestivo::cw {

namespace {

// The search runs on bins of a quarter dot (the bin width is fixed from the
// first dot length; the durations follow the dot length as it changes).
constexpr double kBinsPerDot = 4;
// Bins of history each state keeps: the longest segment but a word gap
// (whose tail is one state that stays) must fit.
constexpr int kRing = 64;
constexpr float kDead = -1e30f;
// The log-likelihood ratio of each bin a mark covers counts for the mark,
// of each bin a gap covers against it, at this weight. Within a word, each
// element's score sums its likelihood over every length it may have
// (BestSegment), not its likeliest length alone: a reading that many
// timings agree with beats one that a single timing happens to fit. With
// the sum, weights of 0.4 to 0.65 read weak passes best (20 WPM -12 dB,
// 30 passes, seeds 1 and 2: 81.8 and 80.9 % of lines at 0.6, 83.0 and 81.5
// at 0.5, against 79.7 and 77.7 at the whole ratio); without the sum the
// whole ratio did (half of it kept 3 lines in a hundred fewer). At 0.5 the
// gap between two dots of a clear "B" weighed too little against the one
// length of a "G"'s dash while a mark might always stand four octaves below
// the level (timing.cpp), which bounded what a strong tone's gap frame could
// say against a mark. With that allowance following the levels, 0.5 reads
// that "B" right but no better than 0.6 (20 WPM -12 dB: 87.4 and 85.0 % of
// lines on seeds 1 and 2, -15 dB 28.2 and 29.4, against 88.1 and 84.9,
// 29.0 and 29.3 at 0.6).
constexpr double kEvidenceWeight = 0.6;
// Paths further than this below the best (nats) are dropped: at 0.6 of
// the ratio 8 nats keep about what 12 kept at the whole ratio (12 nats
// kept half a line in a hundred more at -12 dB, for a third more decoding
// time).
constexpr float kBeam = 8;
// Characters kept for the paths before the dead ones are dropped.
constexpr std::size_t kMostLinks = 1 << 15;
// Each character read letter by letter, outside the beacon's words, costs
// this much (nats): it is one of the 46 symbols, where a field's digit is
// one of 16.
constexpr float kFreeCharacter = 3.8f;
// Each digit of a field is one of sixteen.
constexpr float kDigit = 2.77f;

// The log-probability of the next word's kind where the line stands: in a
// line the field of the length its layout gives comes next; after a call
// sign or a line's last field a separator or the next tag; elsewhere a tag or
// a call sign. Every word costs its probability, so reading more words than
// were sent never pays.
float WordLogPrior(const BeaconWord* word, const LineContext& context) {
    const WordKind kind = word == nullptr ? WordKind::Separator : word->kind;
    if (context.ExpectedField() != 0) {
        if (word == nullptr)
            return -6;
        switch (kind) {
        case WordKind::Field:
            return word->fieldLength == context.ExpectedField() ? -0.1f : -6;
        case WordKind::Tag:
            return -3.2f;
        default:
            return -4;
        }
    }
    const bool separator = context.SeparatorExpected();
    if (word == nullptr)
        return separator ? -3 : -2.5f;
    switch (kind) {
    case WordKind::Separator:
        return separator ? -1 : -3;
    case WordKind::Tag:
        return separator ? -1 : -0.7f;
    case WordKind::CallSign:
        return separator ? -1.6f : -1.2f;
    case WordKind::Field:
        break;
    }
    return -6;
}

enum Kind : std::uint8_t { kDot, kDash, kElementGap, kCharGap, kWordGap, kElementKinds };

// Mean length and spread (standard deviation) in dots of each kind; a word
// gap is any length from kWordGapDots dots on.
struct ElementModel {
    double mean, spread;
};
constexpr std::array<ElementModel, 4> kElementModel{{{1, 0.3}, {3, 0.3}, {1, 0.4}, {3, 0.55}}};
constexpr double kWordGapDots = 4.5;
constexpr double kWidest = 4;

// Where a line stands, as a small number: 0 nowhere in particular, 1 after
// a call sign, 2 + 5 * tag + fields already received after a tag.
constexpr int kPositions = 2 + 5 * 5;
constexpr int kNeutral = 0;
constexpr int kAfterCallSign = 1;
constexpr std::array<Tag, 5> kTags{Tag::M2, Tag::S1, Tag::M4, Tag::S2, Tag::M6};

struct Token {
    float score = kDead;
    std::int32_t link = -1;     // the last character read on this path
    std::int32_t wordStart = 0; // bin where the present word's first mark began
    std::uint8_t position = 0;  // where the line stood when the present word began
};

// A character read on some path.
struct Link {
    std::int32_t prev;
    std::int16_t symbol; // index in MorseTable()
    std::int16_t word;   // with wordEnd: the beacon word (index), -1 letters
    bool wordEnd;        // the last character of its word
    std::int64_t end;    // bin where its last mark ended
    std::int64_t start;  // with wordEnd: bin where the word's first mark began
};

// A segment from one state to another. `to` < 0: the word gap of the line
// position the word leads to.
struct Edge {
    int from, to;
    Kind kind;
    float cost;
    std::int16_t symbol; // >= 0: the segment ends this character
    std::int16_t word;   // with wordEnd
    bool wordEnd;
};

// The first mark of a word, from a word gap of any line position.
struct Entry {
    int to;
    Kind kind;
    std::int16_t word; // -1 letters
};

bool IsHex(std::string_view s) {
    return s.size() == 1 && ((s[0] >= '0' && s[0] <= '9') || (s[0] >= 'A' && s[0] <= 'F'));
}

int TagIndex(std::string_view text) {
    for (std::size_t t = 0; t < kTags.size(); ++t)
        if (text == TagName(kTags[t]))
            return static_cast<int>(t);
    return -1;
}

// The symbols a word's characters may be, character by character.
std::vector<std::vector<int>> FieldSlotsOf(const BeaconWord& w) {
    const auto all = MorseTable();
    std::vector<std::vector<int>> slots;
    if (w.kind == WordKind::Field) {
        std::vector<int> hex;
        for (std::size_t s = 0; s < all.size(); ++s)
            if (IsHex(all[s].text))
                hex.push_back(static_cast<int>(s));
        slots.assign(static_cast<std::size_t>(w.fieldLength), hex);
        return slots;
    }
    std::string_view text = w.text;
    while (!text.empty()) {
        std::size_t taken = 0;
        for (std::size_t s = 0; s < all.size() && taken == 0; ++s)
            if (text.substr(0, all[s].text.size()) == all[s].text) {
                slots.push_back({static_cast<int>(s)});
                taken = all[s].text.size();
            }
        text.remove_prefix(std::max<std::size_t>(1, taken));
    }
    return slots;
}

} // namespace

std::string LineWord::Text() const {
    std::string t;
    for (const std::string& s : symbols)
        t += s;
    return t;
}

struct LineSearch::Impl {
    double frameRate;
    double decideSeconds = kDecideSeconds;
    // The network.
    int states = kPositions; // the word gaps of the line positions come first
    std::vector<Edge> edges;
    std::vector<Entry> entries;
    // [position][beacon word], the letters' last.
    std::array<std::array<float, 16>, kPositions> prior{};
    std::array<std::array<std::int8_t, 16>, kPositions> exitTo{};

    // Durations, in bins, for the present dot length.
    int binFrames = 0;
    double unitBins = 0;
    std::array<std::vector<float>, kElementKinds> logDuration;
    std::array<int, kElementKinds> from{}, to{};

    // The search.
    std::int64_t n = 0;      // bins done
    std::vector<Token> ring; // [state][bin % kRing]
    // Bit b of a state's mask: its token at the bin b modulo kRing is alive.
    std::vector<std::uint64_t> alive;
    std::array<double, kRing> prefix{}; // weighted evidence summed to each bin
    std::vector<Token> next;
    double binSum = 0;
    int binFill = 0;

    // Characters on the paths, numbered from linkBase.
    std::deque<Link> links;
    std::int32_t linkBase = 0;
    std::int32_t committed = -1;    // the last decided word's last character
    std::int64_t decidedEnd = 0;    // its frame
    std::int64_t undecidedFrom = 0; // bin before which every word is decided
    std::vector<LineWord> words;

    explicit Impl(double rate) : frameRate(rate) { Build(); }

    Token& At(int state, std::int64_t bin) {
        return ring[static_cast<std::size_t>(state) * kRing +
                    static_cast<std::size_t>(bin & (kRing - 1))];
    }
    double Prefix(std::int64_t bin) const {
        return prefix[static_cast<std::size_t>(bin & (kRing - 1))];
    }
    Link& LinkAt(std::int32_t id) { return links[static_cast<std::size_t>(id - linkBase)]; }
    std::int32_t NewLink(const Link& l) {
        links.push_back(l);
        return linkBase + static_cast<std::int32_t>(links.size()) - 1;
    }

    int NewState() { return states++; }

    // One word's characters as tries of marks: M states (a mark has just
    // ended at that node) and G states (an element gap after it).
    void AddWord(const std::vector<std::vector<int>>& slots, std::int16_t word, bool letters) {
        const auto all = MorseTable();
        struct Node {
            int mark = -1, gap = -1;
            std::array<int, 2> child{-1, -1};
            int symbol = -1;
        };
        int start = -1; // the state before the present slot's first mark (-1: a word gap)
        const int loopStart = letters ? NewState() : -1;
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            std::vector<Node> nodes(1);
            for (const int s : slots[slot]) {
                int at = 0;
                for (const char m : all[static_cast<std::size_t>(s)].marks) {
                    const int e = m == '-' ? 1 : 0;
                    if (nodes[static_cast<std::size_t>(at)].child[static_cast<std::size_t>(e)] <
                        0) {
                        nodes[static_cast<std::size_t>(at)].child[static_cast<std::size_t>(e)] =
                            static_cast<int>(nodes.size());
                        nodes.emplace_back();
                        nodes.back().mark = NewState();
                    }
                    at = nodes[static_cast<std::size_t>(at)].child[static_cast<std::size_t>(e)];
                }
                nodes[static_cast<std::size_t>(at)].symbol = s;
            }
            const bool last = slot + 1 == slots.size();
            const int following = last ? -1 : NewState();
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                Node& node = nodes[i];
                int before = node.mark;
                if (i == 0) {
                    before = start;
                } else if (node.child[0] >= 0 || node.child[1] >= 0) {
                    node.gap = NewState();
                    edges.push_back({node.mark, node.gap, kElementGap, 0, -1, -1, false});
                    before = node.gap;
                }
                for (int e = 0; e < 2; ++e) {
                    const int c = node.child[static_cast<std::size_t>(e)];
                    if (c < 0)
                        continue;
                    const int target = nodes[static_cast<std::size_t>(c)].mark;
                    const Kind kind = e == 0 ? kDot : kDash;
                    if (i == 0 && slot == 0)
                        entries.push_back({target, kind, word});
                    else if (i == 0)
                        edges.push_back({before, target, kind, 0, -1, -1, false});
                    else
                        edges.push_back({before, target, kind, 0, -1, -1, false});
                    if (i == 0 && letters)
                        edges.push_back({loopStart, target, kind, 0, -1, -1, false});
                }
                if (node.symbol < 0)
                    continue;
                const auto symbol = static_cast<std::int16_t>(node.symbol);
                const float cost =
                    letters ? kFreeCharacter
                    : BeaconWords()[static_cast<std::size_t>(word)].kind == WordKind::Field ? kDigit
                                                                                            : 0;
                if (letters)
                    edges.push_back({node.mark, loopStart, kCharGap, cost, symbol, -1, false});
                if (last)
                    edges.push_back({node.mark, -1, kWordGap, cost, symbol, word, true});
                else
                    edges.push_back({node.mark, following, kCharGap, cost, symbol, -1, false});
            }
            start = following;
        }
    }

    void Build() {
        const auto words = BeaconWords();
        // Line positions: their contexts give the bonuses, the word the exit.
        for (int p = 0; p < kPositions; ++p) {
            LineContext context;
            int tag = -1, done = 0;
            if (p == kAfterCallSign) {
                context.Advance("RU2VEZ");
            } else if (p >= 2) {
                tag = (p - 2) / 5;
                done = (p - 2) % 5;
                const auto fields = FieldsOf(kTags[static_cast<std::size_t>(tag)]);
                if (done > static_cast<int>(fields.size()))
                    continue;
                context.Advance(TagName(kTags[static_cast<std::size_t>(tag)]));
                for (int f = 0; f < done; ++f)
                    context.Advance(std::string(
                        static_cast<std::size_t>(fields[static_cast<std::size_t>(f)].length), '0'));
            }
            prior[static_cast<std::size_t>(p)][15] = WordLogPrior(nullptr, context);
            for (std::size_t w = 0; w < words.size(); ++w) {
                const BeaconWord& b = words[w];
                prior[static_cast<std::size_t>(p)][w] = WordLogPrior(&b, context);
                int exit = kNeutral;
                if (b.kind == WordKind::CallSign) {
                    exit = kAfterCallSign;
                } else if (b.kind == WordKind::Tag) {
                    exit = 2 + 5 * TagIndex(b.text);
                } else if (b.kind == WordKind::Field && tag >= 0 &&
                           context.ExpectedField() == b.fieldLength) {
                    exit = p + 1;
                }
                exitTo[static_cast<std::size_t>(p)][w] = static_cast<std::int8_t>(exit);
            }
        }
        for (std::size_t w = 0; w < words.size(); ++w)
            AddWord(FieldSlotsOf(words[w]), static_cast<std::int16_t>(w), false);
        std::vector<int> every;
        for (std::size_t s = 0; s < MorseTable().size(); ++s)
            every.push_back(static_cast<int>(s));
        AddWord({every}, -1, true);

        ring.assign(static_cast<std::size_t>(states) * kRing, Token{});
        alive.assign(static_cast<std::size_t>(states), 0);
        next.assign(static_cast<std::size_t>(states), Token{});
        At(kNeutral, 0) = Token{0, -1, 0, kNeutral};
        alive[kNeutral] = 1;
    }

    void Durations(double unit) {
        const double bins = std::clamp(unit / binFrames, 1.5, (kRing - 2) / 6.0);
        if (unitBins > 0 && std::abs(bins / unitBins - 1) < 0.02)
            return;
        unitBins = bins;
        for (int k = 0; k < kWordGap; ++k) {
            const ElementModel m = kElementModel[static_cast<std::size_t>(k)];
            const bool one = m.mean == 1;
            int lo = one ? static_cast<int>(0.25 * bins) : static_cast<int>(1.7 * bins);
            int hi = one ? static_cast<int>(2.2 * bins + 1) : static_cast<int>(5.5 * bins + 1);
            // The bins quantise the lengths: a uniform error of a bin adds 1/12.
            const double sigma = std::sqrt(std::pow(m.spread * bins, 2) + 1.0 / 12);
            // Lengths more than kWidest spreads off never win.
            lo = std::max(
                {one ? 1 : 2, lo, static_cast<int>(std::ceil(m.mean * bins - kWidest * sigma))});
            hi = std::clamp(hi, lo,
                            std::min(kRing - 2, static_cast<int>(m.mean * bins + kWidest * sigma)));
            auto& table = logDuration[static_cast<std::size_t>(k)];
            table.assign(static_cast<std::size_t>(hi) + 1, kDead);
            double total = 0;
            for (int d = lo; d <= hi; ++d) {
                const double z = (d - m.mean * bins) / sigma;
                total += std::exp(-0.5 * z * z);
            }
            for (int d = lo; d <= hi; ++d) {
                const double z = (d - m.mean * bins) / sigma;
                table[static_cast<std::size_t>(d)] =
                    static_cast<float>(-0.5 * z * z - std::log(total));
            }
            from[static_cast<std::size_t>(k)] = lo;
            to[static_cast<std::size_t>(k)] = hi;
        }
        const int gap =
            std::clamp(static_cast<int>(std::lround(kWordGapDots * bins)), 3, kRing - 2);
        logDuration[kWordGap].assign(static_cast<std::size_t>(gap) + 1, kDead);
        // The gap's length beyond its start is free; its start costs as much
        // as a spread of two dots.
        logDuration[kWordGap][static_cast<std::size_t>(gap)] =
            static_cast<float>(-std::log(2 * bins));
        from[kWordGap] = to[kWordGap] = gap;
    }

    // The best way into `state` at this bin so far.
    void Offer(int state, float score, const Token& source, const Edge* edge, int length,
               int position) {
        Token& t = next[static_cast<std::size_t>(state)];
        if (score <= t.score)
            return;
        t.score = score;
        t.link = source.link;
        t.wordStart = source.wordStart;
        t.position = static_cast<std::uint8_t>(position);
        if (edge != nullptr && edge->symbol >= 0) {
            const std::int64_t markEnd = n - length;
            t.link = NewLink(
                {source.link, edge->symbol, edge->word, edge->wordEnd, markEnd, source.wordStart});
        }
    }

    // The best segment of `kind` ending at this bin after `state`: its
    // length, and its score, or with `sum` the log of the summed likelihoods
    // of every length it may have (the paths into a state of a word read the
    // same characters of it, whatever their timing; the word gaps' paths
    // read different words, whose scores are not summed).
    bool BestSegment(int state, Kind kind, float& score, int& length, bool sum) {
        const auto k = static_cast<std::size_t>(kind);
        score = kDead;
        // The bins a segment of this kind may have begun at, n - to[k] to
        // n - from[k], that hold a live token.
        const int span = to[k] - from[k] + 1;
        const std::uint64_t range =
            std::rotl((std::uint64_t{1} << span) - 1, static_cast<int>((n - to[k]) & (kRing - 1)));
        std::uint64_t candidates = alive[static_cast<std::size_t>(state)] & range;
        if (candidates == 0)
            return false;
        const double sign = kind <= kDash ? 1 : -1;
        const double end = Prefix(n);
        const std::size_t row = static_cast<std::size_t>(state) * kRing;
        std::array<float, kRing> values;
        int count = 0;
        while (candidates != 0) {
            const int bit = std::countr_zero(candidates);
            candidates &= candidates - 1;
            const int d = static_cast<int>((n - bit) & (kRing - 1));
            const Token& s = ring[row + static_cast<std::size_t>(bit)];
            const double v = s.score + logDuration[k][static_cast<std::size_t>(d)] +
                             sign * (end - Prefix(n - d));
            values[static_cast<std::size_t>(count++)] = static_cast<float>(v);
            if (v > score) {
                score = static_cast<float>(v);
                length = d;
            }
        }
        if (sum && count > 1 && score > kDead) {
            float total = 0;
            for (int i = 0; i < count; ++i)
                total += std::exp(values[static_cast<std::size_t>(i)] - score);
            score += std::log(total);
        }
        return score > kDead;
    }

    void Step(double evidence) {
        ++n;
        prefix[static_cast<std::size_t>(n & (kRing - 1))] =
            Prefix(n - 1) + kEvidenceWeight * evidence;
        std::fill(next.begin(), next.end(), Token{});
        const auto gapCost = static_cast<float>(kEvidenceWeight * evidence);
        // A word gap goes on.
        for (int p = 0; p < kPositions; ++p) {
            const Token& t = At(p, n - 1);
            if (t.score > kDead)
                Offer(p, t.score - gapCost, t, nullptr, 0, t.position);
        }
        for (const Edge& e : edges) {
            float score;
            int length = 0;
            if (!BestSegment(e.from, e.kind, score, length, true))
                continue;
            const Token& source = At(e.from, n - length);
            int target = e.to;
            if (target < 0)
                target =
                    exitTo[source.position][static_cast<std::size_t>(e.word < 0 ? 15 : e.word)];
            if (e.word < 0 && e.wordEnd)
                target = kNeutral;
            Offer(target, score - e.cost, source, &e, length,
                  target < kPositions ? target : source.position);
        }
        // Words begin from the word gap of every position, with its bonus.
        struct First {
            float score = kDead;
            int length = 0;
        };
        std::array<std::array<First, 2>, kPositions> first{};
        bool any = false;
        for (int p = 0; p < kPositions; ++p) {
            for (int k = 0; k < 2; ++k) {
                First& f = first[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
                any = BestSegment(p, static_cast<Kind>(k), f.score, f.length, false) || any;
            }
        }
        if (any) {
            for (const Entry& e : entries) {
                for (int p = 0; p < kPositions; ++p) {
                    const First& f = first[static_cast<std::size_t>(p)][e.kind];
                    if (f.score <= kDead)
                        continue;
                    const float b = prior[static_cast<std::size_t>(p)]
                                         [static_cast<std::size_t>(e.word < 0 ? 15 : e.word)];
                    Token source = At(p, n - f.length);
                    source.wordStart = static_cast<std::int32_t>(n - f.length);
                    Offer(e.to, f.score + b, source, nullptr, f.length, p);
                }
            }
        }
        // Prune, then keep.
        float best = kDead;
        for (const Token& t : next)
            best = std::max(best, t.score);
        const std::uint64_t bit = std::uint64_t{1} << (n & (kRing - 1));
        for (int s = 0; s < states; ++s) {
            Token t = next[static_cast<std::size_t>(s)];
            std::uint64_t& mask = alive[static_cast<std::size_t>(s)];
            if (t.score < best - kBeam) {
                t = Token{};
                mask &= ~bit;
            } else {
                mask |= bit;
            }
            At(s, n) = t;
        }
        if ((n & 7) == 0) {
            Commit(false);
            Undecided();
        }
        if ((n & 255) == 0)
            Rebase(best);
        if (links.size() > kMostLinks)
            Compact();
    }

    // The earliest bin an undecided word may end at: a word ended on some
    // live path and not yet decided, or one still to end through a word gap.
    void Undecided() {
        std::int64_t from = n - to[kWordGap];
        const int longest = *std::max_element(to.begin(), to.end());
        const std::uint64_t recent = std::rotl((std::uint64_t{1} << (longest + 1)) - 1,
                                               static_cast<int>((n - longest) & (kRing - 1)));
        for (int s = 0; s < states; ++s)
            for (std::uint64_t live = alive[static_cast<std::size_t>(s)] & recent; live != 0;
                 live &= live - 1)
                for (std::int32_t id = ring[static_cast<std::size_t>(s) * kRing +
                                            static_cast<std::size_t>(std::countr_zero(live))]
                                           .link;
                     id > committed; id = LinkAt(id).prev)
                    if (LinkAt(id).wordEnd)
                        from = std::min(from, LinkAt(id).end);
        undecidedFrom = from;
    }

    // The newest of `ends` (word ends on the best path, newest first) that
    // every live path goes through; -1 when none.
    std::int32_t Agreed(const std::vector<std::int32_t>& ends) {
        // Tokens older than the longest segment lead nowhere any more.
        const int longest = *std::max_element(to.begin(), to.end());
        const std::uint64_t recent = std::rotl((std::uint64_t{1} << (longest + 1)) - 1,
                                               static_cast<int>((n - longest) & (kRing - 1)));
        std::size_t candidate = 0;
        for (int s = 0; s < states; ++s) {
            for (std::uint64_t live = alive[static_cast<std::size_t>(s)] & recent; live != 0;
                 live &= live - 1) {
                const int b = std::countr_zero(live);
                std::int32_t id =
                    ring[static_cast<std::size_t>(s) * kRing + static_cast<std::size_t>(b)].link;
                for (;;) {
                    while (id > ends[candidate])
                        id = LinkAt(id).prev;
                    if (id == ends[candidate])
                        break;
                    if (++candidate == ends.size())
                        return -1;
                }
            }
        }
        return ends[candidate];
    }

    // The best path's words that lie far enough behind are decided; paths
    // that read them otherwise are dropped.
    void Commit(bool all) {
        int bestState = -1;
        float best = kDead;
        for (int s = 0; s < states; ++s)
            if (At(s, n).score > best)
                best = At(s, n).score, bestState = s;
        if (bestState < 0)
            return;
        std::int32_t head = At(bestState, n).link;
        if (all) {
            // A word cut by the end of the audio ends there.
            for (const Edge& e : edges) {
                if (!e.wordEnd)
                    continue;
                const Token& t = At(e.from, n);
                if (t.score > kDead && t.score - e.cost > best) {
                    best = t.score - e.cost;
                    head = NewLink({t.link, e.symbol, e.word, true, n, t.wordStart});
                }
            }
        }
        const auto lag = static_cast<std::int64_t>(decideSeconds * frameRate / binFrames);
        std::vector<std::int32_t> chain;
        for (std::int32_t id = head; id > committed; id = LinkAt(id).prev)
            chain.push_back(id);
        // The newest word every live path agrees on, and the newest of the
        // best path's that lies decideSeconds behind.
        std::vector<std::int32_t> ends;
        std::int32_t until = -1;
        for (const std::int32_t id : chain) {
            const Link& l = LinkAt(id);
            if (!l.wordEnd)
                continue;
            ends.push_back(id);
            if (until < 0 && (all || l.end <= n - lag))
                until = id;
        }
        if (!all && !ends.empty() && ends.front() > until) {
            const std::int32_t agreed = Agreed(ends);
            until = std::max(until, agreed);
        }
        if (until < 0)
            return;
        LineWord word;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Link& l = LinkAt(*it);
            word.symbols.emplace_back(MorseTable()[static_cast<std::size_t>(l.symbol)].text);
            word.ends.push_back(l.end * binFrames);
            if (l.wordEnd) {
                word.start = l.start * binFrames;
                word.beacon =
                    l.word >= 0 ? &BeaconWords()[static_cast<std::size_t>(l.word)] : nullptr;
                words.push_back(std::move(word));
                word = LineWord{};
            }
            if (*it == until)
                break;
        }
        committed = until;
        decidedEnd = LinkAt(until).end * binFrames;
        // Every path from here on goes through the decided words.
        for (int s = 0; s < states; ++s) {
            std::uint64_t& mask = alive[static_cast<std::size_t>(s)];
            for (std::uint64_t live = mask; live != 0; live &= live - 1) {
                const int b = std::countr_zero(live);
                Token& t = ring[static_cast<std::size_t>(s) * kRing + static_cast<std::size_t>(b)];
                std::int32_t id = t.link;
                while (id > committed)
                    id = LinkAt(id).prev;
                if (id != committed) {
                    t = Token{};
                    mask &= ~(std::uint64_t{1} << b);
                }
            }
        }
        // Characters before the decided one are no longer needed.
        while (linkBase < committed) {
            links.pop_front();
            ++linkBase;
        }
        LinkAt(committed).prev = -1;
    }

    // Only characters on live paths are kept (a long silence decides no
    // word, while noise keeps starting letters that die). Their numbers stay
    // in order, as the check of a path against the decided word needs.
    void Compact() {
        std::vector<bool> keep(links.size(), false);
        auto mark = [&](std::int32_t id) {
            while (id >= linkBase && !keep[static_cast<std::size_t>(id - linkBase)]) {
                keep[static_cast<std::size_t>(id - linkBase)] = true;
                id = LinkAt(id).prev;
            }
        };
        mark(committed);
        for (int s = 0; s < states; ++s)
            for (std::uint64_t live = alive[static_cast<std::size_t>(s)]; live != 0;
                 live &= live - 1)
                mark(ring[static_cast<std::size_t>(s) * kRing +
                          static_cast<std::size_t>(std::countr_zero(live))]
                         .link);
        std::vector<std::int32_t> renumbered(links.size(), -1);
        std::deque<Link> kept;
        for (std::size_t i = 0; i < links.size(); ++i)
            if (keep[i]) {
                renumbered[i] = linkBase + static_cast<std::int32_t>(kept.size());
                kept.push_back(links[i]);
            }
        auto map = [&](std::int32_t id) {
            return id < linkBase ? id : renumbered[static_cast<std::size_t>(id - linkBase)];
        };
        for (Link& l : kept)
            l.prev = map(l.prev);
        for (int s = 0; s < states; ++s)
            for (std::uint64_t live = alive[static_cast<std::size_t>(s)]; live != 0;
                 live &= live - 1) {
                Token& t = ring[static_cast<std::size_t>(s) * kRing +
                                static_cast<std::size_t>(std::countr_zero(live))];
                t.link = map(t.link);
            }
        committed = map(committed);
        links = std::move(kept);
    }

    // Scores and sums keep growing with the audio; taking the same amount
    // from all of them keeps their precision and changes no comparison.
    void Rebase(float best) {
        if (best <= kDead)
            return;
        for (Token& t : ring)
            if (t.score > kDead)
                t.score -= best;
        const double base = Prefix(n);
        for (double& p : prefix)
            p -= base;
    }

    void Add(const float* llr, std::size_t count, double unit) {
        if (binFrames == 0)
            binFrames = std::max(1, static_cast<int>(std::lround(unit / kBinsPerDot)));
        Durations(unit);
        for (std::size_t i = 0; i < count; ++i) {
            binSum += llr[i];
            if (++binFill == binFrames) {
                Step(binSum);
                binSum = 0;
                binFill = 0;
            }
        }
    }
};

LineSearch::LineSearch(double frameRate) : impl_(std::make_unique<Impl>(frameRate)) {}
LineSearch::~LineSearch() = default;

void LineSearch::Add(const float* llr, std::size_t count, double unit) {
    impl_->Add(llr, count, unit);
}

void LineSearch::Finish() {
    if (impl_->binFrames == 0)
        return;
    impl_->Commit(true);
}

void LineSearch::SetDecideSeconds(double seconds) {
    impl_->decideSeconds = seconds;
}

std::vector<LineWord> LineSearch::TakeWords() {
    std::vector<LineWord> out;
    out.swap(impl_->words);
    return out;
}

std::int64_t LineSearch::DecidedUntil() const {
    if (impl_->binFrames == 0)
        return 0;
    // Later words end after the last decided one, and after the earliest end
    // any live path leaves undecided.
    return std::max(impl_->decidedEnd, impl_->undecidedFrom * impl_->binFrames);
}

} // namespace kestivo::cw
