// The waterfall itself: the spectrum rows of the last 30 s, newest at the
// top, 200 Hz at the left edge and 3,000 Hz at the right, with the decoded
// tone marked by a line (solid when locked) and a scale of frequencies.
// Rows are drawn once, into an image used as a ring: a new row overwrites
// the oldest and the painting starts at it, so nothing is redrawn whole.
// A click asks for the tone under the pointer.
#pragma once

#include <QImage>
#include <QWidget>

#include <span>

namespace kestivo::ui {

class WaterfallView : public QWidget {
    Q_OBJECT
public:
    explicit WaterfallView(QWidget* parent = nullptr);

    // The frequency at the middle of pixel column `x`, and the column of `hz`.
    double HzAtX(int x) const;
    int XForHz(double hz) const;

    // Adds a spectrum row (dB per bin, the first bin at `firstBinHz`).
    void AddRow(std::span<const float> db, double firstBinHz, double binHz);
    // Marks the tone at `hz` (0: none), `locked` or followed by the decoder.
    void MarkTone(double hz, bool locked);
    double MarkedHz() const { return markHz_; }
    bool MarkLocked() const { return markLocked_; }
    // Empties the waterfall (a new feed).
    void Clear();

    // The middle of the brightest columns of the newest row (for tests), -1
    // when empty.
    int BrightestColumn() const;

    QSize sizeHint() const override;

signals:
    void toneClicked(double hz);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static constexpr int kScaleHeight = 16;

    QImage image_; // ring of rows, one pixel line each
    int top_ = 0;  // the image line of the newest row
    int rows_ = 0; // rows drawn so far (up to the image's height)
    float floorDb_ = 0;
    bool floorKnown_ = false;
    double markHz_ = 0;
    bool markLocked_ = false;
};

} // namespace kestivo::ui
