#include "kestivo/ui/chart_control.h"

#include "axis_rows.h"
#include "number_parse.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLineSeries>
#include <QList>
#include <QLocale>
#include <QPainter>
#include <QPointF>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestivo::ui {

namespace {

// One labelled tick of the row axis.
struct AxisLabel {
    int row;
    QString text;
    bool operator==(const AxisLabel&) const = default;
};

} // namespace

struct ChartControl::Impl {
    // The data grid, column 1 only: index 0 is row 1.
    std::vector<double> value;
    std::vector<bool> hasValue;
    std::vector<QString> label;
    int row = 0;
    int column = 0;
    QString separator = QStringLiteral(".");

    // What the Qt Charts objects show now, to skip a rebuild that changes nothing.
    bool shownAxes = false;
    int shownRowEnd = -1;
    QList<QPointF> shownPoints;
    std::vector<AxisLabel> shownLabels;
    ValueAxisSpan shownSpan;

    QChartView* view = nullptr;
    QChart* chart = nullptr;
    QLineSeries* series = nullptr;
    QCategoryAxis* rowAxis = nullptr;
    QValueAxis* valueAxis = nullptr;
    QTimer flushTimer;

    int Rows() const { return static_cast<int>(value.size()); }
    bool RowHeld(int r) const { return r >= 1 && r <= Rows(); }
    std::size_t Index(int r) const { return static_cast<std::size_t>(r - 1); }

    void Touch() {
        if (!flushTimer.isActive())
            flushTimer.start();
    }

    void Build(QWidget* owner);
    void ApplyFont(const QFont& font);
    void Update();
};

