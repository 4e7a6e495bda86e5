#include "carrier_phase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestivo::cw {

namespace {

// The average of `count / lag` independent sums: the tone's phase is known as
// a von Mises density about its angle, whose concentration is
// 2 a |mean| count / (lag N) for a tone of amplitude a. Kept without the
// amplitude, which the levels give.
std::complex<float> Concentrated(std::complex<double> mean, int count, const PhaseInput& in) {
    return std::complex<float>(mean * (static_cast<double>(count) / in.lag / in.noise));
}

// The tone's phase steps over `lag` frames between two mark frames, summed
// (prefix sums: entry j is the sum of the steps from frames before j). With
// `withinOneMark` only steps inside one mark count.
std::vector<std::complex<double>> StepSums(const PhaseInput& in, bool withinOneMark) {
    const std::deque<std::complex<float>>& sums = *in.sums;
    const std::vector<std::uint8_t>& mark = *in.mark;
    const int n = static_cast<int>(mark.size());
    const int lag = in.lag;
    std::vector<std::complex<double>> steps(static_cast<std::size_t>(n) + 1, 0);
    for (int j = 0; j < n; ++j) {
        std::complex<double> p = 0;
        const auto at = static_cast<std::size_t>(j);
        const auto later = static_cast<std::size_t>(j + lag);
        if (j + lag < n && mark[at] != 0 && mark[later] != 0 &&
            (!withinOneMark || mark[later] == mark[at]))
            p = std::complex<double>(sums[later]) * std::conj(std::complex<double>(sums[at]));
        steps[at + 1] = steps[at] + p;
    }
    return steps;
}

// Prefix sums of the marks' sums turned back by each frequency of a grid of
// 2 * steps + 1 steps of gridHz about 0: result[g * (samples + 1) + k] sums
// the mark frames among frames 0, stride, 2 stride, ... before the k-th,
// each turned back by the g-th frequency.
std::vector<std::complex<double>> TurnedMarkPrefix(const PhaseInput& in, int stride, int steps,
                                                   double gridHz, double frameRate) {
    const std::deque<std::complex<float>>& sums = *in.sums;
    const std::vector<std::uint8_t>& mark = *in.mark;
    const int n = static_cast<int>(mark.size());
    const int samples = (n + stride - 1) / stride;
    const auto cells = static_cast<std::size_t>(samples) + 1;
    std::vector<std::complex<double>> prefix(static_cast<std::size_t>(2 * steps + 1) * cells);
    for (int g = 0; g <= 2 * steps; ++g) {
        const std::complex<double> turn =
            std::polar(1.0, -2 * std::numbers::pi * (g - steps) * gridHz * stride / frameRate);
        std::complex<double> rotor = 1; // e^(-i omega j), by steps
        std::complex<double>* p = prefix.data() + static_cast<std::size_t>(g) * cells;
        p[0] = 0;
        for (int k = 0; k < samples; ++k) {
            const auto j = static_cast<std::size_t>(k) * static_cast<std::size_t>(stride);
            p[k + 1] = p[k];
            if (mark[j] != 0)
                p[k + 1] += std::complex<double>(sums[j]) * rotor;
            rotor *= turn;
            if ((k & 255) == 255) // rounding must not shrink or grow it
                rotor /= std::abs(rotor);
        }
    }
    return prefix;
}

// The longer windows of LongWindow are taken where their periodogram's peak
// per mark frame stands this much above the shorter's: a steady tone's
// grows with the marks summed coherently, noise's stays and a drifting
// tone's falls.
constexpr double kSteadyGain = 1.3;

} // namespace

void PhaseFromNearMarks(const PhaseInput& in, int half, std::vector<std::complex<float>>& phase) {
    const std::deque<std::complex<float>>& sums = *in.sums;
    const std::vector<std::uint8_t>& mark = *in.mark;
    const int n = static_cast<int>(mark.size());
    const int lag = in.lag;
    const std::vector<std::complex<double>> steps = StepSums(in, false);
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(0, i - half), hi = std::min(n - 1, i + half);
        const std::complex<double> d = steps[static_cast<std::size_t>(std::max(lo, hi - lag)) + 1] -
                                       steps[static_cast<std::size_t>(lo)];
        const double omega = std::norm(d) > 0 ? std::arg(d) / lag : 0;
        std::complex<double> sum = 0;
        int count = 0;
        // e^(-i omega (j - i)), turned on by a step per frame rather than
        // a sine and cosine each (the window is short: rounding stays far
        // below the phase's own noise).
        const std::complex<double> turn = std::polar(1.0, -omega);
        std::complex<double> rotor = std::polar(1.0, -omega * (lo - i));
        for (int j = lo; j <= hi; ++j, rotor *= turn) {
            if (mark[static_cast<std::size_t>(j)] == 0 || std::abs(j - i) < lag)
                continue;
            sum += std::complex<double>(sums[static_cast<std::size_t>(j)]) * rotor;
            ++count;
        }
        if (count >= lag)
            phase[static_cast<std::size_t>(i)] =
                Concentrated(sum / static_cast<double>(count), count, in);
    }
}

