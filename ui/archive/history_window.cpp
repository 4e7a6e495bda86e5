/*
 * Shows one channel's archived per-pass values over time, with controls for channel, time range
 * and satellite, and an export of the points. Each control change calls Refresh, which captures
 * the filter and plot width and has the archive reader query and prepare the chart on its own
 * thread. An answer is taken only if no later request was made; Show then stores the points and
 * the prepared chart, and Draw reuses or adds one line and band per satellite before FitAxes sets
 * both axes. points_ and drawn_ are replaced together, so hover, click, tooltip and export read
 * the same answer.
 */
#include "kestivo/ui/history_window.h"

#include "count_text.h"
#include "history_axes.h"
#include "history_series.h"
#include "kestivo/ui/export_file.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/pass_queries.h"
#include "kestivo/ui/art.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QTimeZone>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace kestivo::ui {

using namespace archive;

namespace {

// The choices of the time range, in the order of the list.
enum Range { Last7Days, Last30Days, All, FromTo };

} // namespace

// points_ and drawn_ start as empty shared objects, so Draw, NearestPoint and Export can
// dereference them before any answer arrives.
HistoryWindow::HistoryWindow(const ArchiveLocation& location, QWidget* parent)
    : QWidget(parent, Qt::Window), reader_(new ArchiveReader(location, this)),
      points_(std::make_shared<const std::vector<HistoryPoint>>()),
      drawn_(std::make_shared<const HistoryChart>()) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Kestivo History"));
    setWindowIcon(KestivoIcon());
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(900, 560);
    BuildControls();
    // Export asks for its path through askExportFile; an empty path means the operator cancelled.
    askExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export series"),
                                            QStringLiteral("history.csv"),
                                            QStringLiteral("CSV files (*.csv)"));
    };
    refresh_.setSingleShot(true);
    refresh_.setInterval(1000);
    connect(&refresh_, &QTimer::timeout, this, &HistoryWindow::Refresh);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::BuildControls() {
    channel_ = new QComboBox(this);
    channel_->setObjectName(QStringLiteral("HistoryChannel"));
    for (const Channel* channel : HistoryChannels())
        channel_->addItem(HistoryChannelTitle(*channel), channel->number);
    channel_->setCurrentIndex(channel_->findData(kDefaultChannel));
    range_ = new QComboBox(this);
    range_->setObjectName(QStringLiteral("HistoryRange"));
    range_->addItems({QStringLiteral("7 days"), QStringLiteral("30 days"), QStringLiteral("All"),
                      QStringLiteral("From - to")});
    // All is chosen before the signals are connected below, so building the controls starts no
    // read.
    range_->setCurrentIndex(All);
    // The dates are UTC days, to match Filter, which reads them as UTC midnight to 23:59:59.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    from_ = new QDateEdit(today.addDays(-30), this);
    from_->setObjectName(QStringLiteral("HistoryFrom"));
    to_ = new QDateEdit(today, this);
    to_->setObjectName(QStringLiteral("HistoryTo"));
    for (QDateEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    satellite_ = new QComboBox(this);
    satellite_->setObjectName(QStringLiteral("HistorySatellite"));
    export_ = new QPushButton(QStringLiteral("Export..."), this);
    export_->setObjectName(QStringLiteral("HistoryExport"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("HistoryStatus"));

    // chart_ is made without a parent; the QChartView on the next line takes it over.
    chart_ = new QChart;
    chart_->legend()->hide();
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("HistoryChart"));
    view_->setRenderHint(QPainter::Antialiasing);
    timeAxis_ = new QCategoryAxis;
    // Labels sit on their tick values rather than between categories, so each time label stands at
    // the UTC instant it names.
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis_->setTitleText(QStringLiteral("UTC"));
    valueAxis_ = new QValueAxis;
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);

    auto* controls = new QHBoxLayout;
    controls->addWidget(channel_, 1);
    controls->addWidget(range_);
    controls->addWidget(from_);
    controls->addWidget(to_);
    controls->addWidget(satellite_, 1);
    controls->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);

    // Any index change starts a new read; FillSatellites refills the satellite box with its
    // signals blocked, so the refill starts none.
    for (QComboBox* box : {channel_, range_, satellite_})
        connect(box, &QComboBox::currentIndexChanged, this, &HistoryWindow::Refresh);
    connect(range_, &QComboBox::currentIndexChanged, this, [this](int index) {
        from_->setEnabled(index == FromTo);
        to_->setEnabled(index == FromTo);
    });
    for (QDateEdit* edit : {from_, to_})
        connect(edit, &QDateEdit::dateChanged, this, &HistoryWindow::Refresh);
    connect(export_, &QPushButton::clicked, this, &HistoryWindow::Export);
}

