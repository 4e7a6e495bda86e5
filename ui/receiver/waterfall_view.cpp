/*
 * Draws the waterfall as a ring of kRows image lines, each a spectrum row coloured from the
 * smoothed noise floor up to kRangeDb above it, with a frequency scale below and an optional tone
 * marker. AddRow writes each new row one line above the last, moving top_ back and wrapping.
 * paintEvent draws the ring from top_, so the newest row is at the top. The image exists only
 * after the first resize, and rows arriving before it are dropped. HzAtX and XForHz map columns
 * linearly over kLowHz to kHighHz. A left click on the image emits toneClicked with that column's
 * frequency.
 */
#include "kestivo/ui/waterfall_view.h"

#include "kestivo/ui/waterfall_rows.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kestivo::ui {
namespace {

// The frequency span covered by the full widget width.
constexpr double kSpanHz = WaterfallSpectrum::kHighHz - WaterfallSpectrum::kLowHz;
// Levels shown: from the noise floor to this many dB above it.
constexpr float kRangeDb = 40;

// Dark blue through cyan and yellow to white, 256 steps.
const std::array<QRgb, 256>& Palette() {
    // Built once, on the first call.
    static const std::array<QRgb, 256> colours = [] {
        std::array<QRgb, 256> c{};
        const std::array<QColor, 5> stops{QColor(0, 0, 24), QColor(0, 40, 160), QColor(0, 200, 220),
                                          QColor(250, 230, 0), QColor(255, 255, 255)};
        for (int i = 0; i < 256; ++i) {
            // For example, i = 128 gives at ≈ 2.01, k = 2, f ≈ 0.01, almost the cyan stop. At i =
            // 255, at = 4, k is clamped to 3 and f = 1, giving white.
            const double at = i / 255.0 * (stops.size() - 1);
            const auto k = std::min<std::size_t>(static_cast<std::size_t>(at), stops.size() - 2);
            const double f = at - static_cast<double>(k);
            auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
            c[static_cast<std::size_t>(i)] = qRgb(mix(stops[k].red(), stops[k + 1].red()),
                                                  mix(stops[k].green(), stops[k + 1].green()),
                                                  mix(stops[k].blue(), stops[k + 1].blue()));
        }
        return c;
    }();
    return colours;
}

} // namespace

WaterfallView::WaterfallView(QWidget* parent) : QWidget(parent) {
    // No background is erased before paintEvent runs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(280, WaterfallSpectrum::kRows + kScaleHeight);
    // The height stays fixed at the ring's rows plus the scale strip.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
    setToolTip(QStringLiteral("Click a tone to lock the decoder on it"));
}

QSize WaterfallView::sizeHint() const {
    return {560, WaterfallSpectrum::kRows + kScaleHeight};
}

double WaterfallView::HzAtX(int x) const {
    // Uses the centre of the column, hence x + 0.5; a width of zero is treated as 1.
    return WaterfallSpectrum::kLowHz + (x + 0.5) * kSpanHz / std::max(1, width());
}

int WaterfallView::XForHz(double hz) const {
    // Rounds down to the column containing hz, so HzAtX of that column lands within half a column
    // of hz.
    return static_cast<int>(
        std::floor((hz - WaterfallSpectrum::kLowHz) * std::max(1, width()) / kSpanHz));
}

// top_ is left alone, since rows_ of 0 already makes the ring count as empty.
void WaterfallView::Clear() {
    rows_ = 0;
    floorKnown_ = false;
    markHz_ = 0;
    markLocked_ = false;
    // The image is null until the first resize.
    if (!image_.isNull())
        image_.fill(Palette()[0]);
    update();
}

void WaterfallView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a width change matters, because the image height is always kRows.
    if (image_.width() == width())
        return;
    // The rows kept so far are stretched to the new width once.
    QImage next(width(), WaterfallSpectrum::kRows, QImage::Format_RGB32);
    next.fill(Palette()[0]);
    if (!image_.isNull()) {
        QPainter p(&next);
        // The height is unchanged, so each ring line keeps its place and top_ stays valid.
        p.drawImage(next.rect(), image_);
    }
    image_ = std::move(next);
}