namespace {

// A smooth round point marker, drawn once. The chart itself is drawn without
// antialiasing, which costs most of a redraw; the markers keep their round
// look as a ready image.
QImage RoundMarker(const QColor& color, int size) {
    QImage dot(size, size, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return dot;
}

constexpr int kMarkerSize = 8;

} // namespace

void ChartControl::Impl::Build(QWidget* owner) {
    chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(QString());
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // Axis numbers in the user's regional form, like the value panel.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    chart->setLocale(numbers);
    chart->setLocalizeNumbers(true);

    series = new QLineSeries(chart);
    series->setPointsVisible(true);
    chart->addSeries(series);
    // The series has the theme's colour once it is in the chart.
    series->setLightMarker(RoundMarker(series->color(), kMarkerSize));
    series->setMarkerSize(kMarkerSize);

    rowAxis = new QCategoryAxis(chart);
    rowAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Only the value axis draws grid lines: fewer long lines to draw.
    rowAxis->setGridLineVisible(false);
    valueAxis = new QValueAxis(chart);
    valueAxis->setRange(shownSpan.low, shownSpan.high);
    valueAxis->setTickCount(shownSpan.ticks);
    chart->addAxis(rowAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(rowAxis);
    series->attachAxis(valueAxis);
    // Empty until the first rows arrive.
    rowAxis->setVisible(false);
    valueAxis->setVisible(false);

    view = new QChartView(chart, owner);
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    flushTimer.setSingleShot(true);
    flushTimer.setInterval(0);
}

void ChartControl::Impl::ApplyFont(const QFont& font) {
    chart->setTitleFont(font);
    rowAxis->setLabelsFont(font);
    valueAxis->setLabelsFont(font);
}

void ChartControl::Impl::Update() {
    flushTimer.stop();
    const int rows = Rows();

    QList<QPointF> points;
    double low = 0;
    double high = 0;
    for (int r = 1; r <= rows; ++r) {
        if (!hasValue[Index(r)])
            continue;
        const double v = value[Index(r)];
        if (points.isEmpty()) {
            low = high = v;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        points.append(QPointF(r, v));
    }

    std::vector<AxisLabel> labels;
    const int step = AxisLabelStep(rows);
    for (int r = 1; r <= rows; r = (r == 1 && step > 1) ? step : r + step) {
        const QString& text = label[Index(r)];
        if (!text.isEmpty())
            labels.push_back({r, text});
    }

    const bool showAxes = rows > 0;
    if (showAxes != shownAxes) {
        rowAxis->setVisible(showAxes);
        valueAxis->setVisible(showAxes);
        shownAxes = showAxes;
    }
    const int rowEnd = RowAxisEnd(rows);
    if (showAxes && rowEnd != shownRowEnd) {
        rowAxis->setRange(0.5, rowEnd + 0.5);
        shownRowEnd = rowEnd;
    }
    if (labels != shownLabels) {
        for (const QString& old : rowAxis->categoriesLabels())
            rowAxis->remove(old);
        rowAxis->setStartValue(0.5);
        for (const AxisLabel& l : labels) {
            // A category axis holds each text once; a repeated label keeps
            // its first place.
            if (!rowAxis->categoriesLabels().contains(l.text))
                rowAxis->append(l.text, l.row);
        }
        shownLabels = std::move(labels);
    }
    if (points != shownPoints) {
        series->replace(points);
        shownPoints = std::move(points);
    }
    const ValueAxisSpan span = ValueAxisRange(low, high);
    if (span != shownSpan) {
        valueAxis->setRange(span.low, span.high);
        valueAxis->setTickCount(span.ticks);
        valueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(span.decimals));
        shownSpan = span;
    }
}

ChartControl::ChartControl(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
    impl_->Build(this);
    impl_->ApplyFont(font());
    setToolTip(QStringLiteral("graphical value"));
    // The control takes the focus in its own place of the tab order; the
    // chart view inside it only draws.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(impl_->view);
    connect(&impl_->flushTimer, &QTimer::timeout, this, &ChartControl::Flush);
}

ChartControl::~ChartControl() = default;

void ChartControl::SetRowCount(std::int16_t rows) {
    const auto n = static_cast<std::size_t>(std::max<int>(rows, 0));
    if (n == impl_->value.size())
        return;
    impl_->value.resize(n, 0.0);
    impl_->hasValue.resize(n, false);
    impl_->label.resize(n);
    impl_->Touch();
}

std::int16_t ChartControl::RowCount() const {
    return static_cast<std::int16_t>(impl_->Rows());
}

void ChartControl::SetRow(std::int16_t row) {
    impl_->row = row;
}

void ChartControl::SetColumn(std::int16_t column) {
    impl_->column = column;
}

void ChartControl::SetData(const QString& numberText) {
    Impl& d = *impl_;
    if (d.column != 1 || !d.RowHeld(d.row))
        return;
    const std::optional<double> parsed = ParseNumberText(numberText, d.separator);
    const std::size_t i = d.Index(d.row);
    const double v = parsed.value_or(0.0);
    if (d.hasValue[i] == parsed.has_value() && d.value[i] == v)
        return;
    d.hasValue[i] = parsed.has_value();
    d.value[i] = v;
    d.Touch();
}

void ChartControl::SetRowLabel(const QString& label) {
    Impl& d = *impl_;
    if (!d.RowHeld(d.row))
        return;
    QString& held = d.label[d.Index(d.row)];
    if (held == label)
        return;
    held = label;
    d.Touch();
}

void ChartControl::SetDecimalSeparator(const QString& separator) {
    impl_->separator = separator.isEmpty() ? QStringLiteral(".") : separator;
}

QString ChartControl::DecimalSeparator() const {
    return impl_->separator;
}

bool ChartControl::HasData(std::int16_t row) const {
    return impl_->RowHeld(row) && impl_->hasValue[impl_->Index(row)];
}

double ChartControl::Data(std::int16_t row) const {
    return HasData(row) ? impl_->value[impl_->Index(row)] : 0.0;
}

QString ChartControl::RowLabel(std::int16_t row) const {
    return impl_->RowHeld(row) ? impl_->label[impl_->Index(row)] : QString();
}

void ChartControl::Flush() {
    impl_->Update();
    // Qt Charts lays out axes and items on posted events; run them now, so
    // that a picture taken before the event loop turns shows the new chart.
    QCoreApplication::sendPostedEvents(impl_->chart, QEvent::LayoutRequest);
}

void ChartControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        impl_->ApplyFont(font());
    QWidget::changeEvent(event);
}

} // namespace kestivo::ui
