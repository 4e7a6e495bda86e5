/*
 * Builds the main window from the layout table and connects its input box to decoding. The
 * constructor makes every control in table order, then the menus and the window face, chains the
 * tab order, fixes the window's size and centres it, and only then runs the start-up steps
 * (channel captions, conf.ini settings, capture surface). Each edit of the input box is handed
 * into inputText_, decoded into the shared TelemetryState and shown by the value panel. The window
 * face is shut down on Exit, on closing and on quitting; the screenshot export is made on first
 * use and owned by the window.
 */
#include "kestivo/ui/form1.h"

#include "fitting_line_edit.h"
#include "input_text.h"
#include "kestivo/ui/chart_control.h"
#include "kestivo/ui/fonts.h"
#include "kestivo/ui/form_layout.h"
#include "kestivo/ui/record_navigator.h"
#include "kestivo/ui/value_panel.h"
#include "kestivo/ui/window_face.h"
#include "system_colors.h"

#include "kestivo/channel_map.h"
#include "kestivo/decoder.h"
#include "kestivo/screenshot_export.h"
#include "kestivo/settings_file.h"
#include "kestivo/ui/art.h"
#include "kestivo/ui/info_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <algorithm>

namespace kestivo::ui {
namespace {

// Changes only the Base and Text roles on a copy of the widget's palette, so the other roles it
// inherits stay as they are.
void SetColors(QWidget& w, const QColor& base, const QColor& text) {
    QPalette p = w.palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    w.setPalette(p);
}

// The template parameter lets the same frameless, margin-free setup on the button-face background
// make a plain QLineEdit (the status line) or a FittingLineEdit (the counter).
template <typename Line = QLineEdit> Line* MakeBorderlessLine(QWidget* parent, const QColor& text) {
    auto* line = new Line(parent);
    line->setFrame(false);
    line->setTextMargins(0, 0, 0, 0);
    SetColors(*line, kButtonFace, text);
    return line;
}

} // namespace

// Pairs the crop taken from the layout table with the button-face colour for the screenshot
// converter.
screenshot::ConverterOptions ScreenshotConversion() {
    return {ScreenshotCrop(), kButtonFace};
}

// Delegates with the system locale's decimal point as the separator.
Form1::Form1(TelemetryState& state, const settings::Settings& fileSettings, QWidget* parent)
    : Form1(state, QLocale::system().decimalPoint(), fileSettings, parent) {}

Form1::Form1(TelemetryState& state, const QString& decimalSeparator,
             const settings::Settings& fileSettings, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestivo (Pelmar)"));
    setWindowIcon(KestivoIcon());

    // The order matters: BuildMenus hands input_ and status_ to the window face, so controls must
    // exist first; panel_ is used next; and the fixed size is taken after the menu bar exists, so
    // sizeHint counts it.
    BuildControls();
    BuildMenus(fileSettings);
    SetTabOrder();
    panel_->SetDecimalSeparator(decimalSeparator);

    // Fixed border: the window keeps the size of its client area and menu bar.
    setFixedSize(sizeHint());
    CenterOnScreen();

    // Start-up step, before the window is first shown.
    SetChannelCaptions();
    ApplySettingsStep(fileSettings);
    PrepareCapture();

    input_->setFocus();
}

Form1::~Form1() = default;

void Form1::BuildControls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Form1Client"));
    client_->setFixedSize(kClientWidth, kClientHeight);
    client_->setFont(FontFor(ControlFont::WindowFont));
    QPalette face = client_->palette();
    face.setColor(QPalette::Window, kButtonFace);
    face.setColor(QPalette::Button, kButtonFace);
    client_->setPalette(face);
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);

    // Every control from the layout table, containers before what they
    // hold: made by its kind, named, placed and given its font.
    PanelWidgets panel;
    // MakeControl looks up the frame a control sits in, so a frame must come before its children
    // in the table, or the program stops with qFatal.
    for (const ControlSpec& entry : FormLayout()) {
        QWidget* w = MakeControl(entry, panel);
        w->setObjectName(
            QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
        w->setGeometry(entry.PixelRect());
        if (entry.font != ControlFont::None)
            w->setFont(FontFor(entry.font));
    }

    // The navigator, counter, chart and chart frame are passed to the panel only after the loop,
    // since the table loop is what makes them.
    navigator_ = new RecordNavigator(*navigatorBar_, this);
    panel.navigator = navigator_;
    panel.counter = counter_;
    panel.chart = chart_;
    panel.chartFrame = chartFrame_;
    panel.window = this;
    panel_ = new ValuePanel(state_, panel, this);

    connect(input_, &QPlainTextEdit::textChanged, this, &Form1::OnInputChanged);
    connect(screenshotButton_, &QPushButton::clicked, this, &Form1::SaveScreenshot);
}

