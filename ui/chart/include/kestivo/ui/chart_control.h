// The chart of the main window: a line chart on Qt Charts that the program
// drives row by row, like a data-grid chart control.
//
// The grid lives in plain vectors; the Qt Charts objects are rebuilt from it
// once, after the caller's run of operations (on a zero timer, or at once by
// Flush()). A run that leaves the grid as it was redraws nothing.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace kestivo::ui {

class ChartControl : public QWidget {
    Q_OBJECT
public:
    explicit ChartControl(QWidget* parent = nullptr);
    ~ChartControl() override;

    // Rows are numbered from 1. Rows added beyond the ones already held
    // carry no data point and an empty label; 0 rows give an empty chart,
    // and a negative number is taken as 0.
    void SetRowCount(std::int16_t rows);
    std::int16_t RowCount() const;
    void SetRow(std::int16_t row);       // current row for SetData/SetRowLabel
    void SetColumn(std::int16_t column); // current column; only 1 is held and drawn
    // The number is read with the decimal separator given to
    // SetDecimalSeparator (the user's regional one). A text that is not a
    // number leaves the row without a point. Operations on a row outside
    // 1..RowCount() or (for data) a column other than 1 change nothing.
    void SetData(const QString& numberText);
    void SetRowLabel(const QString& label);

    // Default ".". An empty separator is taken as ".".
    void SetDecimalSeparator(const QString& separator);
    QString DecimalSeparator() const;

    // Read-back for tests: the point of row (nothing if it has none) and label.
    bool HasData(std::int16_t row) const;
    double Data(std::int16_t row) const; // 0 for a row without a point
    QString RowLabel(std::int16_t row) const;

    // Brings the drawn chart up to date with the grid now instead of on the
    // next turn of the event loop.
    void Flush();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kestivo::ui
