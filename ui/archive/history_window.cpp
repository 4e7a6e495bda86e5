#include "kestivo/ui/history_window.h"

#include "kestivo/ui/export_file.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/pass_queries.h"
#include "kestivo/ui/art.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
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

QString FromUtf16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ChannelTitle(const Channel& channel) {
    const QString caption = FromUtf16(channel.caption);
    return channel.unit.empty() ? caption
                                : QStringLiteral("%1 (%2)").arg(caption, FromUtf16(channel.unit));
}

// The choices of the time range, in the order of the list.
enum Range { Last7Days, Last30Days, All, FromTo };

} // namespace

qreal AxisTime(const QDateTime& utc) {
    const QDateTime u = utc.toUTC();
    return static_cast<qreal>(QDateTime(u.date(), u.time(), Qt::LocalTime).toMSecsSinceEpoch());
}

HistoryWindow::HistoryWindow(const ArchiveLocation& location, QWidget* parent)
    : QWidget(parent, Qt::Window), reader_(new ArchiveReader(location, this)) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Kestivo History"));
    setWindowIcon(KestivoIcon());
    resize(900, 560);
    BuildControls();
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
        channel_->addItem(ChannelTitle(*channel), channel->number);
    channel_->setCurrentIndex(channel_->findData(kDefaultChannel));
    range_ = new QComboBox(this);
    range_->setObjectName(QStringLiteral("HistoryRange"));
    range_->addItems({QStringLiteral("7 days"), QStringLiteral("30 days"), QStringLiteral("All"),
                      QStringLiteral("From - to")});
    range_->setCurrentIndex(All);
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

    chart_ = new QChart;
    chart_->legend()->hide();
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("HistoryChart"));
    view_->setRenderHint(QPainter::Antialiasing);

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
        filter.fromUtc = QDateTime(from_->date(), QTime(0, 0), QTimeZone::utc());
        filter.toUtc = QDateTime(to_->date(), QTime(23, 59, 59), QTimeZone::utc());
        break;
    default:
        break;
    }
    if (satellite_->currentIndex() > 0)
        filter.satellite = satellite_->currentData().toString();
    return filter;
}

struct HistoryWindow::Answer {
    bool skipped = false; // a later request came before this one was read
    bool ok = false;
    QString error;
    QStringList satellites;
    std::vector<HistoryPoint> points;
    std::vector<qreal> axisTimes; // x of each point (local time is slow to work out)
};

void HistoryWindow::FillSatellites(const QStringList& satellites) {
    const QVariant chosen = satellite_->currentIndex() > 0 ? satellite_->currentData() : QVariant();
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
    const quint64 asked = ++asked_;
    latest_->store(asked);
    status_->setText(QStringLiteral("Reading the archive..."));
    reader_->Ask<Answer>(
        this,
        [filter = Filter(), asked, latest = latest_](ArchiveConnection& c) {
            Answer answer;
            if (latest->load() != asked) {
                answer.skipped = true;
                return answer;
            }
            answer.ok = Satellites(c, answer.satellites) && QueryHistory(c, filter, answer.points);
            if (!answer.ok)
                answer.error = c.Error();
            for (const HistoryPoint& point : answer.points)
                answer.axisTimes.push_back(AxisTime(point.receivedUtc));
            return answer;
        },
        [this, asked](const Answer& answer) {
            if (asked != asked_ || answer.skipped)
                return;
            answered_ = asked;
            Show(answer);
        });
}

void HistoryWindow::Show(const Answer& answer) {
    if (!answer.ok) {
        points_.clear();
        axisTimes_.clear();
        status_->setText(UnavailableText(answer.error));
    } else {
        FillSatellites(answer.satellites);
        points_ = answer.points;
        axisTimes_ = answer.axisTimes;
        status_->setText(points_.empty() ? QStringLiteral("No pass in this range has this channel")
                                         : QStringLiteral("%1 passes").arg(points_.size()));
    }
    Draw();
}