// A control whose parent is neither frame goes on the client area.
QWidget* Form1::MakeControl(const ControlSpec& entry, PanelWidgets& panel) {
    QWidget* parent = entry.parent == ControlParent::Frame1   ? chartFrame_
                      : entry.parent == ControlParent::Frame2 ? valueFrame_
                                                              : client_;
    if (parent == nullptr)
        qFatal("main window: %s comes before its frame in the layout table", entry.name.data());
    // The channel controls sit in the panel by channel.
    const bool channelKind = entry.kind == ControlKind::OptionButton ||
                             entry.kind == ControlKind::ValueBox ||
                             (entry.kind == ControlKind::Label && entry.channel >= 0);
    if (channelKind && (entry.channel < 0 || entry.channel >= kChannelCount))
        qFatal("main window: %s has no channel", entry.name.data());
    // Only the channel kinds use n, and their channel was checked above to be in
    // 0..kChannelCount-1; for other kinds the value is never read.
    const auto n = static_cast<std::size_t>(entry.channel);

    switch (entry.kind) {
    case ControlKind::InputBox:
        input_ = new InputTextBox(parent);
        SetColors(*input_, kInputBackground, kMenuText);
        return input_;
    case ControlKind::ValueFrame:
    case ControlKind::ChartFrame: {
        auto* frame = new QGroupBox(parent);
        // Frames draw their caption on the etched line, as operators know
        // them; the default style puts it above a filled panel instead.
        if (QStyle* frameStyle = QStyleFactory::create(QStringLiteral("Windows"))) {
            frameStyle->setParent(this);
            frame->setStyle(frameStyle);
        }
        if (entry.kind == ControlKind::ValueFrame) {
            frame->setTitle(QStringLiteral("Telemetry"));
            valueFrame_ = frame;
        } else {
            chartFrame_ = frame;
        }
        return frame;
    }
    case ControlKind::Chart:
        chart_ = new ChartControl(parent);
        return chart_;
    case ControlKind::Button:
        screenshotButton_ = new QPushButton(QStringLiteral("S"), parent);
        return screenshotButton_;
    case ControlKind::StatusLine:
        status_ = MakeBorderlessLine(parent, kStatusText);
        return status_;
    case ControlKind::Counter:
        counter_ = MakeBorderlessLine<FittingLineEdit>(parent, kMenuText);
        counter_->setReadOnly(true);
        return counter_;
    case ControlKind::Navigator:
        navigatorBar_ = new QScrollBar(Qt::Horizontal, parent);
        navigatorBar_->setFocusPolicy(Qt::StrongFocus);
        // Only the arrows, the track and the thumb move the navigator.
        navigatorBar_->setContextMenuPolicy(Qt::NoContextMenu);
        navigatorBar_->setEnabled(false);
        return navigatorBar_;
    case ControlKind::Image:
        picture_ = new QLabel(parent);
        return picture_;
    case ControlKind::OptionButton:
        panel.options[n] = new ChannelOptionButton(QStringLiteral("Option1"), parent);
        // Turned off so Qt does not make option buttons that share a parent uncheck one another
        // automatically.
        panel.options[n]->setAutoExclusive(false);
        return panel.options[n];
    case ControlKind::ValueBox:
        panel.boxes[n] = new FittingLineEdit(parent);
        panel.boxes[n]->setReadOnly(true);
        return panel.boxes[n];
    case ControlKind::Label:
        // A label without a channel, like a Frame entry, has no builder and falls through to
        // qFatal.
        if (!channelKind)
            break;
        panel.units[n] = new QLabel(parent);
        return panel.units[n];
    case ControlKind::Frame:
        break;
    }
    // qFatal does not return, so no value is needed after it.
    qFatal("main window: no control of the kind of %s", entry.name.data());
}

