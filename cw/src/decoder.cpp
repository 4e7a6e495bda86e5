#include "kestivo/cw/decoder.h"

#include "channel.h"
#include "tone_search.h"

#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestivo::cw {

namespace {

// Everything after the mix-down runs at this rate.
constexpr double kWorkRate = 8000;
// Audio kept for a channel that starts late, so that it decodes from there.
// A weak tone takes several seconds of averaged spectrum to stand out: the
// channel then reads back to the beacon's first words (half a megabyte).
constexpr double kHistorySeconds = 12;
constexpr std::size_t kMaxChannels = 3;
// A spectral peak this far above the band's median may be a CW tone.
constexpr double kPeakRatio = 2.5;
// Two channels on one tone: the weaker goes.
constexpr double kSameToneHz = 25;
constexpr double kApartHz = 40;
// Channel scores (see WordScore) decay with this time constant; a channel
// that reaches kHeard carries the beacon.
constexpr double kScoreSeconds = 90;
constexpr double kHeard = 5;
constexpr double kSwitchMargin = 3;
// Words of a channel not yet heard wait this long for it to be.
constexpr double kHoldSeconds = 60;
// A channel whose oscillator followed onto another channel's tone started on a
// sideband of that tone (a clean recording's key clicks, a codec's artefacts
// stand far above its near-silent floor). Its start tone gets no new channel
// while the channel it followed onto lives, for at most this long: each new
// channel reads back the whole history, and one every half second made a
// clean recording decode twenty times slower than a noisy one.
constexpr double kPulledSeconds = kScoreSeconds;

// How well a word fits the beacon: call signs and tags count most, fields by
// their digits; letters outside the grammar count against the channel.
double WordScore(const WordReading& r) {
    if (r.beacon == nullptr)
        return -0.5 * std::min<double>(4, static_cast<double>(r.symbols.size()));
    switch (r.beacon->kind) {
    case WordKind::CallSign:
        return 4;
    case WordKind::Tag:
        return 3;
    case WordKind::Field:
        return 0.5 * r.beacon->fieldLength;
    case WordKind::Separator:
        break;
    }
    return 0.5;
}

} // namespace

struct Decoder::Impl {
    struct Candidate {
        std::unique_ptr<Channel> channel;
        std::uint64_t id = 0;
        double startHz = 0;
        std::deque<ChannelWord> pending;
        double score = 0;
        double scoreTime = 0;
        bool begun = false; // a beacon word of it went out
    };

    double inputRate;
    int inputChannels;
    Mode mode;
    // A rational resampler to the working rate: P output samples for every
    // Q input samples. (liquid 1.5's multi-stage resampler leaks memory at
    // each creation; the rational one does not.)
    rresamp_rrrf resampler = nullptr;
    unsigned inBlock = 0, outBlock = 0;
    std::vector<float> block; // input samples waiting for a whole block
    std::size_t blockFill = 0;
    std::vector<float> mono, work;
    std::deque<float> history;
    std::int64_t samples = 0; // working-rate samples so far
    ToneSearch search{kWorkRate};
    std::vector<Candidate> candidates;
    // Start tones of channels dropped for following onto another's tone: the
    // channel they followed onto, and until when (working-rate seconds) they
    // get no new channel.
    struct Pulled {
        double hz;
        std::uint64_t onto;
        double until;
    };
    std::vector<Pulled> pulled;
    std::uint64_t channelsMade = 0;
    int selected = -1;
    double emittedUntil = -1;
    bool anyEmitted = false;
    std::vector<ReceivedChar> text;
    std::optional<double> lockedTone;
    std::optional<double> fixedWpm;
    bool finished = false;