void HistoryWindow::Draw() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes())
        chart_->removeAxis(axis), delete axis;

    mean_ = new QLineSeries;
    mean_->setObjectName(QStringLiteral("HistoryMean"));
    // A marker per pass while they can be told apart; thousands of them
    // would only cost drawing time.
    constexpr std::size_t kMarkedPoints = 500;
    mean_->setPointsVisible(points_.size() <= kMarkedPoints);
    // The band's edges belong to the band: the chart deletes only the band.
    auto* band = new QAreaSeries;
    auto* upper = new QLineSeries(band);
    auto* lower = new QLineSeries(band);
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        low = i == 0 ? points_[i].min : std::min(low, points_[i].min);
        high = i == 0 ? points_[i].max : std::max(high, points_[i].max);
    }
    // Each series takes its points at once (one change to draw, not one per
    // point), and at most about kDrawnRuns runs of them: a run of passes
    // closer together than a pixel is drawn as its lowest and highest mean
    // and its band's extremes, which looks the same and draws many times
    // faster. Hovering and clicking still find every pass.
    constexpr std::size_t kDrawnRuns = 600;
    const std::size_t run =
        std::max<std::size_t>(1, (points_.size() + kDrawnRuns - 1) / kDrawnRuns);
    QList<QPointF> means;
    QList<QPointF> highs;
    QList<QPointF> lows;
    for (std::size_t first = 0; first < points_.size(); first += run) {
        const std::size_t end = std::min(points_.size(), first + run);
        std::size_t lowest = first;
        std::size_t highest = first;
        double top = points_[first].max;
        double bottom = points_[first].min;
        for (std::size_t i = first; i < end; ++i) {
            if (points_[i].mean < points_[lowest].mean)
                lowest = i;
            if (points_[i].mean > points_[highest].mean)
                highest = i;
            top = std::max(top, points_[i].max);
            bottom = std::min(bottom, points_[i].min);
        }
        const std::size_t before = std::min(lowest, highest);
        const std::size_t after = std::max(lowest, highest);
        means.append({axisTimes_[before], points_[before].mean});
        if (after != before)
            means.append({axisTimes_[after], points_[after].mean});
        highs.append({axisTimes_[first], top});
        lows.append({axisTimes_[first], bottom});
    }
    mean_->replace(means);
    upper->replace(highs);
    lower->replace(lows);
    band->setUpperSeries(upper);
    band->setLowerSeries(lower);
    QColor fill = mean_->color();
    fill.setAlpha(60);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    chart_->addSeries(band);
    chart_->addSeries(mean_);

    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    time->setTitleText(QStringLiteral("UTC"));
    auto* value = new QValueAxis;
    value->setTitleText(channel_->currentText());
    if (!axisTimes_.empty()) {
        const qreal day = 86400000.0;
        time->setRange(
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(axisTimes_.front() - day)),
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(axisTimes_.back() + day)));
        const double margin = high > low ? (high - low) * 0.05 : 1.0;
        value->setRange(low - margin, high + margin);
    }
    chart_->addAxis(time, Qt::AlignBottom);
    chart_->addAxis(value, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean_)}) {
        series->attachAxis(time);
        series->attachAxis(value);
    }
    chart_->setTitle(channel_->currentText());

    connect(mean_, &QLineSeries::hovered, this, [this](const QPointF& at, bool inside) {
        const int index = NearestPoint(at);
        if (inside && index >= 0)
            QToolTip::showText(QCursor::pos(), PointText(static_cast<std::size_t>(index)), view_);
        else
            QToolTip::hideText();
    });
    connect(mean_, &QLineSeries::clicked, this, [this](const QPointF& at) {
        const int index = NearestPoint(at);
        if (index >= 0)
            emit OpenRequested(points_[static_cast<std::size_t>(index)].passId);
    });
}

int HistoryWindow::NearestPoint(const QPointF& at) const {
    if (axisTimes_.empty())
        return -1;
    // The nearest time; of passes at the same time, the nearest value.
    const auto after = std::lower_bound(axisTimes_.begin(), axisTimes_.end(), at.x());
    qreal nearestTime = after == axisTimes_.end() ? axisTimes_.back() : *after;
    if (after != axisTimes_.begin() &&
        (after == axisTimes_.end() || at.x() - *(after - 1) < *after - at.x()))
        nearestTime = *(after - 1);
    const auto [first, last] = std::equal_range(axisTimes_.begin(), axisTimes_.end(), nearestTime);
    int best = -1;
    for (auto it = first; it != last; ++it) {
        const int index = static_cast<int>(it - axisTimes_.begin());
        const double distance = std::abs(points_[static_cast<std::size_t>(index)].mean - at.y());
        if (best < 0 || distance < std::abs(points_[static_cast<std::size_t>(best)].mean - at.y()))
            best = index;
    }
    return best;
}

QString HistoryWindow::PointText(std::size_t index) const {
    if (index >= points_.size())
        return {};
    const HistoryPoint& p = points_[index];
    QString text = QStringLiteral("Pass %1, %2 UTC")
                       .arg(p.passId)
                       .arg(p.receivedUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!p.satellite.isEmpty())
        text += QStringLiteral(", ") + p.satellite;
    return text + QStringLiteral("\nmean %1 of %2 records (%3 to %4)")
                      .arg(p.mean)
                      .arg(p.n)
                      .arg(p.min)
                      .arg(p.max);
}

void HistoryWindow::Export() {
    const QString path = askExportFile();
    if (path.isEmpty())
        return;
    status_->setText(ExportToFile(
        path,
        [&](QIODevice& out, QString& why) {
            if (WriteHistoryCsv(points_, out))
                return true;
            why = out.errorString();
            return false;
        },
        QStringLiteral("%1 points exported to %2").arg(points_.size()).arg(path)));
}

} // namespace kestivo::ui
