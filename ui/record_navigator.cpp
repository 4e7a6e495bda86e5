#include "kestivo/ui/record_navigator.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

namespace kestivo::ui {

RecordNavigator::RecordNavigator(QScrollBar& bar, QObject* parent) : QObject(parent), bar_(bar) {
    bar_.setTracking(false);
    bar_.setSingleStep(1);
    bar_.setPageStep(1);
    SyncBar();
    connect(&bar_, &QScrollBar::valueChanged, this, &RecordNavigator::OnBarValueChanged);
    bar_.installEventFilter(this);
}

std::int16_t RecordNavigator::Low() const {
    return std::min(kMinimum, maximum_);
}
std::int16_t RecordNavigator::High() const {
    return std::max(kMinimum, maximum_);
}

int RecordNavigator::BarValueOf(int position) const {
    return maximum_ < kMinimum ? 2 * kMinimum - position : position;
}
int RecordNavigator::PositionOf(int barValue) const {
    // The same mirror both ways.
    return BarValueOf(barValue);
}

void RecordNavigator::SyncBar() {
    // The bar spans as many steps as the navigator; its value stands for the
    // position. Code changes do not pass through valueChanged, so they report
    // only once. Within a batch the bar waits for its end.
    if (batches_ > 0)
        return;
    const QSignalBlocker block(bar_);
    bar_.setRange(kMinimum, kMinimum + std::abs(maximum_ - kMinimum));
    bar_.setValue(BarValueOf(position_));
}

void RecordNavigator::SetMaximum(std::int16_t maximum) {
    maximum_ = maximum;
    const std::int16_t old = position_;
    position_ = std::clamp(position_, Low(), High());
    SyncBar();
    if (position_ != old)
        emit Changed();
}

void RecordNavigator::SetPosition(std::int16_t position) {
    const std::int16_t old = position_;
    position_ = std::clamp(position, Low(), High());
    SyncBar();
    if (position_ != old)
        emit Changed();
}

void RecordNavigator::OnBarValueChanged(int value) {
    const auto v = static_cast<std::int16_t>(std::clamp<int>(PositionOf(value), Low(), High()));
    if (v == position_)
        return;
    position_ = v;
    emit Changed();
}

bool RecordNavigator::eventFilter(QObject* watched, QEvent* event) {
    // A horizontal scroll bar takes Left as a step up and Right as a step
    // down; here Right steps towards the right end, as the right arrow does.
    // Up, Down, the page keys, Home and End keep the bar's own handling.
    if (watched == &bar_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            bar_.triggerAction(key == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestivo::ui