    Impl(double rate, int channels, Mode m) : inputRate(rate), inputChannels(channels), mode(m) {
        if (!(rate >= kMinRate && rate <= kMaxRate))
            throw std::invalid_argument("sample rate outside 8000 to 48000 Hz");
        if (channels < 1)
            throw std::invalid_argument("no audio channel");
        if (std::lround(rate) != std::lround(kWorkRate)) {
            const auto in = static_cast<unsigned>(std::lround(rate));
            const auto out = static_cast<unsigned>(kWorkRate);
            const unsigned common = std::gcd(in, out);
            outBlock = out / common;
            inBlock = in / common;
            // 12 samples a side; up to 0.45 of the working rate passes (the
            // bandwidth is given relative to the input rate), 60 dB down beyond.
            const float bandwidth =
                0.45f * static_cast<float>(outBlock) / static_cast<float>(inBlock);
            resampler = rresamp_rrrf_create_kaiser(outBlock, inBlock, 12, bandwidth, 60.0f);
            block.resize(inBlock);
            work.resize(outBlock);
        }
    }
    ~Impl() {
        if (resampler != nullptr)
            rresamp_rrrf_destroy(resampler);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    template <typename Sample> void FeedFrames(const Sample* in, std::size_t frames, float scale) {
        if (finished)
            return;
        constexpr std::size_t kPiece = 4096;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(kPiece, frames - done);
            mono.resize(n);
            const float gain = scale / static_cast<float>(inputChannels);
            for (std::size_t i = 0; i < n; ++i) {
                float sum = 0;
                const Sample* frame = in + (done + i) * static_cast<std::size_t>(inputChannels);
                for (int c = 0; c < inputChannels; ++c)
                    sum += static_cast<float>(frame[c]);
                mono[i] = sum * gain;
            }
            if (resampler == nullptr) {
                Work(mono.data(), n);
            } else {
                Resample(mono.data(), n);
            }
            done += n;
        }
    }

