// The record navigator over a horizontal scroll bar. Its minimum is fixed at
// 1 while its maximum may lie below it (0 when a table is empty); the position
// always stays between the smaller and the larger of the two. Changed() is
// emitted whenever the position moves: by the operator (arrows, page clicks,
// keys, on release of a dragged thumb) or synchronously inside SetMaximum()
// when a new maximum pushes the position to the nearer end.
//
// The bar shows the minimum at its left end and the maximum at its right end
// whatever their order: the right arrow, the Right key and a click right of
// the thumb step towards the maximum.
#pragma once

#include <QObject>
#include <cstdint>

class QScrollBar;

namespace kestivo::ui {

class RecordNavigator : public QObject {
    Q_OBJECT
public:
    static constexpr std::int16_t kMinimum = 1;

    // Takes over the bar: position 1, maximum 32767, steps of 1, no tracking
    // while the thumb is dragged. Enabling is left to the window.
    explicit RecordNavigator(QScrollBar& bar, QObject* parent = nullptr);

    std::int16_t Position() const { return position_; }
    std::int16_t Maximum() const { return maximum_; }

    void SetMaximum(std::int16_t maximum);
    // Moves the position as code would; clamped into the span, and
    // Changed() when it moved.
    void SetPosition(std::int16_t position);

    QScrollBar& Bar() const { return bar_; }

    // While a Batch lives, the navigator changes as ever (Changed() included)
    // but the bar is brought up to date once, when the batch ends. A refresh
    // that passes the navigator through other spans and back leaves the bar
    // untouched, so it is not redrawn for nothing at every keystroke.
    class Batch {
    public:
        explicit Batch(RecordNavigator& navigator) : navigator_(navigator) {
            ++navigator_.batches_;
        }
        ~Batch() {
            if (--navigator_.batches_ == 0)
                navigator_.SyncBar();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RecordNavigator& navigator_;
    };

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int16_t Low() const;
    std::int16_t High() const;
    // The bar counts its steps from the minimum at its left end: bar value
    // kMinimum + k is the position k steps from the minimum towards the maximum.
    int BarValueOf(int position) const;
    int PositionOf(int barValue) const;
    void SyncBar();
    void OnBarValueChanged(int value);

    QScrollBar& bar_;
    std::int16_t position_ = 1;
    std::int16_t maximum_ = 32767;
    int batches_ = 0; // Batch objects alive
};

} // namespace kestivo::ui
