#include "kestivo/text_source.h"

namespace kestivo::live {

void TextSource::start() {
    if (running_)
        return;
    running_ = true;
    passBegun_ = false;
    startReading();
}

void TextSource::stop() {
    if (running_) {
        // What the source still holds (an audio decoder's last characters)
        // is the end of the pass; after that, nothing more is reported.
        finishReading();
        running_ = false;
        stopReading();
    }
    passBegun_ = false;
    setStatus(State::Stopped, {});
}

void TextSource::reportText(const QString& text) {
    if (!running_ || text.isEmpty())
        return;
    // A silence longer than the gap: the satellite passed, this is the next one.
    if (!passBegun_ || now_() - lastText_ > passGap_) {
        beginPass(text);
        return;
    }
    lastText_ = now_();
    emit textArrived(text);
}

void TextSource::reportStartOver(const QString& text) {
    if (running_)
        beginPass(text);
}

void TextSource::beginPass(const QString& text) {
    passBegun_ = true;
    lastText_ = now_();
    emit newPass(text);
}

void TextSource::setStatus(State state, const QString& status) {
    if (state == state_ && status == status_)
        return;
    state_ = state;
    status_ = status;
    emit statusChanged(status_);
}

} // namespace kestivo::live