    void Resample(const float* x, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            block[blockFill++] = x[i];
            if (blockFill < block.size())
                continue;
            blockFill = 0;
            rresamp_rrrf_execute(resampler, block.data(), work.data());
            Work(work.data(), work.size());
        }
    }

    void Work(const float* x, std::size_t n) {
        constexpr std::size_t kStep = 512;
        for (std::size_t done = 0; done < n;) {
            const std::size_t m = std::min(kStep, n - done);
            const float* p = x + done;
            history.insert(history.end(), p, p + m);
            const auto keep = static_cast<std::size_t>(kHistorySeconds * kWorkRate);
            if (history.size() > keep)
                history.erase(history.begin(),
                              history.begin() + static_cast<std::ptrdiff_t>(history.size() - keep));
            samples += static_cast<std::int64_t>(m);
            for (Candidate& c : candidates)
                c.channel->Feed(p, m);
            const bool ready = search.Feed(p, m);
            if (ready && !lockedTone)
                UpdateChannels();
            Collect();
            done += m;
        }
    }

    void AddChannel(double hz, bool fromHistory, bool follow) {
        Candidate c;
        const std::int64_t first =
            fromHistory ? samples - static_cast<std::int64_t>(history.size()) : samples;
        c.channel = std::make_unique<Channel>(kWorkRate, hz, first, follow);
        c.id = ++channelsMade;
        c.startHz = hz;
        c.channel->Timing().SetLowLatency(mode == Mode::Live);
        if (mode == Mode::Recording)
            c.channel->Lines().SetDecideSeconds(kRecordingDecideSeconds);
        if (fixedWpm)
            c.channel->Timing().FixUnit(kFrameRate * 1.2 / *fixedWpm);
        c.scoreTime = static_cast<double>(first) / kWorkRate;
        if (fromHistory) {
            const std::vector<float> past(history.begin(), history.end());
            c.channel->Feed(past.data(), past.size());
        }
        candidates.push_back(std::move(c));
    }

    void UpdateChannels() {
        const double now = static_cast<double>(samples) / kWorkRate;
        std::erase_if(pulled, [&](const Pulled& p) {
            return p.until <= now ||
                   std::none_of(candidates.begin(), candidates.end(),
                                [&](const Candidate& c) { return c.id == p.onto; });
        });
        for (const TonePeak& peak : search.Peaks(kMaxChannels + 1, kApartHz)) {
            if (peak.ratio < kPeakRatio)
                break;
            bool covered = false;
            for (const Candidate& c : candidates)
                covered = covered || std::abs(c.channel->ToneHz() - peak.hz) < kApartHz;
            for (const Pulled& p : pulled)
                covered = covered || std::abs(p.hz - peak.hz) < kApartHz;
            if (covered)
                continue;
            if (candidates.size() < kMaxChannels) {
                AddChannel(peak.hz, true, true);
                continue;
            }
            // Replace the weakest channel that carries nothing of the beacon.
            int weakest = -1;
            double weakestRatio = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (static_cast<int>(i) == selected || candidates[i].score >= kHeard)
                    continue;
                const double r = search.RatioAt(candidates[i].channel->ToneHz());
                if (r < weakestRatio)
                    weakestRatio = r, weakest = static_cast<int>(i);
            }
            if (weakest >= 0 && peak.ratio > 2 * weakestRatio) {
                Remove(static_cast<std::size_t>(weakest));
                AddChannel(peak.hz, true, true);
            }
        }
        // Two channels that drifted onto one tone: keep the better.
        for (std::size_t i = 0; i < candidates.size(); ++i)
            for (std::size_t j = i + 1; j < candidates.size(); ++j)
                if (std::abs(candidates[i].channel->ToneHz() - candidates[j].channel->ToneHz()) <
                    kSameToneHz) {
                    const bool dropI = static_cast<int>(j) == selected ||
                                       (static_cast<int>(i) != selected &&
                                        candidates[i].score < candidates[j].score);
                    const Candidate& dropped = candidates[dropI ? i : j];
                    const Candidate& kept = candidates[dropI ? j : i];
                    pulled.push_back({dropped.startHz, kept.id, now + kPulledSeconds});
                    Remove(dropI ? i : j);
                    return;
                }
    }

    void Remove(std::size_t i) {
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        if (selected == static_cast<int>(i))
            selected = -1;
        else if (selected > static_cast<int>(i))
            --selected;
    }

    void Collect() {
        for (Candidate& c : candidates) {
            for (ChannelWord& w : c.channel->TakeWords()) {
                c.score = c.score * std::exp(-(w.end - c.scoreTime) / kScoreSeconds) +
                          WordScore(w.reading);
                c.scoreTime = w.end;
                c.pending.push_back(std::move(w));
            }
        }
        Select();
        Emit(false);
    }

    void Select() {
        if (lockedTone) {
            selected = candidates.empty() ? -1 : 0;
            return;
        }
        int best = -1;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i].score >= kHeard &&
                (best < 0 ||
                 candidates[i].score > candidates[static_cast<std::size_t>(best)].score))
                best = static_cast<int>(i);
        if (best < 0)
            return;
        if (selected < 0 ||
            candidates[static_cast<std::size_t>(best)].score >
                candidates[static_cast<std::size_t>(selected)].score + kSwitchMargin)
            selected = best;
    }

    // Words go out once every channel has decided up to their end, so that
    // the channel chosen then has seen all the words that could outscore it.
    // The chosen channel's own words go out as soon as it decides them: a
    // channel heard keeps the beacon until another outscores it by a margin,
    // which takes words the others have yet to decide; holding its words for
    // the slowest channel (a noise channel, whose letters wait the longest)
    // would only delay the text.
    void Emit(bool all) {
        double horizon = std::numeric_limits<double>::infinity();
        if (!all)
            for (const Candidate& c : candidates)
                horizon = std::min(horizon, c.channel->DecidedUntil());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            auto& pending = candidates[i].pending;
            const bool chosen = static_cast<int>(i) == selected;
            const double until = chosen ? std::numeric_limits<double>::infinity() : horizon;
            while (!pending.empty() && pending.front().end <= until) {
                const ChannelWord& w = pending.front();
                if (chosen) {
                    // Letters outside the beacon's words before its first
                    // are noise read before the beacon began: the levels
                    // there were learnt on noise alone, and a spike reads as
                    // a letter.
                    candidates[i].begun = candidates[i].begun || w.reading.beacon != nullptr;
                    if (w.start > emittedUntil && candidates[i].begun)
                        Print(w);
                } else if (selected < 0 && w.end >= horizon - kHoldSeconds) {
                    break; // held until some channel is heard
                }
                pending.pop_front();
            }
        }
    }

    void Print(const ChannelWord& w) {
        if (w.reading.symbols.empty()) // all of it read as noise
            return;
        if (anyEmitted)
            text.push_back({U' ', w.start});
        for (std::size_t s = 0; s < w.reading.symbols.size(); ++s)
            for (const char c : w.reading.symbols[s])
                text.push_back({static_cast<char32_t>(c), w.reading.times[s]});
        anyEmitted = true;
        emittedUntil = w.end;
    }

    void Finish() {
        if (finished)
            return;
        if (resampler != nullptr) {
            // Push the resampler's delay (12 input samples) out with silence.
            const std::vector<float> silence(block.size() + 16, 0.0f);
            Resample(silence.data(), silence.size());
        }
        finished = true;
        for (Candidate& c : candidates)
            c.channel->Finish();
        Collect();
        Emit(true);
    }

    const Candidate* Shown() const {
        if (selected >= 0)
            return &candidates[static_cast<std::size_t>(selected)];
        return candidates.empty() ? nullptr : &candidates.front();
    }
};

