// What a source that decodes CW from audio offers besides its text: the
// audio it hears (for a waterfall, a level meter, a recording), the audio
// decoder's reading of it, and the operator's hold on that decoder (a tone
// locked by a click on the waterfall, a fixed speed).
//
// A feed lives as long as its source (TextSource::audioFeed()). Its signals
// reach receivers on the window thread by queued connection, whatever thread
// the audio is worked on; its methods may be called from any thread and take
// effect from the next block of audio.
#pragma once

#include "kestivo/cw/decoder.h"

#include <QMetaType>
#include <QObject>
#include <QVector>

namespace kestivo::live {

class AudioFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Decode only the tone at `hz` (300 to 2,500 Hz) / find the tone again.
    virtual void LockTone(double hz) = 0;
    virtual void AutoTone() = 0;
    // Take the speed as `wpm` (5 to 60) / estimate it again.
    virtual void FixWpm(double wpm) = 0;
    virtual void AutoWpm() = 0;

signals:
    // A block of the audio heard, mixed down to one channel (full scale at
    // +-1), at `sampleRate`; `startSeconds` is the time of its first sample
    // counted from the start of listening. Blocks follow each other without
    // gap or overlap while the audio runs.
    void audio(const QVector<float>& mono, double sampleRate, double startSeconds);
    // The decoder's reading after the latest block.
    void decoderStatus(const kestivo::cw::Status& status);
};

} // namespace kestivo::live

Q_DECLARE_METATYPE(kestivo::cw::Status)
