// The main window: the input box, the value panel framed "Telemetry", the
// chart frame and the bottom row with the screenshot button, status line,
// record counter and navigator. Every control is placed from the layout
// table (form_layout.h) and named after it.
#pragma once

#include "kestivo/converter.h"
#include "kestivo/settings_parser.h"
#include "kestivo/telemetry_state.h"

#include <QMainWindow>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace kestivo::screenshot {
class ScreenshotExport;
} // namespace kestivo::screenshot

namespace kestivo::ui {

class ChartControl;
struct ControlSpec;
class InputTextBox;
struct PanelWidgets;
class RecordNavigator;
class ValuePanel;
class WindowFace;

// What the screenshot's converter makes of the window's picture: the crop of
// the layout table, and the button face of the colour table made
// transparent.
screenshot::ConverterOptions ScreenshotConversion();

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // The window reads and decodes into `state`, which outlives it, and
    // applies `fileSettings` (conf.ini as main read it at start; none: the
    // built-in settings). The decimal separator is the user's regional one
    // unless given.
    explicit Form1(TelemetryState& state, const settings::Settings& fileSettings = {},
                   QWidget* parent = nullptr);
    Form1(TelemetryState& state, const QString& decimalSeparator,
          const settings::Settings& fileSettings = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // The client area below the menu bar (665 x 545 pixels).
    QWidget* ClientArea() const { return client_; }
    ValuePanel& Panel() const { return *panel_; }
    RecordNavigator& Navigator() const { return *navigator_; }
    // The input text with CR LF breaks as the decoder last read it.
    const std::u16string& InputText() const { return inputText_; }
    // What the features fitted onto the window (archive, pass files, live
    // sources) work through, conf.ini's values among it.
    WindowFace& Face() const { return *face_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closing the window is a way out: the face's shutdown runs.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // The control of one layout table row, made by its kind and kept in its
    // role member or in `panel`.
    QWidget* MakeControl(const ControlSpec& entry, PanelWidgets& panel);
    void BuildMenus(const settings::Settings& fileSettings);
    void SetTabOrder();
    void CenterOnScreen();

    // Start-up step, in this order.
    void SetChannelCaptions();
    void ApplySettingsStep(const settings::Settings& fileSettings);
    void PrepareCapture();

    void SaveScreenshot(); // click of Command1
    void OnClientResized();
    void ShowInfo(); // the Info command on the menu bar
    // The screenshot's capture and converter; made on first use.
    screenshot::ScreenshotExport& Screenshot();

    void OnInputChanged();

    TelemetryState& state_;
    std::u16string inputText_; // the input text with CR LF breaks, reused

    QWidget* client_ = nullptr;
    InputTextBox* input_ = nullptr;           // Text8
    QGroupBox* chartFrame_ = nullptr;         // Frame1
    QGroupBox* valueFrame_ = nullptr;         // Frame2
    ChartControl* chart_ = nullptr;           // MSChart1
    QPushButton* screenshotButton_ = nullptr; // Command1
    QLineEdit* status_ = nullptr;             // Text7
    QLineEdit* counter_ = nullptr;            // Text2
    QScrollBar* navigatorBar_ = nullptr;      // HScroll1
    QLabel* picture_ = nullptr;               // Picture2
    RecordNavigator* navigator_ = nullptr;
    ValuePanel* panel_ = nullptr;
    screenshot::ScreenshotExport* screenshot_ = nullptr; // holds ImagePath
    WindowFace* face_ = nullptr;
};

} // namespace kestivo::ui