void Form1::BuildMenus(const settings::Settings& fileSettings) {
    QMenuBar* bar = menuBar();
    bar->setFont(FontFor(ControlFont::Sans));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    file->menuAction()->setObjectName(QStringLiteral("MnuFile"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("MenuFileExit"));
    // Exit shuts the face down before closing; closing each window and quitting then reach
    // closeEvent and aboutToQuit, which call Shutdown as well, so one exit can call it more than
    // once.
    connect(exit, &QAction::triggered, this, [this] {
        face_->Shutdown();
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    QAction* info = bar->addAction(QStringLiteral("&Info"));
    info->setObjectName(QStringLiteral("MnuInfo"));
    connect(info, &QAction::triggered, this, &Form1::ShowInfo);
    // Built last in the menus, when the File menu and its Exit item exist.
    face_ = new WindowFace(*this, *input_, inputText_, *status_, *file, *exit, fileSettings);
    // Quitting (SIGTERM and SIGINT quit the event loop) is a way out too.
    connect(qApp, &QCoreApplication::aboutToQuit, face_, &WindowFace::Shutdown);
}

// Collects the table's controls that accept Tab focus, sorts them by tab index and chains each to
// the next. Controls with no tab focus drop out: Frame2 (index 4) is a group box and is skipped,
// so e.g. Text2 (1), HScroll1 (3) and Text7 (5) are chained directly if they accept focus.
// std::sort is not stable, so equal indices have no set order.
void Form1::SetTabOrder() {
    std::vector<std::pair<int, QWidget*>> order;
    for (const ControlSpec& entry : FormLayout()) {
        const QString name =
            QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
        QWidget* w = client_->findChild<QWidget*>(name);
        if (w != nullptr && (w->focusPolicy() & Qt::TabFocus) != 0)
            order.emplace_back(entry.tabIndex, w);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

// Uses the screen's available area, which leaves out task bars; for a 1920-pixel-wide area at x =
// 0 and a 665-pixel-wide window, the left edge goes to (1920 - 665) / 2 = 627. With no screen the
// window stays where it is.
void Form1::CenterOnScreen() {
    const QScreen* s = screen();
    if (s == nullptr)
        return;
    const QRect area = s->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void Form1::SetChannelCaptions() {
    const auto toQ = [](std::u16string_view s) {
        return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    };
    // Each captioned channel's option button gets its caption; only channels numbered 10 and up
    // also get their unit label text.
    for (const Channel& ch : ChannelMap) {
        if (ch.form == ValueForm::None)
            continue; // channels 2 and 9 keep "Option1" and no unit
        const ChannelControls c = ChannelControlsOf(ch.number);
        const QString option =
            QString::fromLatin1(c.option.name.data(), static_cast<qsizetype>(c.option.name.size()));
        const QString unit =
            QString::fromLatin1(c.label.name.data(), static_cast<qsizetype>(c.label.name.size()));
        if (auto* b = client_->findChild<QRadioButton*>(option))
            b->setText(toQ(ch.caption));
        if (ch.number >= 10)
            if (auto* l = client_->findChild<QLabel*>(unit))
                l->setText(toQ(ch.unit));
    }
}

// Settings file, applied when the window loads: conf.ini gives ImagePath
// and may hide Command1.
void Form1::ApplySettingsStep(const settings::Settings& fileSettings) {
    QString imagePath;
    // Starts from the button's current hidden state, so ApplySettings only has to change it when
    // conf.ini says to; the image path read goes to the screenshot export.
    bool buttonHidden = screenshotButton_->isHidden();
    settings::ApplySettings(fileSettings, imagePath, buttonHidden);
    screenshotButton_->setHidden(buttonHidden);
    Screenshot().SetImagePath(imagePath);
}

// Capture surface for the screenshot: set up here when the window loads.
void Form1::PrepareCapture() {
    Screenshot().PrepareCapture();
}

// Click of Command1: the screenshot. An edit in the same batch of events may
// have left the chart to be drawn on the next turn of the event loop; it is
// brought up to date first, so the picture shows the window as it stands.
void Form1::SaveScreenshot() {
    chart_->Flush();
    Screenshot().SaveScreenshot();
}

// Resize of the window: the capture surface follows the client area.
void Form1::OnClientResized() {
    Screenshot().FollowClientArea();
}

// Made on first use, with the client area, button, status line and picture it works on; the window
// owns it as its QObject parent.
screenshot::ScreenshotExport& Form1::Screenshot() {
    if (screenshot_ == nullptr)
        screenshot_ = new screenshot::ScreenshotExport(
            {client_, screenshotButton_, status_, picture_, ScreenshotConversion()}, this);
    return *screenshot_;
}

// The Info command: opens the Info window.
void Form1::ShowInfo() {
    ShowInfoWindow();
}

void Form1::closeEvent(QCloseEvent* event) {
    // The face is shut down before the base class handles the close.
    face_->Shutdown();
    QMainWindow::closeEvent(event);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    OnClientResized();
}

void Form1::OnInputChanged() {
    // The box's text is handed into the reused buffer inputText_, decoded into state_, and only
    // then does the panel refresh, so it shows the state that decoding just produced.
    input_->HandOver(inputText_);
    DecodeTelemetryText(state_, inputText_);
    panel_->RefreshAfterDecode();
}

} // namespace kestivo::ui