// The marks' sums are turned back by each frequency of the grid and summed;
// prefix sums per frequency make each frame's window two look-ups, so the
// cost is the grid's size times the frames, whatever the window.
std::optional<double> PhaseFromLongMarks(const PhaseInput& in, const LongWindow& window,
                                         std::vector<std::complex<float>>& phase) {
    const int half = window.half;
    const double frameRate = window.frameRate, gridHz = window.gridHz;
    const std::vector<std::uint8_t>& mark = *in.mark;
    const int n = static_cast<int>(mark.size());
    const int lag = in.lag;
    std::vector<int> marks(static_cast<std::size_t>(n) + 1, 0); // mark frames before each
    for (int j = 0; j < n; ++j)
        marks[static_cast<std::size_t>(j) + 1] =
            marks[static_cast<std::size_t>(j)] + (mark[static_cast<std::size_t>(j)] != 0 ? 1 : 0);
    // Where each frame's mark begins and ends (the frame itself in a gap).
    std::vector<int> runFrom(static_cast<std::size_t>(n)), runTo(static_cast<std::size_t>(n));
    for (int j = 0; j < n;) {
        int end = j + 1;
        while (end < n && mark[static_cast<std::size_t>(end)] == mark[static_cast<std::size_t>(j)])
            ++end;
        for (int k = j; k < end; ++k)
            runFrom[static_cast<std::size_t>(k)] = j, runTo[static_cast<std::size_t>(k)] = end;
        j = end;
    }
    // Each mark's own sum against the rest of its window's, both turned back
    // by the window's frequency, at each mark's middle frame.
    double agree = 0, size = 0;
    const int steps = static_cast<int>(std::lround(window.spanHz / gridHz));
    const auto cells = static_cast<std::size_t>(n) + 1;
    auto omegaOf = [&](int g) { return 2 * std::numbers::pi * (g - steps) * gridHz / frameRate; };
    // prefix[g * cells + j]: the marks' sums before frame j, turned back by
    // the grid's g-th frequency.
    const std::vector<std::complex<double>> prefix =
        TurnedMarkPrefix(in, 1, steps, gridHz, frameRate);
    for (int i = 0; i < n; ++i) {
        // The window, without the frames that share the frame's own noise.
        int lo = std::max(0, i - half), hi = std::min(n, i + half + 1);
        const int nearLo = std::max(lo, i - lag + 1), nearHi = std::min(hi, i + lag);
        // Mark frames within `reach` of i, without those near it.
        auto marksWithin = [&](int reach) {
            const int a = std::max(0, i - reach), b = std::min(n, i + reach + 1);
            return marks[static_cast<std::size_t>(b)] - marks[static_cast<std::size_t>(a)] -
                   (marks[static_cast<std::size_t>(nearHi)] -
                    marks[static_cast<std::size_t>(nearLo)]);
        };
        int count = marksWithin(half);
        if (count < lag)
            continue;
        // The frequency from the wider window (without the frame's own
        // noise), the phase from the narrower at that frequency. Returns
        // the peak's power per mark frame.
        int bestG = steps;
        auto peakOver = [&](int reach, int& at) {
            const int wideLo = std::max(0, i - reach), wideHi = std::min(n, i + reach + 1);
            double peak = 0;
            at = steps;
            for (int g = 0; g <= 2 * steps; ++g) {
                const std::complex<double>* p = prefix.data() + static_cast<std::size_t>(g) * cells;
                const double power = std::norm(p[wideHi] - p[wideLo] - (p[nearHi] - p[nearLo]));
                if (power > peak)
                    peak = power, at = g;
            }
            const int within = marksWithin(reach);
            return within > 0 ? peak / within : 0.0;
        };
        const double nearPeak = peakOver(window.frequencyHalf, bestG);
        if (window.steadyHalf > 0) {
            // A steady tone's peak over the longer windows grows with their
            // marks; a drifting one's spreads over the grid and falls.
            int steadyG = steps;
            if (peakOver(window.steadyFrequencyHalf, steadyG) > kSteadyGain * nearPeak) {
                bestG = steadyG;
                lo = std::max(0, i - window.steadyHalf),
                hi = std::min(n, i + window.steadyHalf + 1);
                count = marksWithin(window.steadyHalf);
            }
        }
        const std::complex<double>* atBest =
            prefix.data() + static_cast<std::size_t>(bestG) * cells;
        const std::complex<double> best =
            atBest[hi] - atBest[lo] - (atBest[nearHi] - atBest[nearLo]);
        phase[static_cast<std::size_t>(i)] = Concentrated(
            best * std::polar(1.0, omegaOf(bestG) * i) / static_cast<double>(count), count, in);
        const int from = runFrom[static_cast<std::size_t>(i)],
                  to = runTo[static_cast<std::size_t>(i)];
        if (mark[static_cast<std::size_t>(i)] != 0 && i == (from + to) / 2) {
            // The frequency from the other marks alone: taken from all, the
            // peak would lean toward the mark's own phase.
            const int a = std::max(lo, from), b = std::min(hi, to);
            std::complex<double> self = 0, rest = 0;
            for (int g = 0; g <= 2 * steps; ++g) {
                const std::complex<double>* p = prefix.data() + static_cast<std::size_t>(g) * cells;
                const std::complex<double> others = p[hi] - p[lo] - (p[b] - p[a]);
                if (std::norm(others) > std::norm(rest))
                    rest = others, self = p[b] - p[a];
            }
            agree += (self * std::conj(rest)).real();
            size += std::sqrt(std::norm(self) * std::norm(rest));
        }
    }
    if (size <= 0)
        return std::nullopt;
    return agree / size;
}

