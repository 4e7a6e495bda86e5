// The main window: the input box, the value panel framed "Telemetry", the
// chart frame and the bottom row with the screenshot button, status line,
// record counter and navigator. Every control is placed from the layout
// table (form_layout.h) and named after it.
#pragma once

#include "kestivo/telemetry_state.h"

#include <QMainWindow>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace kestivo::screenshot {
class ScreenshotExport;
} // namespace kestivo::screenshot

namespace kestivo::ui {

class ChartControl;
class InputTextBox;
class RecordNavigator;
class ValuePanel;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // The window reads and decodes into `state`, which outlives it. The
    // decimal separator is the user's regional one unless given.
    explicit Form1(TelemetryState& state, QWidget* parent = nullptr);
    Form1(TelemetryState& state, const QString& decimalSeparator, QWidget* parent = nullptr);
    ~Form1() override;

    // The client area below the menu bar (665 x 545 pixels).
    QWidget* ClientArea() const { return client_; }
    ValuePanel& Panel() const { return *panel_; }
    RecordNavigator& Navigator() const { return *navigator_; }
    // For features that attach to the window (following a live source): the
    // input box Text8, the status line Text7, the File menu and its Exit item.
    QPlainTextEdit& InputBox() const;
    QLineEdit& StatusLine() const { return *text7_; }
    QMenu& FileMenu() const { return *fileMenu_; }
    QAction* ExitItem() const { return exit_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void SetTabOrder();
    void CenterOnScreen();

    // Start-up step, in this order.
    void SetChannelCaptions();
    void ReadSettingsStep();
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
    InputTextBox* text8_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    ChartControl* chart_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLineEdit* text7_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QScrollBar* hscroll1_ = nullptr;
    QLabel* picture2_ = nullptr;
    RecordNavigator* navigator_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* exit_ = nullptr;
    ValuePanel* panel_ = nullptr;
    screenshot::ScreenshotExport* screenshot_ = nullptr; // holds ImagePath
};

} // namespace kestivo::ui