HistoryFilter HistoryWindow::Filter() const {
    HistoryFilter filter;
    // The channel is read first because LastDays builds a whole new filter and needs it; All keeps
    // the times of a fresh HistoryFilter.
    filter.channel = channel_->currentData().toInt();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (range_->currentIndex()) {
    case Last7Days:
        filter = HistoryFilter::LastDays(filter.channel, 7, now);
        break;
    case Last30Days:
        filter = HistoryFilter::LastDays(filter.channel, 30, now);
        break;
    case FromTo:
        // From - to covers whole UTC days, from midnight of `from` to the last second of `to`.
        filter.fromUtc = QDateTime(from_->date(), QTime(0, 0), QTimeZone::utc());
        filter.toUtc = QDateTime(to_->date(), QTime(23, 59, 59), QTimeZone::utc());
        break;
    default:
        break;
    }
    // Index 0 is "All satellites" and sets no satellite; other items carry their label as data,
    // which is empty for passes that name none.
    if (satellite_->currentIndex() > 0)
        filter.satellite = satellite_->currentData().toString();
    return filter;
}

// What the reader thread hands back: when ok, the satellite labels, the points and the prepared
// chart; otherwise the connection's error text.
struct HistoryWindow::Answer {
    bool skipped = false; // a later request came before this one was read
    bool ok = false;
    QString error;
    QStringList satellites;
    std::shared_ptr<const std::vector<HistoryPoint>> points;
    std::shared_ptr<const HistoryChart> chart;
};

void HistoryWindow::FillSatellites(const QStringList& satellites) {
    // The choice is remembered by its data, not its index, because the list may gain or lose
    // labels; if the label is gone findData gives -1 and the choice falls back to "All
    // satellites".
    const QVariant chosen = satellite_->currentIndex() > 0 ? satellite_->currentData() : QVariant();
    // The blocker stops clear, addItem and setCurrentIndex from emitting currentIndexChanged,
    // which would start another Refresh from inside Show.
    const QSignalBlocker quiet(satellite_);
    satellite_->clear();
    satellite_->addItem(QStringLiteral("All satellites"));
    for (const QString& satellite : satellites)
        satellite_->addItem(satellite.isEmpty() ? QStringLiteral("(none named)") : satellite,
                            satellite);
    const int again = chosen.isValid() ? satellite_->findData(chosen) : 0;
    satellite_->setCurrentIndex(std::max(again, 0));
}