// Only every lag-th frame's sum is read: the sums between share their
// noise and tone, and the periodogram's span lies far below the rate left.
double MarkCoherence(const PhaseInput& in, const LongWindow& window, int stride) {
    const std::vector<std::uint8_t>& mark = *in.mark;
    const int n = static_cast<int>(mark.size());
    const int lag = std::max(1, in.lag);
    const int samples = (n + lag - 1) / lag; // frames 0, lag, 2 lag, ...
    const int steps = static_cast<int>(std::lround(window.spanHz / window.gridHz));
    const auto cells = static_cast<std::size_t>(samples) + 1;
    std::vector<int> marks(cells, 0); // mark samples before each
    for (int k = 0; k < samples; ++k)
        marks[static_cast<std::size_t>(k) + 1] =
            marks[static_cast<std::size_t>(k)] +
            (mark[static_cast<std::size_t>(k) * static_cast<std::size_t>(lag)] != 0 ? 1 : 0);
    const std::vector<std::complex<double>> prefix =
        TurnedMarkPrefix(in, lag, steps, window.gridHz, window.frameRate);
    double total = 0;
    int windows = 0;
    for (int i = stride / 2; i < n; i += std::max(1, stride)) {
        // The samples within the window.
        const int lo = (std::max(0, i - window.frequencyHalf) + lag - 1) / lag,
                  hi = std::min(n - 1, i + window.frequencyHalf) / lag + 1;
        const int count = marks[static_cast<std::size_t>(hi)] - marks[static_cast<std::size_t>(lo)];
        if (count < 1)
            continue;
        double peak = 0;
        for (int g = 0; g <= 2 * steps; ++g) {
            const std::complex<double>* p = prefix.data() + static_cast<std::size_t>(g) * cells;
            peak = std::max(peak, std::norm(p[hi] - p[lo]));
        }
        total += peak / count;
        ++windows;
    }
    return windows > 0 ? total / windows : 0;
}

