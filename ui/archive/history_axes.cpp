/*
 * Chooses the ticks of the history plots' axes and the texts around them. A time axis is padded,
 * then tries the steps of kTimeSteps from the shortest and keeps the first whose ticks number at
 * most maxTicks. Those ticks are laid on round UTC instants by FloorTo and Next and labelled to
 * suit the step. A value axis takes a step of 1, 2 or 5 times a power of ten, kept inside limits
 * that ChannelLimits reads from the channel's field layout. Channel titles and value texts add the
 * unit, and add table and field when captions repeat.
 */
#include "history_axes.h"

#include "kestivo/channel_map.h"
#include "kestivo/field_layout.h"
#include "kestivo/number_text.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace kestivo::ui {
namespace {

enum class Unit { Minute, Hour, Day, Week, Month, Year };

struct TimeStep {
    Unit unit;
    int count;
};

// The steps a time axis may take, shortest first.
constexpr std::array<TimeStep, 25> kTimeSteps{{
    {Unit::Minute, 1},  {Unit::Minute, 2},  {Unit::Minute, 5}, {Unit::Minute, 10},
    {Unit::Minute, 15}, {Unit::Minute, 30}, {Unit::Hour, 1},   {Unit::Hour, 2},
    {Unit::Hour, 3},    {Unit::Hour, 6},    {Unit::Hour, 12},  {Unit::Day, 1},
    {Unit::Day, 2},     {Unit::Week, 1},    {Unit::Week, 2},   {Unit::Month, 1},
    {Unit::Month, 3},   {Unit::Month, 6},   {Unit::Year, 1},   {Unit::Year, 2},
    {Unit::Year, 5},    {Unit::Year, 10},   {Unit::Year, 20},  {Unit::Year, 50},
    {Unit::Year, 100},
}};

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;

// The step's length, near enough to count ticks before laying them out.
qint64 RoughLength(TimeStep step) {
    switch (step.unit) {
    case Unit::Minute:
        return step.count * kMinuteMs;
    case Unit::Hour:
        return step.count * 60 * kMinuteMs;
    case Unit::Day:
        return step.count * kDayMs;
    case Unit::Week:
        return step.count * 7 * kDayMs;
    case Unit::Month:
        return step.count * 30 * kDayMs;
    case Unit::Year:
        break;
    }
    return step.count * 365 * kDayMs;
}

QDateTime Utc(QDate date, QTime time = QTime(0, 0)) {
    return QDateTime(date, time, QTimeZone::utc());
}

// The last round instant of the step at or before `t`.
QDateTime FloorTo(const QDateTime& t, TimeStep step) {
    const QDate date = t.date();
    switch (step.unit) {
    case Unit::Minute:
    case Unit::Hour: {
        // Minute and hour steps divide an hour or a day, so whole multiples
        // from the epoch fall on round clock readings.
        const qint64 length = RoughLength(step);
        const qint64 ms = t.toMSecsSinceEpoch();
        // Keeps the remainder nonnegative before the epoch: ms = -1 with a one-minute step floors
        // to -60000, not 0.
        const qint64 floored = ms - ((ms % length) + length) % length;
        return QDateTime::fromMSecsSinceEpoch(floored, QTimeZone::utc());
    }
    case Unit::Day: {
        const qint64 days = QDate(1970, 1, 1).daysTo(date);
        // Day steps count whole days from 1970-01-01, so with two-day steps 1970-01-02 (day 1)
        // floors to 1970-01-01.
        return Utc(date.addDays(-(((days % step.count) + step.count) % step.count)));
    }
    case Unit::Week: {
        // Weeks start on Monday; two-week steps count from Monday 1970-01-05.
        const QDate monday = date.addDays(1 - date.dayOfWeek());
        const qint64 weeks = QDate(1970, 1, 5).daysTo(monday) / 7;
        return Utc(monday.addDays(-7 * (((weeks % step.count) + step.count) % step.count)));
    }
    case Unit::Month:
        // Steps count months from January. With 3-month steps, May (month 5) floors to April, so
        // quarters start in January, April, July and October.
        return Utc(QDate(date.year(), date.month() - (date.month() - 1) % step.count, 1));
    case Unit::Year:
        break;
    }
    // Years floor to multiples of the count, negative years included: 2023 with 10-year steps
    // gives 2020.
    const int year = date.year() - ((date.year() % step.count) + step.count) % step.count;
    return Utc(QDate(year, 1, 1));
}

QDateTime Next(const QDateTime& t, TimeStep step) {
    switch (step.unit) {
    case Unit::Minute:
    case Unit::Hour:
        return t.addMSecs(RoughLength(step));
    case Unit::Day:
        return t.addDays(step.count);
    case Unit::Week:
        return t.addDays(7LL * step.count);
    case Unit::Month:
        return t.addMonths(step.count);
    case Unit::Year:
        break;
    }
    return t.addYears(step.count);
}

QString Label(const QDateTime& t, TimeStep step) {
    switch (step.unit) {
    case Unit::Minute:
    case Unit::Hour:
        return t.toString(QStringLiteral("MM-dd HH:mm"));
    case Unit::Day:
    case Unit::Week:
        return t.toString(QStringLiteral("yyyy-MM-dd"));
    case Unit::Month:
        return t.toString(QStringLiteral("yyyy-MM"));
    case Unit::Year:
        break;
    }
    return t.toString(QStringLiteral("yyyy"));
}

// The ticks of `step` from `from` to `to`; nothing when there would be more
// than `maxTicks`.
std::optional<std::vector<QDateTime>> Lay(qint64 fromMs, qint64 toMs, TimeStep step, int maxTicks) {
    // A quick screen on the rough length drops a too-fine step without building its ticks; for
    // example, three days at 1-minute steps would be 4320 ticks.
    if ((toMs - fromMs) / RoughLength(step) > maxTicks)
        return std::nullopt;
    std::vector<QDateTime> ticks;
    QDateTime t = FloorTo(QDateTime::fromMSecsSinceEpoch(fromMs, QTimeZone::utc()), step);
    if (t.toMSecsSinceEpoch() < fromMs)
        t = Next(t, step);
    for (; t.toMSecsSinceEpoch() <= toMs; t = Next(t, step)) {
        // The rough length of months and years can undercount the real ticks, so the count is
        // checked again while laying them.
        if (static_cast<int>(ticks.size()) >= maxTicks)
            return std::nullopt;
        ticks.push_back(t);
    }
    return ticks;
}

QString FromUtf16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TimeTicks ChooseTimeTicks(qint64 fromMs, qint64 toMs, int maxTicks) {
    // At least two ticks are always allowed, and a reversed range is swapped.
    maxTicks = std::max(maxTicks, 2);
    if (toMs < fromMs)
        std::swap(fromMs, toMs);
    // A little room at both ends, so that the first and last pass stand
    // clear of the axis ends; an hour around a single pass.
    const qint64 pad = toMs == fromMs ? 30 * kMinuteMs : (toMs - fromMs) * 3 / 100;
    TimeTicks result;
    // A 100-day range thus widens by 3 days at each end, and a single pass by 30 minutes on each
    // side.
    result.fromMs = fromMs - pad;
    result.toMs = toMs + pad;
    // When no step fits, ticks stays empty while the padded ends are still returned.
    for (const TimeStep step : kTimeSteps) {
        const std::optional<std::vector<QDateTime>> ticks =
            Lay(result.fromMs, result.toMs, step, maxTicks);
        if (!ticks)
            continue;
        for (const QDateTime& t : *ticks)
            result.ticks.push_back({t.toMSecsSinceEpoch(), Label(t, step)});
        break;
    }
    return result;
}

ValueTicks ChooseValueTicks(double low, double high, double floor, double ceiling, int maxTicks) {
    maxTicks = std::max(maxTicks, 2);
    if (high < low)
        std::swap(low, high);
    if (!(high > low)) { // one value: room around it
        // A single value of 20 spans 19 to 21, and a single 0 spans -0.5 to 0.5.
        const double pad = low != 0 ? std::abs(low) * 0.05 : 0.5;
        low -= pad;
        high += pad;
    }
    // The range is clipped to what the quantity can be. If nothing is left, one unit beside the
    // edge is used: up from the floor when low sits on it, else down from high.
    low = std::max(low, floor);
    high = std::min(high, ceiling);
    if (!(high > low)) // a value at the edge of what the quantity can be
        low == floor ? high = low + 1 : low = high - 1;
    ValueTicks result;
    // For example, 0 to 37 with five ticks gives rough 9.25 and power 1. Steps 1, 2 and 5 fall
    // below rough, and at power 10 a step of 10 lays 0 to 40 in five ticks.
    const double rough = (high - low) / (maxTicks - 1);
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    // A step of 1, 2 or 5 times a power of ten; the first whose whole steps
    // around the data stay within maxTicks ticks.
    for (int tries = 0; tries < 8; ++tries) {
        for (const double mantissa : {1.0, 2.0, 5.0}) {
            const double step = mantissa * power;
            if (step < rough * (1 - 1e-9))
                continue;
            const double first = std::floor(low / step + 1e-9) * step;
            const double last = std::ceil(high / step - 1e-9) * step;
            if (std::lround((last - first) / step) + 1 > maxTicks)
                continue;
            result.step = step;
            // The ends are clipped to the limits, so the first or last tick may sit on a limit
            // rather than on a multiple of the step.
            result.min = std::max(first, floor);
            result.max = std::min(last, ceiling);
            // Decimals follow the step: 0.05 gives 2, and 10 gives 0.
            result.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
            return result;
        }
        power *= 10;
    }
    // After eight powers of ten without a fit, the axis is the range itself, in one step.
    result.min = low;
    result.max = high;
    result.step = high - low;
    return result;
}

ValueLimits ChannelLimits(const Channel& channel) {
    for (const FieldSpec& layout : FieldsOf(channel.table)) {
        if (layout.field != channel.field)
            continue;
        // The scaled values of raw 0 and maxRaw are ordered, so a falling scale still gives low
        // below high. A channel with no matching field gets the whole double range.
        const double a = Scale(layout.scaling, 0);
        const double b = Scale(layout.scaling, layout.maxRaw);
        return {std::min(a, b), std::max(a, b)};
    }
    return {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
}

QString HistoryChannelTitle(const Channel& channel) {
    QString title = FromUtf16(channel.caption);
    // Only channels whose form is not None count. When two or more share the caption, the table's
    // tag name and the field number set them apart.
    const auto sameCaption =
        std::count_if(ChannelMap.begin(), ChannelMap.end(), [&](const Channel& c) {
            return c.form != ValueForm::None && c.caption == channel.caption;
        });
    if (sameCaption > 1)
        title += QStringLiteral(", %1 field %2")
                     .arg(QString::fromLatin1(TagName(channel.table)))
                     .arg(channel.field);
    if (!channel.unit.empty())
        title += QStringLiteral(" (%1)").arg(FromUtf16(channel.unit));
    return title;
}

QString ChannelValueText(const Channel& channel, double value) {
    // TwoDecimals channels use TwoDecimalText and all others PlainNumberText, followed by a space
    // and the unit when there is one.
    QString text = FromUtf16(channel.form == ValueForm::TwoDecimals ? TwoDecimalText(value)
                                                                    : PlainNumberText(value));
    if (!channel.unit.empty())
        text += QLatin1Char(' ') + FromUtf16(channel.unit);
    return text;
}

} // namespace kestivo::ui
