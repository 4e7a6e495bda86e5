// The "Kestivo History" window: one channel of the value panel across the
// archived passes on a UTC date axis, one point per pass at its time (the
// mean of the channel's stored records in that pass) with their smallest and
// largest value as a band, a line and band per satellite; a time range and a
// satellite filter; hovering a point names its pass, time and value,
// clicking it opens the pass; Export writes the series as CSV.
#pragma once

#include "kestivo/archive/archive_reader.h"
#include "kestivo/archive/history.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace kestivo::ui {

struct HistoryChart;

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
    const std::vector<archive::HistoryPoint>& Points() const { return *points_; }
    // The mean lines, one per satellite (see SeriesBySatellite); the first.
    const std::vector<QLineSeries*>& MeanSeriesList() const { return means_; }
    QLineSeries* MeanSeries() const { return means_.empty() ? nullptr : means_.front(); }
    QCategoryAxis* TimeAxis() const { return timeAxis_; }
    QValueAxis* ValueAxis() const { return valueAxis_; }
    // The text that names the pass of point `index`, its time and value (the
    // hover text).
    QString PointText(std::size_t index) const;
    // The point of mean line `series` (-1: of any) nearest `at` (chart
    // coordinates): the nearest time, and of passes at that time the nearest
    // mean; -1 when there is none.
    int NearestPoint(const QPointF& at, int series = -1) const;
    // Says `text` on the window's status line.
    void Say(const QString& text);

    // Asks for the file to export to; tests answer for the operator.
    std::function<QString()> askExportFile;

signals:
    void OpenRequested(qint64 id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    struct Answer;
    void Show(const Answer& answer);
    void FillSatellites(const QStringList& satellites);
    void FitAxes();
    void Draw();
    void AddLine();
    int PlotColumns() const;
    void Export();

    archive::ArchiveReader* reader_;
    quint64 asked_ = 0;
    quint64 answered_ = 0;
    // The last request asked, as the reader thread sees it.
    std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
    // The points shown and their chart, as the reader thread made them.
    std::shared_ptr<const std::vector<archive::HistoryPoint>> points_;
    std::shared_ptr<const HistoryChart> drawn_;
    QComboBox* channel_ = nullptr;
    QComboBox* range_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* satellite_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* status_ = nullptr;
    QChartView* view_ = nullptr;
    QChart* chart_ = nullptr;
    // The lines and bands of the satellites, kept from one answer to the
    // next: the chart only takes new points.
    std::vector<QLineSeries*> means_;
    std::vector<QAreaSeries*> bands_;
    QCategoryAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QTimer refresh_;
};

} // namespace kestivo::ui
