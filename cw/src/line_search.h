// Characters and words decided straight from the per-frame evidence: a
// Viterbi search over the frames whose states are places in the beacon's
// words (call signs, tags, hexadecimal fields, separators) and in a
// letter-by-letter path for anything else, each character a keying template
// in dot units. A beacon word is one choice among sixteen digits or a
// handful of tags, not a string of separate mark and gap decisions, so a weak
// signal's words come through whole where single elements would not.
//
// Frames go in as the timing search releases their log-likelihood ratios. A
// word is decided as soon as every path still open reads it alike, and at
// the latest once it lies kDecideSeconds behind the newest frame, as the best
// path then reads it; every path that disagrees with it is dropped.
#pragma once

#include "kestivo/cw/grammar.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestivo::cw {

// A decided word: its symbols ("A", "<SK>", ...), the frame each ends at
// (the end of its last mark), and the beacon word it was read as (nullptr
// for letters outside the grammar).
struct LineWord {
    std::vector<std::string> symbols;
    std::vector<std::int64_t> ends;
    std::int64_t start = 0; // the first mark's first frame
    const BeaconWord* beacon = nullptr;
    std::string Text() const;
};

class LineSearch {
public:
    // `frameRate`: frames a second, for how far behind words are decided.
    explicit LineSearch(double frameRate);
    ~LineSearch();
    LineSearch(const LineSearch&) = delete;
    LineSearch& operator=(const LineSearch&) = delete;

    // The next `count` frames' log-likelihood ratios (tone on against tone
    // off), read at a dot length of `unit` frames.
    void Add(const float* llr, std::size_t count, double unit);
    // No more frames: the best path is decided to its end.
    void Finish();
    // Words decided since the last call, oldest first.
    std::vector<LineWord> TakeWords();
    // How far behind the newest frame a word is decided at the latest
    // (kDecideSeconds unless set).
    void SetDecideSeconds(double seconds);
    // Frames after which a word may still come (every word ending before
    // is decided).
    std::int64_t DecidedUntil() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How far behind the newest frame a word is decided at the latest. Forced
// sooner, weak passes lose lines to readings later frames would have
// overturned: at 20 WPM -12 dB 36 % of lines at 1 s, 48 % at 2.5 s, 55 % at
// 4 s, 57 % at 6 s.
inline constexpr double kDecideSeconds = 4;
// The same for a recording, whose text waits for the end anyway: at 12 WPM
// 4 s are only some 40 dots. At 8 s, -12 dB passes kept 1 (20 WPM) and
// 2 (12 WPM) lines in a hundred more.
inline constexpr double kRecordingDecideSeconds = 8;

} // namespace kestivo::cw
