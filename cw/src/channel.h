// One candidate tone: mixed down to baseband by an oscillator that follows
// the tone's drift, filtered to about +-40 Hz and decimated to 250 Hz; its
// power goes to the timing search and the decided marks are read into words.
#pragma once

#include "kestivo/cw/grammar.h"
#include "line_search.h"
#include "timing.h"

#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestivo::cw {

// A word's symbols ("A", "<SK>", ...) with each one's end (seconds), and
// the beacon word it was read as (nullptr for letters outside the grammar).
struct WordReading {
    std::vector<std::string> symbols;
    std::vector<double> times;
    const BeaconWord* beacon = nullptr;
};

// A word read on a channel, with the audio time of each symbol.
struct ChannelWord {
    WordReading reading;
    double start = 0, end = 0; // seconds
};

class Channel {
public:
    // `rate` is the rate of the samples fed (the decoder's working rate);
    // `firstSample` the number of the first sample fed, for the times.
    Channel(double rate, double toneHz, std::int64_t firstSample, bool follow);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void Feed(const float* samples, std::size_t count);
    void Finish();
    // Words read since the last call.
    std::vector<ChannelWord> TakeWords();

    double ToneHz() const { return toneHz_; }
    TimingDecoder& Timing() { return timing_; }
    const TimingDecoder& Timing() const { return timing_; }
    LineSearch& Lines() { return lines_; }
    // Time up to which this channel's words are final, seconds.
    double DecidedUntil() const { return decidedUntil_; }
    std::int64_t FirstSample() const { return firstSample_; }
    double LastMarkTime() const { return lastMark_; }

private:
    struct Filters;
    void Frame(std::complex<float> z);
    void ReadSegments();
    double FrameTime(std::int64_t frame) const;

    double rate_;
    double toneHz_;
    std::int64_t firstSample_;
    bool follow_;
    std::unique_ptr<Filters> filters_;
    std::array<std::complex<float>, 2> earlier_{}; // the last baseband samples, a ring
    std::size_t earlierAt_ = 0;
    std::complex<double> discriminator_{};
    double power_ = 0; // mean power of the baseband samples
    std::int64_t framesFollowed_ = 0;
    double driftPerFrame_ = 0; // Hz the oscillator moves each frame
    // A steady oscillator beside the one that follows: its frequency moves
    // toward the follower's slowly (it is the follower while that follows a
    // sure drift), and the phase between the two, as each frame's samples
    // were mixed, goes to the timing search with the frame
    // (TimingDecoder::AddFrame).
    double steadyHz_ = 0;
    bool followingDrift_ = false;         // a drift rate the follower is sure of
    double steadyTurn_ = 0;               // radians, the follower's ahead of the steady one
    std::array<float, 32> steadyTurns_{}; // the last frames', for the filters' delay
    std::int64_t framesMixed_ = 0;
    TimingDecoder timing_;
    LineSearch lines_;
    std::vector<ChannelWord> words_;
    double decidedUntil_ = 0;
    double lastMark_ = -1;
};

// Rate of the frames the timing search reads.
inline constexpr double kFrameRate = 250;

} // namespace kestivo::cw
