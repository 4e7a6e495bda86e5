// The chart of the main window: a line chart on Qt Charts that the program
// drives row by row, like a data-grid chart control.
#pragma once

#include <QWidget>
#include <cstdint>

class QLocale;

namespace kestivo::ui {

class ChartControl : public QWidget {
    Q_OBJECT
public:
    explicit ChartControl(QWidget* parent = nullptr);
    ~ChartControl() override;

    // Rows are numbered from 1. Rows added beyond the ones already held
    // carry no data point and an empty label; 0 rows give an empty chart.
    void SetRowCount(std::int16_t rows);
    std::int16_t RowCount() const;
    void SetRow(std::int16_t row);       // current row for SetData/SetRowLabel
    void SetColumn(std::int16_t column); // current column; only 1 is drawn
    // The number is read with the decimal separator given to
    // SetDecimalSeparator (the user's regional one).
    void SetData(const QString& numberText);
    void SetRowLabel(const QString& label);

    void SetDecimalSeparator(const QString& separator);

    // Read-back for tests: the point of row (nothing if it has none) and label.
    bool HasData(std::int16_t row) const;
    double Data(std::int16_t row) const;
    QString RowLabel(std::int16_t row) const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace kestivo::ui