void WaterfallView::AddRow(std::span<const float> db, double firstBinHz, double binHz) {
    // Nothing is drawn before the first resize has created the image.
    if (db.empty() || image_.isNull())
        return;
    // The noise floor: the row's median, smoothed over a few seconds.
    std::vector<float> sorted(db.begin(), db.end());
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    // An exponential average with weight 0.05 per row; the first row sets the floor directly.
    floorDb_ = floorKnown_ ? 0.95f * floorDb_ + 0.05f * *middle : *middle;
    floorKnown_ = true;

    // Moves back one line, wrapping from 0 to kRows − 1.
    top_ = (top_ + WaterfallSpectrum::kRows - 1) % WaterfallSpectrum::kRows;
    // Counts filled lines up to kRows; BrightestColumn uses it to tell an empty ring.
    rows_ = std::min(rows_ + 1, WaterfallSpectrum::kRows);
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(top_));
    const auto& palette = Palette();
    const int w = image_.width();
    const auto last = static_cast<long>(db.size()) - 1;
    for (int x = 0; x < w; ++x) {
        // The strongest bin under the column, so a narrow tone is never lost.
        const long from = std::clamp(
            static_cast<long>(std::floor((HzAtX(x) - 0.5 * kSpanHz / w - firstBinHz) / binHz)), 0L,
            last);
        const long to = std::clamp(
            static_cast<long>(std::floor((HzAtX(x) + 0.5 * kSpanHz / w - firstBinHz) / binHz)),
            from, last);
        float level = db[static_cast<std::size_t>(from)];
        for (long b = from + 1; b <= to; ++b)
            level = std::max(level, db[static_cast<std::size_t>(b)]);
        // For example, a level 20 dB above the floor with kRangeDb of 40 gives 0.5, which maps to
        // palette entry 128.
        const float shade = std::clamp((level - floorDb_) / kRangeDb, 0.0f, 1.0f);
        line[x] = palette[static_cast<std::size_t>(std::lround(shade * 255))];
    }
    update();
}

// Finds the brightest column of the newest row by grey level, or returns −1 when the ring is
// empty.
int WaterfallView::BrightestColumn() const {
    if (rows_ == 0)
        return -1;
    const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(top_));
    int best = 0;
    for (int x = 1; x < image_.width(); ++x)
        if (qGray(line[x]) > qGray(line[best]))
            best = x;
    // A strong tone fills several columns at full brightness: their middle.
    int end = best;
    // Only the run of equal columns directly to the right of the first maximum is counted.
    while (end + 1 < image_.width() && qGray(line[end + 1]) == qGray(line[best]))
        ++end;
    return (best + end) / 2;
}

void WaterfallView::MarkTone(double hz, bool locked) {
    // Skips the repaint when nothing changed; the comparison is exact.
    if (hz == markHz_ && locked == markLocked_)
        return;
    markHz_ = hz;
    markLocked_ = locked;
    update();
}

void WaterfallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int h = WaterfallSpectrum::kRows;
    // The ring from its newest row down, then from its first line.
    p.drawImage(QPoint(0, 0), image_, QRect(0, top_, image_.width(), h - top_));
    if (top_ > 0)
        p.drawImage(QPoint(0, h - top_), image_, QRect(0, 0, image_.width(), top_));

    // The scale: a tick and a label every 500 Hz.
    p.fillRect(0, h, width(), kScaleHeight, palette().window());
    p.setPen(palette().windowText().color());
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    p.setFont(small);
    // Ticks run from 500 Hz up to just below kHighHz.
    for (int hz = 500; hz < WaterfallSpectrum::kHighHz; hz += 500) {
        const int x = XForHz(hz);
        p.drawLine(x, h, x, h + 3);
        p.drawText(QRect(x - 30, h + 2, 60, kScaleHeight - 2), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(hz));
    }

    // A frequency of zero means no marker.
    if (markHz_ > 0) {
        const int x = XForHz(markHz_);
        QPen pen(markLocked_ ? QColor(255, 60, 60) : QColor(255, 255, 255));
        pen.setWidth(markLocked_ ? 2 : 1);
        if (!markLocked_)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawLine(x, 0, x, h - 1);
        // A notch above the line, so it shows on a bright trace.
        p.setBrush(pen.color());
        p.drawPolygon(QPolygon({QPoint(x - 5, 0), QPoint(x + 5, 0), QPoint(x, 6)}));
    }
}

void WaterfallView::mousePressEvent(QMouseEvent* event) {
    // Clicks on the scale strip, and buttons other than the left one, go to the base class.
    if (event->button() != Qt::LeftButton || event->position().y() >= WaterfallSpectrum::kRows) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit toneClicked(HzAtX(static_cast<int>(event->position().x())));
}

} // namespace kestivo::ui