void HistoryWindow::Refresh() {
    // Each request gets a rising number; latest_ is shared with the reader thread so a query that
    // is already outdated can skip its work, and asked_ checks the answer on the window's thread.
    const quint64 asked = ++asked_;
    latest_->store(asked);
    status_->setText(QStringLiteral("Reading the archive..."));
    reader_->Ask<Answer>(
        this,
        [filter = Filter(), columns = PlotColumns(), asked,
         latest = latest_](ArchiveConnection& c) {
            Answer answer;
            if (latest->load() != asked) {
                answer.skipped = true;
                return answer;
            }
            auto points = std::make_shared<std::vector<HistoryPoint>>();
            // If Satellites fails, QueryHistory is not called; either failure's text comes from
            // the connection.
            answer.ok = Satellites(c, answer.satellites) && QueryHistory(c, filter, *points);
            if (!answer.ok) {
                answer.error = c.Error();
                return answer;
            }
            // Grouped and cut to the chart's pixels here, off the window's
            // thread: the window only hands the chart its points.
            answer.chart = std::make_shared<const HistoryChart>(ChartOf(*points, columns));
            answer.points = std::move(points);
            return answer;
        },
        [this, asked](const Answer& answer) {
            // An answer to an older request is dropped even if it arrives last, so the chart shows
            // the newest filter.
            if (asked != asked_ || answer.skipped)
                return;
            answered_ = asked;
            Show(answer);
        });
}

void HistoryWindow::Show(const Answer& answer) {
    if (!answer.ok) {
        // On failure the old points and chart give way to empty ones, so hover, click and export
        // act on nothing rather than on data of another filter.
        points_ = std::make_shared<const std::vector<HistoryPoint>>();
        drawn_ = std::make_shared<const HistoryChart>();
        status_->setText(UnavailableText(answer.error));
    } else {
        FillSatellites(answer.satellites);
        points_ = answer.points;
        drawn_ = answer.chart;
        status_->setText(points_->empty()
                             ? QStringLiteral("No pass in this range has this channel")
                             : CountText(static_cast<qint64>(points_->size()),
                                         QStringLiteral("pass"), QStringLiteral("passes")));
    }
    Draw();
}

int HistoryWindow::PlotColumns() const {
    // The plot area once the chart was laid out; until then the view less
    // the room its axes take.
    const int plot = static_cast<int>(chart_->plotArea().width());
    return std::max(plot > 0 ? plot : view_->width() - 160, 100);
}

void HistoryWindow::AddLine() {
    // `number` is this pair's position in means_, which Draw keeps in line with drawn_->series;
    // hover and click search only that series.
    const int number = static_cast<int>(means_.size());
    auto* mean = new QLineSeries;
    mean->setObjectName(QStringLiteral("HistoryMean"));
    // The band's edges belong to the band: the chart deletes only the band.
    auto* band = new QAreaSeries;
    // Parented to the band, the edge series are freed when Draw deletes the band.
    band->setUpperSeries(new QLineSeries(band));
    band->setLowerSeries(new QLineSeries(band));
    band->setPen(Qt::NoPen);
    chart_->addSeries(band);
    chart_->addSeries(mean);
    // The band keeps out of the legend: the line names the satellite.
    for (QLegendMarker* marker : chart_->legend()->markers(band))
        marker->setVisible(false);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean)}) {
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
    }
    connect(mean, &QLineSeries::hovered, this, [this, number](const QPointF& at, bool inside) {
        const int index = NearestPoint(at, number);
        // NearestPoint gives -1 when the series has no points; leaving the line or finding nothing
        // hides the tooltip.
        if (inside && index >= 0)
            QToolTip::showText(QCursor::pos(), PointText(static_cast<std::size_t>(index)), view_);
        else
            QToolTip::hideText();
    });
    connect(mean, &QLineSeries::clicked, this, [this, number](const QPointF& at) {
        const int index = NearestPoint(at, number);
        if (index >= 0)
            emit OpenRequested((*points_)[static_cast<std::size_t>(index)].passId);
    });
    means_.push_back(mean);
    bands_.push_back(band);
}

