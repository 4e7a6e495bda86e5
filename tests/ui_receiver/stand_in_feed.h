// A stand-in for a live audio source's feed: plays generated CW audio in
// blocks through a real audio decoder, emitting each block and the
// decoder's reading after it as a sound card source would, and notes what
// the operator asked of the decoder.
#pragma once

#include "kestivo/audio_feed.h"
#include "kestivo/cw/decoder.h"
#include "kestivo/text_source.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kestivo::ui::test {

class StandInFeed : public live::AudioFeed {
public:
    explicit StandInFeed(double sampleRate, QObject* parent = nullptr);

    void LockTone(double hz) override;
    void AutoTone() override;
    void FixWpm(double wpm) override;
    void AutoWpm() override;

    // Plays `samples` in blocks of `blockSeconds`; `afterBlock` (if set)
    // runs after each block with the audio time reached.
    void Play(std::span<const float> samples, double blockSeconds = 0.05,
              const std::function<void(double seconds)>& afterBlock = {});
    double SampleRate() const { return rate_; }
    cw::Status Status() const { return decoder_.status(); }

    std::vector<double> locked; // LockTone's tones, in order
    int autoTones = 0;
    std::vector<double> fixedWpm;
    int autoWpms = 0;

private:
    double rate_;
    cw::Decoder decoder_;
    double played_ = 0; // seconds
};

// A followed source that decodes audio, with the stand-in as its feed.
class AudioStandInSource : public live::TextSource {
public:
    explicit AudioStandInSource(double sampleRate) : feed_(sampleRate, this) {}
    void startReading() override { setStatus(State::Following, QStringLiteral("listening")); }
    void stopReading() override {}
    QString kind() const override { return QStringLiteral("stand-in-audio"); }
    live::AudioFeed* audioFeed() override { return &feed_; }
    StandInFeed& Feed() { return feed_; }

private:
    StandInFeed feed_;
};

// `text` keyed at `wpm` on `toneHz`, drifting `driftHzPerS`, with noise at
// `snrDb` (in 2,500 Hz), at `sampleRate`.
std::vector<float> KeyedAudio(const std::string& text, int sampleRate, double toneHz,
                              double wpm = 20, double driftHzPerS = 0, double snrDb = 15);

} // namespace kestivo::ui::test
