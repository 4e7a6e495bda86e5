// The search over the beacon's words, on per-frame evidence made here: each
// frame's log-likelihood ratio drawn as a tone-detector's would be, around
// +mean while the key is down and -mean while it is up.
#include "line_search.h"

#include "kestivo/cw/morse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

constexpr double kFrameRate = 250;

// Key-down frames of `text` at `unit` frames a dot ('=' and '+' as their
// prosigns, "<SK>" run together, words apart by seven dots), with `lead`
// dots of silence before and after. `stretch` lengthens every element by a
// share of a dot drawn from (-stretch, +stretch).
std::vector<bool> Key(const std::string& text, double unit, double lead, double stretch,
                      std::mt19937& random) {
    std::vector<bool> frames;
    std::uniform_real_distribution<double> jitter(-stretch, stretch);
    auto add = [&](bool on, double dots) {
        const auto n = static_cast<long>(std::lround((dots + jitter(random)) * unit));
        frames.insert(frames.end(), static_cast<std::size_t>(std::max(1L, n)), on);
    };
    add(false, lead);
    std::string word;
    auto keyWord = [&] {
        for (std::size_t i = 0; i < word.size();) {
            std::size_t len = word[i] == '<' ? word.find('>', i) + 1 - i : 1;
            const std::string_view marks = MarksOf(word.substr(i, len));
            for (std::size_t m = 0; m < marks.size(); ++m) {
                add(true, marks[m] == '-' ? 3 : 1);
                if (m + 1 < marks.size())
                    add(false, 1);
            }
            i += len;
            if (i < word.size())
                add(false, 3);
        }
        word.clear();
    };
    for (const char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            keyWord();
            add(false, 7);
        }
    }
    add(false, lead);
    return frames;
}

// Ratios for the frames: +mean or -mean, with the spread a likelihood ratio
// of that mean has (variance twice the mean).
std::vector<float> Evidence(const std::vector<bool>& keyed, double mean, std::mt19937& random) {
    std::normal_distribution<double> noise(0, std::sqrt(2 * mean));
    std::vector<float> llr;
    for (const bool on : keyed)
        llr.push_back(static_cast<float>((on ? mean : -mean) + noise(random)));
    return llr;
}

std::string Read(const std::vector<float>& llr, double unit, std::size_t piece) {
    LineSearch search(kFrameRate);
    std::string text;
    auto take = [&] {
        for (const LineWord& w : search.TakeWords())
            text += (text.empty() ? "" : " ") + w.Text();
    };
    for (std::size_t at = 0; at < llr.size(); at += piece) {
        search.Add(llr.data() + at, std::min(piece, llr.size() - at), unit);
        take();
    }
    search.Finish();
    take();
    return text;
}

struct LineCase {
    const char* name;
    const char* sent;
    double mean;    // per frame
    double stretch; // dots
    const char* expected;
};

class LineSearchTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineSearchTest, Reads) {
    const LineCase& c = GetParam();
    std::mt19937 random(7);
    const double unit = 15; // 20 WPM at 250 frames a second
    const std::vector<float> llr =
        Evidence(Key(c.sent, unit, 20, c.stretch, random), c.mean, random);
    EXPECT_EQ(Read(llr, unit, 1000), c.expected);
}

