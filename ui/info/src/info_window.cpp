/*
 * Builds the Info window from its layout table: each row becomes a control made by its kind, is
 * placed under the client area or under the frame its parent column names, and gets its pixel
 * rectangle. The load step then fills the two labels whose text the table leaves empty.
 * ShowInfoWindow keeps at most one window through a static guarded pointer, which falls back to
 * null once the window deletes itself on close.
 */
#include "kestivo/ui/info_window.h"

#include "kestivo/ui/art.h"
#include "kestivo/ui/info_layout.h"
#include "kestivo/ui/info_texts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>

namespace kestivo::ui {
namespace {

// A string_view need not end in a null character, so the length is passed explicitly.
QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A label as the layout table describes it. Its text is plain: nothing in
// it is a link, and it takes no mouse or keyboard interaction.
QLabel* MakeLabel(const info::ControlSpec& entry, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    // The label fills its own background from the palette, so it shows the white it inherits from
    // the window.
    label->setAutoFillBackground(true);
    label->setAlignment((entry.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    label->setWordWrap(entry.wraps);
    // Without a font of its own the label keeps the window's font, set before the controls are
    // built.
    if (entry.font)
        label->setFont(FontAt96Dpi(*entry.font));
    // Without a colour the label keeps the inherited WindowText, which the constructor sets to the
    // button-text colour.
    if (entry.color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, QColor::fromRgb(*entry.color));
        label->setPalette(p);
    }
    label->setText(ToQString(entry.text));
    return label;
}

QWidget* MakeControl(const info::ControlSpec& entry, QWidget* parent) {
    switch (entry.kind) {
    case ControlKind::Frame: {
        // An etched box without caption; the white window shows through.
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return frame;
    }
    case ControlKind::Image: {
        auto* image = new QLabel(parent);
        image->setPixmap(SatellitePicture());
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return image;
    }
    case ControlKind::Label:
        return MakeLabel(entry, parent);
    case ControlKind::InputBox:
    case ControlKind::ValueFrame:
    case ControlKind::ChartFrame:
    case ControlKind::Chart:
    case ControlKind::Button:
    case ControlKind::StatusLine:
    case ControlKind::Counter:
    case ControlKind::Navigator:
    case ControlKind::OptionButton:
    case ControlKind::ValueBox:
        break;
    }
    // Only the three kinds of the Info table are made here; any other kind ends the program, so no
    // control is ever returned null.
    qFatal("Info window: no control of the kind of %s", entry.name.data());
}

// A QPointer turns null when its window is deleted, which WA_DeleteOnClose does on close, so the
// next call builds a fresh window.
QPointer<InfoWindow>& OpenInfoWindow() {
    static QPointer<InfoWindow> window;
    return window;
}

} // namespace

InfoWindow::InfoWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(KestivoIcon());
    setAttribute(Qt::WA_DeleteOnClose);

    // White background; labels print in the button-text colour unless the
    // table gives them one of their own.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    // WindowText takes the ButtonText colour, so labels inherit it unless their row gives a
    // colour.
    p.setColor(QPalette::WindowText, p.color(QPalette::ButtonText));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(FontAt96Dpi(info::kWindowFont));

    // Sizable: only the first size is given; the controls keep their places.
    resize(info::kClientWidth, info::kClientHeight);
    // Load needs label2_ and label11_, which BuildControls looks up, so it must run second.
    BuildControls();
    Load();
}

void InfoWindow::BuildControls() {
    for (const info::ControlSpec& entry : info::InfoLayout()) {
        QWidget* parent = this;
        if (!entry.parent.empty())
            parent = findChild<QWidget*>(ToQString(entry.parent));
        QWidget* control = MakeControl(entry, parent);
        control->setObjectName(ToQString(entry.name));
        control->setGeometry(entry.PixelRect());
    }
    // Both labels are looked up once the tree is complete; the search also reaches Label2 inside
    // Frame1.
    label2_ = findChild<QLabel*>(QStringLiteral("Label2"));
    label11_ = findChild<QLabel*>(QStringLiteral("Label11"));
}

// Load step: the version text, then the disclaimer.
void InfoWindow::Load() {
    label2_->setText(info::VersionText());
    label11_->setText(info::DisclaimerText());
}

InfoWindow* ShowInfoWindow() {
    QPointer<InfoWindow>& window = OpenInfoWindow();
    // A new window is centred on the primary screen's available area; without a screen it keeps
    // its default place.
    if (!window) {
        window = new InfoWindow;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                    window->size(), screen->availableGeometry()));
        }
        window->show();
        return window;
    }
    // Clearing only the minimized bit restores an iconified window but keeps a maximized state.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace kestivo::ui
