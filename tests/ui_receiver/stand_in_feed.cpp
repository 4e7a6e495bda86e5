/*
 * Plays a span of samples through a real CW decoder in fixed-size blocks, and emits each block and
 * the decoder's status after it. The operator's tone and speed requests are noted in public fields
 * before they are forwarded to the decoder. KeyedAudio fills keyer and channel options from its
 * arguments to produce degraded CW audio.
 */
#include "stand_in_feed.h"

#include "kestivo/cwgen/generate.h"

#include <algorithm>
#include <cmath>

namespace kestivo::ui::test {

StandInFeed::StandInFeed(double sampleRate, QObject* parent)
    : live::AudioFeed(parent), rate_(sampleRate), decoder_(sampleRate, 1) {}

void StandInFeed::LockTone(double hz) {
    locked.push_back(hz);
    decoder_.LockTone(hz);
}

void StandInFeed::AutoTone() {
    ++autoTones;
    decoder_.AutoTone();
}

void StandInFeed::FixWpm(double wpm) {
    fixedWpm.push_back(wpm);
    decoder_.FixWpm(wpm);
}

void StandInFeed::AutoWpm() {
    ++autoWpms;
    decoder_.AutoWpm();
}

void StandInFeed::Play(std::span<const float> samples, double blockSeconds,
                       const std::function<void(double)>& afterBlock) {
    // Rounds to whole samples with a floor of one: at 8000 Hz and 0.05 s, each block is 400
    // samples.
    const auto block = static_cast<std::size_t>(std::max(1.0, std::round(rate_ * blockSeconds)));
    while (!samples.empty()) {
        const std::size_t n = std::min(block, samples.size());
        QVector<float> mono(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
        decoder_.Feed(mono.constData(), n);
        decoder_.TakeText();
        // The block is stamped with the time its first sample starts, before played_ is advanced.
        emit audio(mono, rate_, played_);
        emit decoderStatus(decoder_.status());
        // played_ is never reset, so time keeps counting across successive Play calls.
        played_ += static_cast<double>(n) / rate_;
        samples = samples.subspan(n);
        if (afterBlock)
            afterBlock(played_);
    }
}

std::vector<float> KeyedAudio(const std::string& text, int sampleRate, double toneHz, double wpm,
                              double driftHzPerS, double snrDb) {
    cwgen::KeyerOptions keyer;
    keyer.sampleRate = sampleRate;
    keyer.toneHz = toneHz;
    keyer.wpm = wpm;
    cwgen::ChannelOptions channel;
    channel.driftHzPerS = driftHzPerS;
    channel.snrDb = snrDb;
    return cwgen::KeyAndDegrade(text, keyer, channel, 7);
}

} // namespace kestivo::ui::test
