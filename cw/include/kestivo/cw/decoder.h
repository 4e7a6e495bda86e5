// The audio CW decoder: samples in, the beacon's text out, each character
// with the audio time it was received at. Plain C++ (no Qt); streaming, with
// memory bounded whatever the length of the audio.
//
//   kestivo::cw::Decoder decoder(sampleRate, channels);
//   decoder.Feed(samples, frames);        // as often as audio arrives
//   for (ReceivedChar c : decoder.TakeText()) ...;  // what is decided so far
//   decoder.Finish();                     // the audio ended: decide the rest
//
// Live (the default), text comes about a second behind the audio once the
// beacon is heard (a word is decided once the gap after it is known; a weak
// signal's words may wait a few seconds). A recording, whose text is wanted
// only once it is all decoded, is better decoded as Mode::Recording: words
// then wait for the timing search's windows and for more of the signal
// after them (up to some 15 s in a weak signal), a weak signal reads better
// and the decoding costs less CPU. In either mode, feeding the same samples
// in any pieces gives the same text. Not thread-safe: one thread feeds and
// reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestivo::cw {

struct ReceivedChar {
    char32_t ch;
    double time; // seconds from the first sample fed
};

struct Status {
    double toneHz = 0;   // the tone decoded (0 before one is found)
    double wpm = 0;      // its speed, words per minute (PARIS)
    double snrDb = 0;    // key-down tone power over noise power in a 2,500 Hz band
    bool signal = false; // a CW signal is heard now
    bool toneLocked = false;
    bool wpmFixed = false;
};

// What the text is for. Live: a listening window, each word on screen within
// about a second of its last mark; the timing search hands its evidence on
// every 0.4 s, read with the estimates of the window so far. Recording: the
// whole text is wanted at the end; the evidence goes on only once a window's
// search has read it with the seconds of marks after it, and a word in doubt
// is decided 8 s behind the newest audio rather than 4.
enum class Mode { Live, Recording };

class Decoder {
public:
    // Sample rates from kMinRate to kMaxRate; `channels` interleaved channels
    // (1 or more) are mixed down. Throws std::invalid_argument otherwise.
    Decoder(double sampleRate, int channels, Mode mode = Mode::Live);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    static constexpr double kMinRate = 8000;
    static constexpr double kMaxRate = 48000;

    // `frames` frames of `channels` interleaved samples each; floats are full
    // scale at +-1.
    void Feed(const float* interleaved, std::size_t frames);
    void Feed(const std::int16_t* interleaved, std::size_t frames);
    // The audio has ended: everything left is decided. Feed no more after it.
    void Finish();
    // The characters decided since the last call: letters, digits, "=", "+",
    // "/", "?", ".", ",", prosigns as "<SK>", and a space between words.
    std::vector<ReceivedChar> TakeText();

    Status status() const;

    // Decode only the tone at `hz` (300 to 2,500 Hz), without following
    // drift, from the next sample on; AutoTone searches again.
    void LockTone(double hz);
    void AutoTone();
    // Take the speed as `wpm` (5 to 60) instead of estimating it; AutoWpm
    // estimates again.
    void FixWpm(double wpm);
    void AutoWpm();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kestivo::cw
