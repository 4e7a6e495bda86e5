#include "record_navigator.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

namespace kestivo::ui {

RecordNavigator::RecordNavigator(QScrollBar& bar, QObject* parent) : QObject(parent), bar_(bar) {
    bar_.setTracking(false);
    bar_.setSingleStep(1);
    bar_.setPageStep(1);
    SyncBar();
    connect(&bar_, &QScrollBar::valueChanged, this, &RecordNavigator::OnBarValueChanged);
}

std::int16_t RecordNavigator::Low() const {
    return std::min(kMinimum, maximum_);
}
std::int16_t RecordNavigator::High() const {
    return std::max(kMinimum, maximum_);
}

void RecordNavigator::SyncBar() {
    // The bar's range is the span itself; its value is the position. Code
    // changes do not pass through valueChanged, so they report only once.
    const QSignalBlocker block(bar_);
    bar_.setRange(Low(), High());
    bar_.setValue(position_);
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

std::int16_t RecordNavigator::ClampCount(std::int64_t count) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(count, 0, 32767));
}

void RecordNavigator::OnBarValueChanged(int value) {
    const auto v = static_cast<std::int16_t>(std::clamp<int>(value, Low(), High()));
    if (v == position_)
        return;
    position_ = v;
    emit Changed();
}

} // namespace kestivo::ui