void HistoryWindow::Draw() {
    // The lines of the last answer take the new points; only a change in
    // the number of satellites adds or removes lines.
    const std::vector<HistoryChart::Series>& series = drawn_->series;
    // Surplus lines go from the back; removeSeries returns ownership to the caller, hence the
    // delete.
    while (means_.size() > series.size()) {
        for (QAbstractSeries* gone : {static_cast<QAbstractSeries*>(means_.back()),
                                      static_cast<QAbstractSeries*>(bands_.back())}) {
            chart_->removeSeries(gone);
            delete gone;
        }
        means_.pop_back();
        bands_.pop_back();
    }
    while (means_.size() < series.size())
        AddLine();
    // Lines are matched to series by position, so name and colour are set again each time: a line
    // may show another satellite than before.
    for (std::size_t i = 0; i < series.size(); ++i) {
        const HistoryChart::Series& group = series[i];
        const QColor colour = SatelliteColour(group.satellite);
        QLineSeries* mean = means_[i];
        mean->setName(SatelliteSeriesName(group.satellite));
        mean->setColor(colour);
        // Markers help while they stand apart; thousands make a smear.
        mean->setPointsVisible(group.points.size() <= 300);
        // replace sets the whole list in one call rather than point by point.
        mean->replace(group.drawn.mean);
        bands_[i]->upperSeries()->replace(group.drawn.upper);
        bands_[i]->lowerSeries()->replace(group.drawn.lower);
        QColor fill = colour;
        // An alpha of 40 out of 255 keeps the band faint under its line.
        fill.setAlpha(40);
        bands_[i]->setBrush(fill);
    }
    valueAxis_->setTitleText(channel_->currentText());
    chart_->legend()->setVisible(means_.size() > 1);
    chart_->setTitle(channel_->currentText());
    FitAxes();
}

void HistoryWindow::FitAxes() {
    // As many ticks as their labels have room for at the window's size.
    const int timeTicks = std::clamp((width() - 160) / 110, 2, 12);
    const int valueTicks = std::clamp((height() - 180) / 45, 3, 11);
    qint64 from = drawn_->fromMs;
    qint64 to = drawn_->toMs;
    double low = drawn_->low;
    double high = drawn_->high;
    // With no points the axes show the last 24 hours and the values 0 to 1.
    if (drawn_->empty) {
        to = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
        from = to - 86400000;
        low = 0;
        high = 1;
    }
    const TimeTicks times = ChooseTimeTicks(from, to, timeTicks);
    // categoriesLabels returns a list by value, so removing categories does not disturb the loop.
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    timeAxis_->setStartValue(static_cast<qreal>(times.fromMs));
    for (const TimeTick& tick : times.ticks)
        timeAxis_->append(tick.label, static_cast<qreal>(tick.utcMs));
    timeAxis_->setRange(static_cast<qreal>(times.fromMs), static_cast<qreal>(times.toMs));

    const Channel* channel = FindChannel(channel_->currentData().toInt());
    // Without a known channel the data's own extent serves as the limits.
    const ValueLimits limits =
        channel != nullptr ? ChannelLimits(*channel) : ValueLimits{low, high};
    const ValueTicks values = ChooseValueTicks(low, high, limits.low, limits.high, valueTicks);
    // The axis lays its ticks out at each change: a new range with the old
    // step (a channel of large values after one of small ones) would lay out
    // millions. A fixed count of ticks holds while range and step change.
    valueAxis_->setTickType(QValueAxis::TicksFixed);
    valueAxis_->setRange(values.min, values.max);
    // The anchor is the first multiple of step at or above min; the 1e-9 keeps a min of
    // 0.30000000000000004 with step 0.1 on the tick at 0.3 instead of moving it to 0.4.
    valueAxis_->setTickAnchor(std::ceil(values.min / values.step - 1e-9) * values.step);
    valueAxis_->setTickInterval(values.step);
    valueAxis_->setLabelFormat(QStringLiteral("%.%1f").arg(values.decimals));
    // Dynamic ticks come back only once range, anchor and interval all belong to the new axis.
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Tick counts depend on the window's size; the drawn points keep the resolution of the last
    // read until the next Refresh.
    FitAxes();
}

