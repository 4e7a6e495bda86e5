/*
 * Builds the receiver window: status labels, an input-level meter, a waterfall of the incoming
 * audio, and controls to lock the decoder's tone or set its speed. SetFeed attaches to an
 * AudioFeed and connects its audio signal to OnAudio, which turns each block into waterfall rows
 * through a WaterfallSpectrum and updates the peak meter, and its decoderStatus signal to
 * OnStatus. The last status is cached in status_, and ShowTone redraws every readout from it.
 * Clicks on the waterfall, Auto and the speed field write back to the feed. Every reset goes
 * through SetFeed, including the constructor's call with null.
 */
#include "kestivo/ui/receiver_window.h"

#include "kestivo/ui/waterfall_rows.h"
#include "kestivo/ui/waterfall_view.h"

#include "kestivo/audio_feed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestivo::ui {
namespace {

// Also the sentinel: OnWpmField sends AutoWpm for this value and FixWpm for any other.
constexpr int kWpmAuto = 4; // the spin box's lowest value, shown as "Auto"

QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Sets a floor of half the width of the longest tone readout.
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("Tone 2500 Hz, locked")) / 2);
    return label;
}

} // namespace

// Qt::Window makes this a top-level window even when it is given a parent.
ReceiverWindow::ReceiverWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ReceiverWindow"));
    setWindowTitle(QStringLiteral("Kestivo Receiver"));

    state_ = NamedLabel("ReceiverState", this);
    tone_ = NamedLabel("ReceiverTone", this);
    wpm_ = NamedLabel("ReceiverWpm", this);
    snr_ = NamedLabel("ReceiverSnr", this);
    level_ = new QProgressBar(this);
    level_->setObjectName(QStringLiteral("ReceiverLevel"));
    // The meter runs from kMeterFloorDb up to 0 dBFS, and OnAudio clamps its values into this
    // range.
    level_->setRange(kMeterFloorDb, 0);
    level_->setFormat(QStringLiteral("%v dBFS"));
    level_->setToolTip(QStringLiteral("Input level (peak of the latest block)"));
    level_->setMaximumWidth(160);

    view_ = new WaterfallView(this);
    view_->setObjectName(QStringLiteral("ReceiverWaterfall"));

    auto_ = new QPushButton(QStringLiteral("Auto"), this);
    auto_->setObjectName(QStringLiteral("ReceiverAuto"));
    auto_->setToolTip(QStringLiteral("Let the decoder find the tone by itself"));
    wpmField_ = new QSpinBox(this);
    wpmField_->setObjectName(QStringLiteral("ReceiverWpmField"));
    wpmField_->setRange(kWpmAuto, 60);
    wpmField_->setSpecialValueText(QStringLiteral("Auto"));
    wpmField_->setSuffix(QStringLiteral(" WPM"));
    wpmField_->setKeyboardTracking(false); // a typed speed counts once it is entered
    wpmField_->setToolTip(QStringLiteral("The speed the decoder takes; Auto estimates it"));
    auto* wpmCaption = new QLabel(QStringLiteral("&Speed:"), this);
    wpmCaption->setBuddy(wpmField_);

    auto* top = new QHBoxLayout;
    top->addWidget(state_);
    top->addWidget(tone_);
    top->addWidget(wpm_);
    top->addWidget(snr_);
    top->addStretch();
    top->addWidget(level_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(auto_);
    bottom->addStretch();
    bottom->addWidget(wpmCaption);
    bottom->addWidget(wpmField_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_);
    layout->addLayout(bottom);

    connect(view_, &WaterfallView::toneClicked, this, &ReceiverWindow::OnToneClicked);
    connect(auto_, &QPushButton::clicked, this, &ReceiverWindow::OnAuto);
    connect(wpmField_, &QSpinBox::valueChanged, this, &ReceiverWindow::OnWpmField);
    // Starts in the not-listening state, with every control disabled and the readouts showing
    // dashes.
    SetFeed(nullptr);
}

ReceiverWindow::~ReceiverWindow() = default;

