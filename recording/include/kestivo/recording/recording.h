// A recording decoded with the audio CW decoder: read through libsndfile
// (WAV, FLAC, Ogg Vorbis, Opus, MP3), piece by piece so that an hour of
// audio never sits in memory, with the share done reported after each
// piece and a way to stop. kestivo-decode --audio and the window's "Open
// Audio..." both decode through here. Plain C++; any one thread.
#pragma once

#include "kestivo/cw/decoder.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestivo::recording {

enum class Failure {
    None,
    Open,       // the file cannot be opened (detail: the system's reason)
    NotAudio,   // libsndfile cannot read it (detail: its message)
    SampleRate, // a rate the decoder does not take
    Empty,      // no audio in it
    Read,       // reading failed part way (detail: libsndfile's message)
};

struct Decoded {
    Failure failure = Failure::None;
    std::string detail;
    int sampleRate = 0;  // as the file gives it
    double start = 0;    // the first sample's time, seconds since 1970
    double duration = 0; // seconds
    bool cancelled = false;
    // What was heard, each character's time counted from the start; empty
    // for a recording without CW.
    std::vector<cw::ReceivedChar> text;
};

// Called after each piece with the share of the recording decoded (0 to 1)
// and its duration in seconds; returning false stops the decoding
// (Decoded::cancelled).
using Progress = std::function<bool(double done, double durationSeconds)>;

// Decodes the recording at `path`. Its start is `start` when given, else
// RecordingStart's rule (kestivo/recording/recording_time.h).
Decoded DecodeRecording(const std::string& path, std::optional<double> start = std::nullopt,
                        const Progress& progress = {});

// The message for a failed decoding, the file named as `name` and the
// failure's detail written as `detail` (escaped, say): "cannot read NAME as
// audio: DETAIL".
std::string FailureMessage(const Decoded& decoded, std::string_view name, std::string_view detail);

// The received text as the lines of a pass (the line maker's breaks, "\n"),
// with the time of each line: that of its last character that is not a
// space, counted from the recording's start. One time per line.
struct TimedLines {
    std::u16string text;
    std::vector<double> lineTimes;
};
TimedLines LinesWithTimes(const std::vector<cw::ReceivedChar>& text);

// Whether `path` names a recording by its extension (.wav, .flac, .ogg,
// .oga, .opus, .mp3, any letter case).
bool IsRecordingName(std::string_view path);

} // namespace kestivo::recording