std::vector<std::complex<float>> TurnsLessFit(const std::deque<std::complex<float>>& turns,
                                              int degree) {
    const int n = static_cast<int>(turns.size());
    std::vector<std::complex<float>> out(turns.begin(), turns.end());
    const int terms = std::clamp(degree + 1, 1, 3);
    if (n < terms)
        return out;
    // The turns unwrapped: the follower moves far less than half a turn
    // from one frame to the next.
    std::vector<double> unwrapped(static_cast<std::size_t>(n), 0);
    for (int i = 1; i < n; ++i)
        unwrapped[static_cast<std::size_t>(i)] =
            unwrapped[static_cast<std::size_t>(i) - 1] +
            std::arg(std::complex<double>(turns[static_cast<std::size_t>(i)]) *
                     std::conj(std::complex<double>(turns[static_cast<std::size_t>(i) - 1])));
    // Least squares in powers of t from the middle (t within +-0.5): the
    // normal equations, solved by Gauss-Jordan (three unknowns at most,
    // well conditioned).
    auto timeOf = [n](int i) { return (i - (n - 1) / 2.0) / n; };
    double normal[3][4] = {};
    for (int i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double power[3] = {1, t, t * t};
        for (int r = 0; r < terms; ++r) {
            for (int c = 0; c < terms; ++c)
                normal[r][c] += power[r] * power[c];
            normal[r][3] += power[r] * unwrapped[static_cast<std::size_t>(i)];
        }
    }
    for (int c = 0; c < terms; ++c)
        for (int r = 0; r < terms; ++r)
            if (r != c) {
                const double f = normal[r][c] / normal[c][c];
                for (int k = 0; k < 4; ++k)
                    normal[r][k] -= f * normal[c][k];
            }
    double coefficient[3] = {};
    for (int c = 0; c < terms; ++c)
        coefficient[c] = normal[c][3] / normal[c][c];
    for (int i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double fit = coefficient[0] + coefficient[1] * t + coefficient[2] * t * t;
        out[static_cast<std::size_t>(i)] =
            std::polar(1.0f, static_cast<float>(unwrapped[static_cast<std::size_t>(i)] - fit));
    }
    return out;
}

std::vector<std::complex<float>> ReferenceTurns(const PhaseInput& in,
                                                const std::deque<std::complex<float>>& turns,
                                                const LongWindow& window,
                                                const RampChoice& choice) {
    std::vector<std::complex<float>> fixed = TurnsLessFit(turns, 1);
    if (static_cast<int>(turns.size()) < choice.rampLeast)
        return fixed;
    std::vector<std::complex<float>> ramp = TurnsLessFit(turns, 2);
    auto coherence = [&](const std::vector<std::complex<float>>& by) {
        std::deque<std::complex<float>> turned(in.sums->begin(), in.sums->end());
        for (std::size_t i = 0; i < turned.size(); ++i)
            turned[i] *= by[i];
        LongWindow wide = window;
        wide.frequencyHalf = window.steadyFrequencyHalf;
        return MarkCoherence(PhaseInput{&turned, in.mark, in.lag, in.noise}, wide, choice.stride);
    };
    return coherence(ramp) > choice.rampGain * coherence(fixed) ? ramp : fixed;
}

void PhaseFromOwnMark(const PhaseInput& in, int stepHalf, std::vector<std::complex<float>>& phase) {
    const std::deque<std::complex<float>>& sums = *in.sums;
    const std::vector<std::uint8_t>& mark = *in.mark;
    const int n = static_cast<int>(mark.size());
    const int lag = in.lag;
    const std::vector<std::complex<double>> steps = StepSums(in, true);
    for (int from = 0; from < n;) {
        const std::uint8_t id = mark[static_cast<std::size_t>(from)];
        int to = from + 1;
        while (to < n && mark[static_cast<std::size_t>(to)] == id)
            ++to;
        if (id != 0 && to - from > lag) {
            const int middle = (from + to) / 2;
            const int lo = std::max(0, middle - stepHalf), hi = std::min(n, middle + stepHalf);
            const std::complex<double> d = steps[static_cast<std::size_t>(std::max(lo, hi - lag))] -
                                           steps[static_cast<std::size_t>(lo)];
            const double omega = std::norm(d) > 0 ? std::arg(d) / lag : 0;
            // The mark's sums turned back to its first frame: prefix sums.
            std::vector<std::complex<double>> turned(static_cast<std::size_t>(to - from) + 1, 0);
            const std::complex<double> turn = std::polar(1.0, -omega);
            std::complex<double> rotor = 1;
            for (int j = from; j < to; ++j, rotor *= turn)
                turned[static_cast<std::size_t>(j - from) + 1] =
                    turned[static_cast<std::size_t>(j - from)] +
                    std::complex<double>(sums[static_cast<std::size_t>(j)]) * rotor;
            for (int i = from; i < to; ++i) {
                // The mark without the frames that share this one's noise.
                const int nearLo = std::max(from, i - lag + 1), nearHi = std::min(to, i + lag);
                const int count = (to - from) - (nearHi - nearLo);
                if (count < lag)
                    continue;
                const std::complex<double> sum =
                    turned.back() - (turned[static_cast<std::size_t>(nearHi - from)] -
                                     turned[static_cast<std::size_t>(nearLo - from)]);
                phase[static_cast<std::size_t>(i)] = Concentrated(
                    sum * std::polar(1.0, omega * (i - from)) / static_cast<double>(count), count,
                    in);
            }
        }
        from = to;
    }
}

} // namespace kestivo::cw
