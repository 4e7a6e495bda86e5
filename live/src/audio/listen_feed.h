// The audio feed of an AudioSource: the operator's hold on the decoder
// (a locked tone, a fixed speed), kept under a lock for the worker thread to
// take before each block of audio.
#pragma once

#include "kestivo/audio_feed.h"

#include <mutex>
#include <optional>

namespace kestivo::live {

struct DecoderHold {
    std::optional<double> toneHz; // locked; none: found by the decoder
    std::optional<double> wpm;    // fixed; none: estimated
    bool operator==(const DecoderHold&) const = default;
};

class ListenFeed : public AudioFeed {
    Q_OBJECT
public:
    using AudioFeed::AudioFeed;

    void LockTone(double hz) override {
        Change([hz](DecoderHold& h) { h.toneHz = hz; });
    }
    void AutoTone() override {
        Change([](DecoderHold& h) { h.toneHz.reset(); });
    }
    void FixWpm(double wpm) override {
        Change([wpm](DecoderHold& h) { h.wpm = wpm; });
    }
    void AutoWpm() override {
        Change([](DecoderHold& h) { h.wpm.reset(); });
    }

    // The hold as it stands now.
    DecoderHold Hold() const {
        std::lock_guard lock(mutex_);
        return hold_;
    }

private:
    template <typename F> void Change(F change) {
        std::lock_guard lock(mutex_);
        change(hold_);
    }

    mutable std::mutex mutex_;
    DecoderHold hold_;
};

} // namespace kestivo::live