int HistoryWindow::NearestPoint(const QPointF& at, int series) const {
    // The nearest time; of passes at the same time, the nearest value. The
    // points are in time order, and so is each series.
    const std::vector<HistoryPoint>& points = *points_;
    int best = -1;
    auto better = [&](std::size_t i) {
        if (best < 0)
            return true;
        const HistoryPoint& p = points[i];
        const HistoryPoint& b = points[static_cast<std::size_t>(best)];
        const double dt = std::abs(static_cast<double>(p.receivedUtc.toMSecsSinceEpoch()) - at.x());
        const double bt = std::abs(static_cast<double>(b.receivedUtc.toMSecsSinceEpoch()) - at.x());
        // A tie in time goes to the pass whose mean is nearer the pointer's y.
        return dt < bt || (dt == bt && std::abs(p.mean - at.y()) < std::abs(b.mean - at.y()));
    };
    auto search = [&](const std::vector<std::size_t>& indices) {
        // lower_bound finds the first pass at or after the pointer's time, which needs each
        // series' indices in time order.
        const auto after =
            std::lower_bound(indices.begin(), indices.end(), at.x(), [&](std::size_t i, qreal x) {
                return static_cast<qreal>(points[i].receivedUtc.toMSecsSinceEpoch()) < x;
            });
        // The passes at the nearest time lie on either side of `after`.
        const qint64 before =
            after == indices.begin() ? 0 : points[*(after - 1)].receivedUtc.toMSecsSinceEpoch();
        const qint64 next =
            after == indices.end() ? 0 : points[*after].receivedUtc.toMSecsSinceEpoch();
        for (auto it = after; it != indices.begin();) {
            --it;
            if (points[*it].receivedUtc.toMSecsSinceEpoch() != before)
                break;
            if (better(*it))
                best = static_cast<int>(*it);
        }
        for (auto it = after; it != indices.end(); ++it) {
            if (points[*it].receivedUtc.toMSecsSinceEpoch() != next)
                break;
            if (better(*it))
                best = static_cast<int>(*it);
        }
    };
    const std::vector<HistoryChart::Series>& lines = drawn_->series;
    // A valid series number searches only its own line; otherwise every line is searched and the
    // nearest pass over all of them wins.
    if (series >= 0 && static_cast<std::size_t>(series) < lines.size())
        search(lines[static_cast<std::size_t>(series)].points);
    else
        for (const HistoryChart::Series& line : lines)
            search(line.points);
    return best;
}

QString HistoryWindow::PointText(std::size_t index) const {
    // An index past the points gives an empty text.
    if (index >= points_->size())
        return {};
    const HistoryPoint& p = (*points_)[index];
    QString text = QStringLiteral("Pass %1, %2 UTC")
                       .arg(p.passId)
                       .arg(p.receivedUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!p.satellite.isEmpty())
        text += QStringLiteral(", ") + p.satellite;
    const Channel* channel = FindChannel(channel_->currentData().toInt());
    // Without a known channel the values are plain numbers with no unit.
    auto value = [&](double v) {
        return channel != nullptr ? ChannelValueText(*channel, v) : QString::number(v);
    };
    return text + QStringLiteral("\nmean %1 of %2 (%3 to %4)")
                      .arg(value(p.mean),
                           CountText(p.n, QStringLiteral("record"), QStringLiteral("records")),
                           value(p.min), value(p.max));
}

void HistoryWindow::Say(const QString& text) {
    status_->setText(text);
}

void HistoryWindow::Export() {
    const QString path = askExportFile();
    if (path.isEmpty())
        return;
    // The status line gets the text ExportToFile returns; the last argument is the message for
    // success.
    status_->setText(ExportToFile(
        path,
        [&](QIODevice& out, QString& why) {
            // The CSV holds every point of the last answer, not the reduced drawn series.
            if (WriteHistoryCsv(*points_, out))
                return true;
            why = out.errorString();
            return false;
        },
        QStringLiteral("%1 exported to %2")
            .arg(CountText(static_cast<qint64>(points_->size()), QStringLiteral("point"),
                           QStringLiteral("points")),
                 path)));
}

} // namespace kestivo::ui
