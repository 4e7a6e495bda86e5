// The Receiver window ("Kestivo Receiver"): what the followed audio source
// hears and how its decoder reads it. A waterfall of the last 30 s from 200
// to 3,000 Hz with the decoded tone marked, the tone, speed and SNR, and an
// input level meter. A click on the waterfall locks the decoder on that tone,
// "Auto" lets it find the tone again; the speed field fixes the speed or
// leaves it to the decoder. The window only watches: listening goes on
// without it, and closing it stops nothing.
//
// Controls (object names): ReceiverState (listening or not), ReceiverWaterfall,
// ReceiverTone, ReceiverWpm, ReceiverSnr, ReceiverLevel (the meter, dBFS),
// ReceiverAuto (the button), ReceiverWpmField (a spin box; its lowest value
// reads "Auto").
#pragma once

#include "kestivo/audio_feed.h"
#include "kestivo/cw/decoder.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kestivo::ui {

class WaterfallSpectrum;
class WaterfallView;

class ReceiverWindow : public QWidget {
    Q_OBJECT
public:
    // The lowest and highest tone a click locks (the decoder's range).
    static constexpr double kLockLowHz = 300;
    static constexpr double kLockHighHz = 2500;
    // The meter's range, dBFS.
    static constexpr int kMeterFloorDb = -60;

    explicit ReceiverWindow(QWidget* parent = nullptr);
    ~ReceiverWindow() override;

    // Watches `feed` (null: no audio source is followed). The waterfall
    // starts again empty and the speed field goes back to Auto.
    void SetFeed(live::AudioFeed* feed);
    live::AudioFeed* Feed() const { return feed_; }

    WaterfallView& Waterfall() const { return *view_; }

private:
    void OnAudio(const QVector<float>& mono, double sampleRate, double startSeconds);
    void OnStatus(const cw::Status& status);
    void OnToneClicked(double hz);
    void OnAuto();
    void OnWpmField(int value);
    void ShowTone();

    QPointer<live::AudioFeed> feed_;
    std::unique_ptr<WaterfallSpectrum> spectrum_;
    WaterfallView* view_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* tone_ = nullptr;
    QLabel* wpm_ = nullptr;
    QLabel* snr_ = nullptr;
    QProgressBar* level_ = nullptr;
    QPushButton* auto_ = nullptr;
    QSpinBox* wpmField_ = nullptr;
    cw::Status status_;
};

} // namespace kestivo::ui