Decoder::Decoder(double sampleRate, int channels, Mode mode)
    : impl_(std::make_unique<Impl>(sampleRate, channels, mode)) {}
Decoder::~Decoder() = default;

void Decoder::Feed(const float* interleaved, std::size_t frames) {
    impl_->FeedFrames(interleaved, frames, 1.0f);
}

void Decoder::Feed(const std::int16_t* interleaved, std::size_t frames) {
    impl_->FeedFrames(interleaved, frames, 1.0f / 32768);
}

void Decoder::Finish() {
    impl_->Finish();
}

std::vector<ReceivedChar> Decoder::TakeText() {
    std::vector<ReceivedChar> out;
    out.swap(impl_->text);
    return out;
}

Status Decoder::status() const {
    Status s;
    s.toneLocked = impl_->lockedTone.has_value();
    s.wpmFixed = impl_->fixedWpm.has_value();
    const Impl::Candidate* c = impl_->Shown();
    if (c == nullptr)
        return s;
    const Channel& ch = *c->channel;
    s.toneHz = ch.ToneHz();
    s.wpm = kFrameRate * 1.2 / ch.Timing().Unit();
    const double snr = ch.Timing().SignalToNoise();
    s.snrDb = snr > 0 ? 10 * std::log10(snr * ch.Timing().NoiseBandwidth() / 2500) : -99;
    const double now = static_cast<double>(impl_->samples) / kWorkRate;
    s.signal = (impl_->selected >= 0 || s.toneLocked) && ch.LastMarkTime() > now - 8;
    return s;
}

void Decoder::LockTone(double hz) {
    impl_->lockedTone = std::clamp(hz, 300.0, 2500.0);
    impl_->candidates.clear();
    impl_->selected = -1;
    impl_->AddChannel(*impl_->lockedTone, false, false);
}

void Decoder::AutoTone() {
    impl_->lockedTone.reset();
}

void Decoder::FixWpm(double wpm) {
    impl_->fixedWpm = std::clamp(wpm, 5.0, 60.0);
    for (auto& c : impl_->candidates)
        c.channel->Timing().FixUnit(kFrameRate * 1.2 / *impl_->fixedWpm);
}

void Decoder::AutoWpm() {
    impl_->fixedWpm.reset();
    for (auto& c : impl_->candidates)
        c.channel->Timing().AutoUnit();
}

} // namespace kestivo::cw
