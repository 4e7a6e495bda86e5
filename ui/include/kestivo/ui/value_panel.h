// The value panel, channel selection and the record navigator's handling:
// shows one record number of all five tables in the value boxes, highlights
// and plots the selected channel, and brings everything up to date after each
// decode pass. The window builds the controls and hands them over here.
#pragma once

#include "kestivo/ui/channel_option_button.h"

#include "kestivo/channel_map.h"
#include "kestivo/telemetry_state.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace kestivo::ui {

class ChartControl;
class RecordNavigator;

struct PanelWidgets {
    std::array<ChannelOptionButton*, kChannelCount> options{}; // Option1(i)
    std::array<QLineEdit*, kChannelCount> boxes{};             // Text1(i)
    std::array<QLabel*, kChannelCount> units{};                // Label2(i)
    RecordNavigator* navigator = nullptr;                      // over HScroll1
    QLineEdit* counter = nullptr;                              // Text2
    ChartControl* chart = nullptr;                             // MSChart1
    QGroupBox* chartFrame = nullptr;                           // Frame1
    QWidget* window = nullptr;                                 // Form1 (mouse pointer)
};

inline const QColor kBoxWhite{255, 255, 255};
inline const QColor kBoxHighlight{255, 255, 192};

class ValuePanel : public QObject {
    Q_OBJECT
public:
    ValuePanel(const TelemetryState& state, const PanelWidgets& widgets, QObject* parent = nullptr);

    // The decimal separator of both text forms (and of the chart's data).
    void SetDecimalSeparator(const QString& separator);
    const QString& DecimalSeparator() const { return separator_; }

    // Writes record n of all five tables into the fifteen visible boxes.
    // Outside 1 to 100 it writes none and returns false.
    bool ShowRecord(std::int16_t n);

    // What a click on Option1(k) runs: highlight, clear the other buttons,
    // the navigator's range from the channel's table, counter, chart.
    void SelectChannel(std::int16_t k);

    // Run after every decode pass: navigator enabled and back to record 1,
    // channel 5 selected and plotted.
    void RefreshAfterDecode();

    // The counter text, "#3 / 12".
    static QString CounterText(int position, int maximum);

private:
    void OnNavigatorChanged();
    void WriteCounter();
    void EmptyBoxes();
    void Plot(int k);

    const TelemetryState& state_;
    PanelWidgets w_;
    QString separator_ = QStringLiteral(".");
};

} // namespace kestivo::ui
