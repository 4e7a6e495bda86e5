#include "form1.h"

#include "chart/chart_control.h"
#include "fitting_line_edit.h"
#include "fonts.h"
#include "form_layout.h"
#include "input_text.h"
#include "record_navigator.h"
#include "system_colors.h"
#include "value_panel.h"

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

void SetColors(QWidget& w, const QColor& base, const QColor& text) {
    QPalette p = w.palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    w.setPalette(p);
}

template <typename Line = QLineEdit> Line* MakeBorderlessLine(QWidget* parent, const QColor& text) {
    auto* line = new Line(parent);
    line->setFrame(false);
    line->setTextMargins(0, 0, 0, 0);
    SetColors(*line, kButtonFace, text);
    return line;
}

} // namespace

Form1::Form1(TelemetryState& state, QWidget* parent)
    : Form1(state, QLocale::system().decimalPoint(), parent) {}

Form1::Form1(TelemetryState& state, const QString& decimalSeparator, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestivo (Pelmar)"));
    setWindowIcon(KestivoIcon());

    BuildControls();
    BuildMenus();
    SetTabOrder();
    panel_->SetDecimalSeparator(decimalSeparator);

    // Fixed border: the window keeps the size of its client area and menu bar.
    setFixedSize(sizeHint());
    CenterOnScreen();

    // Start-up step, before the window is first shown.
    SetChannelCaptions();
    ReadSettingsStep();
    PrepareCapture();

    text8_->setFocus();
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

    text8_ = new InputTextBox(client_);
    SetColors(*text8_, kInputBackground, kMenuText);
    frame2_ = new QGroupBox(QStringLiteral("Telemetry"), client_);
    frame1_ = new QGroupBox(client_);
    // Frames draw their caption on the etched line, as operators know them;
    // the default style puts it above a filled panel instead.
    if (QStyle* frameStyle = QStyleFactory::create(QStringLiteral("Windows"))) {
        frameStyle->setParent(this);
        frame2_->setStyle(frameStyle);
        frame1_->setStyle(frameStyle);
    }
    chart_ = new ChartControl(frame1_);
    command1_ = new QPushButton(QStringLiteral("S"), client_);
    text7_ = MakeBorderlessLine(client_, kStatusText);
    text2_ = MakeBorderlessLine<FittingLineEdit>(client_, kMenuText);
    text2_->setReadOnly(true);
    hscroll1_ = new QScrollBar(Qt::Horizontal, client_);
    hscroll1_->setFocusPolicy(Qt::StrongFocus);
    // Only the arrows, the track and the thumb move the navigator.
    hscroll1_->setContextMenuPolicy(Qt::NoContextMenu);
    hscroll1_->setEnabled(false);
    picture2_ = new QLabel(client_);

    PanelWidgets panel;
    for (int i = 0; i < kChannelCount; ++i) {
        const ChannelControls c = ChannelControlsOf(i);
        QWidget* parent = c.option.parent == ControlParent::Frame2 ? frame2_ : client_;
        const auto n = static_cast<std::size_t>(i);
        panel.options[n] = new ChannelOptionButton(QStringLiteral("Option1"), parent);
        panel.options[n]->setAutoExclusive(false);
        panel.boxes[n] = new FittingLineEdit(parent);
        panel.boxes[n]->setReadOnly(true);
        panel.units[n] = new QLabel(parent);
    }

    // Names, places and fonts from the layout table.
    for (const ControlSpec& entry : FormLayout()) {
        const QString name =
            QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
        QWidget* w = nullptr;
        if (name == QLatin1String("Text8"))
            w = text8_;
        else if (name == QLatin1String("Frame2"))
            w = frame2_;
        else if (name == QLatin1String("Frame1"))
            w = frame1_;
        else if (name == QLatin1String("MSChart1"))
            w = chart_;
        else if (name == QLatin1String("Command1"))
            w = command1_;
        else if (name == QLatin1String("Text7"))
            w = text7_;
        else if (name == QLatin1String("Text2"))
            w = text2_;
        else if (name == QLatin1String("HScroll1"))
            w = hscroll1_;
        else if (name == QLatin1String("Picture2"))
            w = picture2_;
        else {
            const int i = name.section(QLatin1Char('_'), 1).toInt();
            const auto n = static_cast<std::size_t>(i);
            if (name.startsWith(QLatin1String("Option1_")))
                w = panel.options[n];
            else if (name.startsWith(QLatin1String("Text1_")))
                w = panel.boxes[n];
            else
                w = panel.units[n];
        }
        w->setObjectName(name);
        w->setGeometry(entry.PixelRect());
        if (entry.font != ControlFont::None)
            w->setFont(FontFor(entry.font));
    }

    navigator_ = new RecordNavigator(*hscroll1_, this);
    panel.navigator = navigator_;
    panel.counter = text2_;
    panel.chart = chart_;
    panel.chartFrame = frame1_;
    panel.window = this;
    panel_ = new ValuePanel(state_, panel, this);

    connect(text8_, &QPlainTextEdit::textChanged, this, &Form1::OnInputChanged);
    connect(command1_, &QPushButton::clicked, this, &Form1::SaveScreenshot);
}

QPlainTextEdit& Form1::InputBox() const {
    return *text8_;
}

void Form1::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(FontFor(ControlFont::Sans));
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    file->menuAction()->setObjectName(QStringLiteral("MnuFile"));
    QAction* exit = file->addAction(QStringLiteral("Exit"));
    fileMenu_ = file;
    exit_ = exit;
    exit->setObjectName(QStringLiteral("MenuFileExit"));
    connect(exit, &QAction::triggered, this, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    QAction* info = bar->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("MnuInfo"));
    connect(info, &QAction::triggered, this, &Form1::ShowInfo);
}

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

// Settings file, applied when the window loads: conf.ini beside the
// executable gives ImagePath and may hide Command1.
void Form1::ReadSettingsStep() {
    QString imagePath;
    settings::ApplySettings(settings::ReadSettingsFile(settings::SettingsFilePath()), imagePath,
                            command1_);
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

screenshot::ScreenshotExport& Form1::Screenshot() {
    if (screenshot_ == nullptr)
        screenshot_ =
            new screenshot::ScreenshotExport({client_, command1_, text7_, picture2_}, this);
    return *screenshot_;
}

// The Info command: opens the Info window.
void Form1::ShowInfo() {
    ShowInfoWindow();
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    OnClientResized();
}

void Form1::OnInputChanged() {
    // The raw text keeps every character as typed (toPlainText would turn a
    // no-break space into a space); its paragraph separators are the breaks.
    ToCrLfText(text8_->document()->toRawText(), inputText_);
    DecodeTelemetryText(state_, inputText_);
    panel_->RefreshAfterDecode();
}

} // namespace kestivo::ui