void ReceiverWindow::SetFeed(live::AudioFeed* feed) {
    if (feed_)
        disconnect(feed_, nullptr, this, nullptr);
    feed_ = feed;
    // The next audio block rebuilds the spectrum at that block's rate.
    spectrum_.reset();
    status_ = {};
    view_->Clear();
    {
        // Resetting the field to Auto must not reach OnWpmField, which would send AutoWpm to the
        // new feed.
        const QSignalBlocker quiet(wpmField_);
        wpmField_->setValue(kWpmAuto);
    }
    level_->setValue(kMeterFloorDb);
    const bool listening = feed_ != nullptr;
    state_->setText(listening ? QStringLiteral("Listening") : QStringLiteral("Not listening"));
    for (QWidget* control : {static_cast<QWidget*>(view_), static_cast<QWidget*>(auto_),
                             static_cast<QWidget*>(wpmField_), static_cast<QWidget*>(level_)})
        control->setEnabled(listening);
    // Runs before the early return, so the readouts show dashes when there is no feed.
    ShowTone();
    if (!listening)
        return;
    connect(feed_, &live::AudioFeed::audio, this, &ReceiverWindow::OnAudio);
    connect(feed_, &live::AudioFeed::decoderStatus, this, &ReceiverWindow::OnStatus);
}

void ReceiverWindow::OnAudio(const QVector<float>& mono, double sampleRate, double) {
    // A rate of zero or less cannot size a spectrum, and an empty block adds nothing.
    if (sampleRate <= 0 || mono.isEmpty())
        return;
    // A new rate needs a new FFT length, hop and bin width, so the spectrum and its sample history
    // start over.
    if (!spectrum_ || spectrum_->SampleRate() != sampleRate) {
        spectrum_ = std::make_unique<WaterfallSpectrum>(sampleRate);
        state_->setText(QStringLiteral("Listening, %1 Hz").arg(sampleRate, 0, 'f', 0));
    }
    const WaterfallSpectrum& s = *spectrum_;
    spectrum_->Feed(
        std::span<const float>(mono.constData(), static_cast<std::size_t>(mono.size())),
        [&](std::span<const float> row) { view_->AddRow(row, s.FirstBinHz(), s.BinHz()); });
    float peak = 0;
    for (const float v : mono)
        peak = std::max(peak, std::abs(v));
    // For example, a peak of 0.5 gives 20·log10(0.5) ≈ −6 dBFS; silence goes straight to the floor
    // rather than to minus infinity.
    const double db = peak > 0 ? 20 * std::log10(peak) : kMeterFloorDb;
    // The clamp also catches peaks above 1.0, which would read above 0 dBFS.
    level_->setValue(std::clamp(static_cast<int>(std::lround(db)), kMeterFloorDb, 0));
}

void ReceiverWindow::OnStatus(const cw::Status& status) {
    status_ = status;
    ShowTone();
}

void ReceiverWindow::ShowTone() {
    const bool listening = feed_ != nullptr;
    // A toneHz of zero or less means the decoder has no tone, so MarkTone gets 0 and removes the
    // marker.
    const bool found = listening && status_.toneHz > 0;
    view_->MarkTone(found ? status_.toneHz : 0, status_.toneLocked);
    QString tone = found ? QStringLiteral("Tone %1 Hz").arg(status_.toneHz, 0, 'f', 0)
                         : QStringLiteral("Tone -");
    if (found && status_.toneLocked)
        tone += QStringLiteral(", locked");
    tone_->setText(tone);
    wpm_->setText(listening && status_.wpm > 0
                      ? QStringLiteral("%1 WPM%2")
                            .arg(status_.wpm, 0, 'f', 0)
                            .arg(status_.wpmFixed ? QStringLiteral(", fixed") : QString())
                      : QStringLiteral("- WPM"));
    // SNR is shown only while a tone is found and the status reports a signal.
    snr_->setText(found && status_.signal
                      ? QStringLiteral("SNR %1 dB").arg(status_.snrDb, 0, 'f', 0)
                      : QStringLiteral("SNR -"));
    // Auto only releases a lock, so it is enabled only while one is held.
    auto_->setEnabled(listening && status_.toneLocked);
}

void ReceiverWindow::OnToneClicked(double hz) {
    if (!feed_)
        return;
    // Clicks are clamped into the decoder's lock range before being sent.
    const double tone = std::clamp(hz, kLockLowHz, kLockHighHz);
    feed_->LockTone(tone);
    // Shown at once; the decoder's next reading confirms it.
    status_.toneHz = tone;
    status_.toneLocked = true;
    ShowTone();
}

void ReceiverWindow::OnAuto() {
    if (!feed_)
        return;
    feed_->AutoTone();
    // toneHz is left unchanged, so the marker stays but is drawn unlocked until the decoder's next
    // status.
    status_.toneLocked = false;
    ShowTone();
}

void ReceiverWindow::OnWpmField(int value) {
    if (!feed_)
        return;
    if (value == kWpmAuto)
        feed_->AutoWpm();
    else
        feed_->FixWpm(value);
}

} // namespace kestivo::ui
