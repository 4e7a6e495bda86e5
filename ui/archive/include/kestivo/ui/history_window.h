// The "Kestivo History" window: one channel of the value panel across the
// archived passes on a UTC date axis, one point per pass at its time (the
// mean of the channel's stored records in that pass) with their smallest and
// largest value as a band; a time range and a satellite filter; hovering a
// point names its pass, clicking it opens the pass; Export writes the series
// as CSV.
#pragma once

#include "kestivo/archive/archive_reader.h"
#include "kestivo/archive/history.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineSeries;
class QPushButton;

namespace kestivo::ui {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(const archive::ArchiveLocation& location, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Asks for the series of the current choices (on the reader thread) and
    // draws it when it comes; an answer overtaken by a later Refresh is
    // dropped, and a Refresh overtaken while it waits is not even read.
    void Refresh();
    // Whether a Refresh still waits for its answer.
    bool Reading() const { return asked_ != answered_; }
    // Refresh after passes were written, once writes settle.
    void RefreshSoon() { refresh_.start(); }
    // The filter the controls describe now.
    archive::HistoryFilter Filter() const;
    const std::vector<archive::HistoryPoint>& Points() const { return points_; }
    QLineSeries* MeanSeries() const { return mean_; }
    // The text that names the pass of point `index` (the hover text).
    QString PointText(std::size_t index) const;
    // The point nearest `at` (chart coordinates): the nearest time, and of
    // passes at that time the nearest mean; -1 when there is none.
    int NearestPoint(const QPointF& at) const;

    // Asks for the file to export to; tests answer for the operator.
    std::function<QString()> askExportFile;

signals:
    void OpenRequested(qint64 id);

private:
    void BuildControls();
    struct Answer;
    void Show(const Answer& answer);
    void FillSatellites(const QStringList& satellites);
    void Draw();
    void Export();

    archive::ArchiveReader* reader_;
    quint64 asked_ = 0;
    quint64 answered_ = 0;
    // The last request asked, as the reader thread sees it.
    std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
    std::vector<archive::HistoryPoint> points_;
    std::vector<qreal> axisTimes_; // x of each point
    QComboBox* channel_ = nullptr;
    QComboBox* range_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* satellite_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* status_ = nullptr;
    QChartView* view_ = nullptr;
    QChart* chart_ = nullptr;
    QLineSeries* mean_ = nullptr;
    QTimer refresh_;
};

// The x value of a UTC time on the chart's date axis. The axis writes its
// labels in local time, so a UTC time is placed where the same clock reading
// lies in local time: the labels then read in UTC.
qreal AxisTime(const QDateTime& utc);

} // namespace kestivo::ui