// At 2 a frame a dot carries 30 nats of evidence with a spread of 8; the
// frames' noise is independent, harsher on short dips than a filtered
// tone's, so a dash now and then splits into a dot and a dash.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineSearchTest,
    testing::Values(
        LineCase{"clean_line", "RU2VEZ = S1 80 40 C0 FF =", 2, 0, "RU2VEZ = S1 80 40 C0 FF ="},
        LineCase{"outside_the_grammar", "DE DL1ABC = M2 1A2 3F4 <SK>", 2, 0,
                 "DE DL1ABC = M2 1A2 3F4 <SK>"},
        LineCase{"keyer_jitter", "DA2ROV = M6 A92 41E 1 +", 2, 0.25, "DA2ROV = M6 A92 41E 1 +"},
        LineCase{"weak_lines", "S1 80 40 C0 FF S2 72 7B E5 FB M6 A92 41E 1 M4 0A7 B7A", 2.0, 0.1,
                 "S1 80 40 C0 FF S2 72 7B E5 FB M6 A92 41E 1 M4 0A7 B7A"},
        LineCase{"weak_call_sign", "RU2VEZ = M2 1A2 3F4", 2.0, 0.1, "RU2VEZ = M2 1A2 3F4"},
        LineCase{"noise_alone", "", 0.5, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Weak lines whose keying wanders by a fifth of a dot: each element's
// evidence is weighed over every length it may have, not only at its
// likeliest one, so a field's digit is not lost to the one timing that
// happens to read a neighbour better. (Read at each element's single best
// length with the ratios at full weight, the cases kept 15 and 9 lines of
// 40.)
struct WeakCase {
    const char* name;
    double mean; // per frame
    int least;   // lines of 40 read whole at least
};

class WeakLinesTest : public testing::TestWithParam<WeakCase> {};

TEST_P(WeakLinesTest, MostReadWhole) {
    const WeakCase& c = GetParam();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> digit(0, 15);
    const double unit = 15;
    int whole = 0;
    for (int line = 0; line < 40; ++line) {
        std::string sent = line % 2 == 0 ? "S1" : "S2";
        for (int field = 0; field < 4; ++field) {
            sent += ' ';
            for (int i = 0; i < 2; ++i)
                sent += "0123456789ABCDEF"[digit(random)];
        }
        const std::vector<float> llr =
            Evidence(Key(sent, unit, 20, 0.2, random), c.mean, random);
        whole += Read(llr, unit, 1000) == sent ? 1 : 0;
    }
    EXPECT_GE(whole, c.least);
}

INSTANTIATE_TEST_SUITE_P(Weak, WeakLinesTest,
                         testing::Values(WeakCase{"weak", 0.5, 24}, WeakCase{"weaker", 0.4, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text does not depend on how the frames are cut into pieces.
TEST(LineSearch, SameTextForAnyPieces) {
    std::mt19937 random(9);
    const std::vector<float> llr =
        Evidence(Key("RU2VEZ = S2 9A 21 8C D2", 15, 20, 0.1, random), 2.0, random);
    const std::string whole = Read(llr, 15, llr.size());
    EXPECT_EQ(whole, "RU2VEZ = S2 9A 21 8C D2");
    for (const std::size_t piece : {1u, 7u, 250u})
        EXPECT_EQ(Read(llr, 15, piece), whole) << piece;
}

// After minutes of noise, in which the letters that noise starts and drops
// pile up, a line still reads whole.
TEST(LineSearch, ReadsALineAfterLongNoise) {
    std::mt19937 random(4);
    const double unit = 15;
    std::vector<bool> keyed(static_cast<std::size_t>(8 * 60 * kFrameRate), false);
    const std::vector<bool> line = Key("DA2ROV = M4 003 01F", unit, 20, 0.1, random);
    keyed.insert(keyed.end(), line.begin(), line.end());
    const std::vector<float> llr = Evidence(keyed, 2, random);
    const std::string text = Read(llr, unit, 4096);
    // Now and then a spike of noise reads as an "E".
    EXPECT_TRUE(text.ends_with("DA2ROV = M4 003 01F")) << text;
    EXPECT_LE(text.size(), std::string("DA2ROV = M4 003 01F").size() + 20) << text;
}

// A clear word is decided soon after it ends, once every path still open
// reads it alike: a second after its last mark, well before kDecideSeconds.
TEST(LineSearch, DecidesAWordSoonAfterItEnds) {
    std::mt19937 random(3);
    const double unit = 15;
    const std::vector<bool> keyed = Key("S1 80 40", unit, 20, 0, random);
    const std::vector<float> llr = Evidence(keyed, 1, random);
    // The last key-down frame of "S1".
    std::size_t s1End = 0;
    for (int words = 0, i = 1; i < static_cast<int>(keyed.size()) && s1End == 0; ++i)
        if (keyed[static_cast<std::size_t>(i - 1)] && !keyed[static_cast<std::size_t>(i)]) {
            std::size_t off = static_cast<std::size_t>(i);
            while (off < keyed.size() && !keyed[off])
                ++off;
            if (off - static_cast<std::size_t>(i) > 5 * unit && ++words == 1)
                s1End = static_cast<std::size_t>(i);
        }
    ASSERT_GT(s1End, 0u);
    LineSearch search(kFrameRate);
    const auto soon = s1End + static_cast<std::size_t>(1.0 * kFrameRate);
    search.Add(llr.data(), soon, unit);
    const std::vector<LineWord> words = search.TakeWords();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].Text(), "S1");
    ASSERT_NE(words[0].beacon, nullptr);
    EXPECT_EQ(words[0].beacon->kind, WordKind::Tag);
    EXPECT_NEAR(static_cast<double>(words[0].ends.back()), static_cast<double>(s1End), unit);
}

} // namespace
} // namespace kestivo::cw
