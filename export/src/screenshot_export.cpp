#include "kestivo/screenshot_export.h"

#include "kestivo/converter.h"
#include "kestivo/native_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <QWidget>
#include <algorithm>

namespace kestivo::screenshot {
namespace {

// How long closing gives a running converter to end by itself: a usual
// conversion ends within it, a slow one is stopped and started again on its
// own (see ~ScreenshotExport).
constexpr int kCloseGraceMs = 250;
constexpr int kStopWaitMs = 2000; // a stopped process ends at once; this is only a bound
constexpr auto kSaved = " saved";
constexpr auto kNotSaved = " could not be saved";
constexpr auto kConverted = " converted and saved";
constexpr auto kNotConverted = " could not be converted";

// Encoded in memory, then written whole through a new file: a failed or
// short write (a full disk, a file size limit) leaves no half bitmap, and an
// earlier bitmap of the same name is replaced only by a whole one.
bool SaveBitmap(const QImage& image, const QString& name) {
    if (image.isNull())
        return false;
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "BMP") && files::WriteWholeFile(name, bitmap, nullptr);
}

} // namespace

ScreenshotExport::ScreenshotExport(const Controls& controls, QObject* parent)
    : QObject(parent), controls_(controls), today_([] { return QDate::currentDate(); }),
      locate_([] { return FindConverters(QCoreApplication::applicationDirPath()); }),
      watchdog_(new QTimer(this)) {
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, [this] {
        if (converter_ != nullptr)
            converter_->kill(); // ends in finished() with a crash status
    });
}

ScreenshotExport::~ScreenshotExport() {
    // The window's controls may already be gone: only files and processes here.
    // Closing does not wait for a slow converter: it is stopped, the picture
    // is written again should it have taken the bitmap, and the picture goes
    // first among those handed to converters left to themselves.
    std::deque<Shot> left = std::move(waiting_);
    if (converter_ != nullptr) {
        disconnect(converter_, nullptr, this, nullptr);
        watchdog_->stop();
        if (!converter_->waitForFinished(kCloseGraceMs)) {
            converter_->kill();
            converter_->waitForFinished(kStopWaitMs);
        }
        const bool exitedWell =
            converter_->exitStatus() == QProcess::NormalExit && converter_->exitCode() == 0;
        const Shot shot = converting_;
        const bool stopped = converter_->exitStatus() == QProcess::CrashExit;
        if (!Judge(exitedWell) && stopped)
            left.push_front(shot);
        delete converter_; // ended, so nothing is waited for here
        converter_ = nullptr;
    }
    if (left.empty())
        return;
    const QStringList programs = locate_ ? locate_() : QStringList();
    for (const Shot& shot : left) {
        if (SaveBitmap(shot.image, shot.bitmapName))
            StartDetachedConverter(programs, shot.bitmapName, controls_.converter);
    }
}

void ScreenshotExport::PrepareCapture() {
    controls_.capture->hide();
    image_ = QImage(controls_.capture->contentsRect().size(), QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void ScreenshotExport::FollowClientArea() {
    QWidget* capture = controls_.capture;
    QWidget* client = controls_.clientArea;
    QPoint origin;
    if (QWidget* container = capture->parentWidget())
        origin = container->mapFromGlobal(client->mapToGlobal(QPoint(0, 0)));
    capture->setGeometry(QRect(origin, client->size()));
    const QSize inner = capture->contentsRect().size();
    if (image_.size() != inner) {
        image_ = QImage(inner, QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
}

void ScreenshotExport::SaveScreenshot() {
    CopyClientArea();
    Shot shot{BitmapName(imagePath_, today_()), image_};
    // While a converter works on a bitmap, the next picture waits for it; a
    // waiting picture of the same name would only be replaced, so it goes.
    std::erase_if(waiting_, [&](const Shot& s) { return s.bitmapName == shot.bitmapName; });
    waiting_.push_back(std::move(shot));
    ProcessWaiting();
}

void ScreenshotExport::CopyClientArea() {
    QWidget* button = controls_.button;
    const bool wasHidden = button->isHidden();
    const bool hadFocus = button->hasFocus();
    // Without this, hiding the focused button would pass the focus on to the
    // next control, which would then show up selected in the picture.
    if (hadFocus)
        button->clearFocus();
    button->hide();

    // Rendered at a device pixel ratio of 1, so the picture has the client
    // area's own pixel size on any screen and pixel (x, y) of the window is
    // pixel (x, y) of the picture.
    image_.setDevicePixelRatio(1.0);
    if (!image_.isNull()) {
        image_.fill(controls_.clientArea->palette().color(QPalette::Window));
        QPainter painter(&image_);
        controls_.clientArea->render(&painter, QPoint(), QRegion(),
                                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }

    button->setHidden(wasHidden);
    if (hadFocus)
        button->setFocus();
}

void ScreenshotExport::ProcessWaiting() {
    while (!busy_ && !waiting_.empty()) {
        const Shot shot = std::move(waiting_.front());
        waiting_.pop_front();
        Process(shot);
    }
}

void ScreenshotExport::Process(const Shot& shot) {
    if (!SaveBitmap(shot.image, shot.bitmapName)) {
        SetStatus(shot.bitmapName + QLatin1String(kNotSaved));
        return;
    }
    SetStatus(shot.bitmapName + QLatin1String(kSaved));
    busy_ = true;
    if (StartConverter(shot))
        return; // busy until the converter ends
    QMessageBox box(QMessageBox::Information, QStringLiteral("Error"),
                    QStringLiteral("nconvert.exe not found"), QMessageBox::Ok,
                    controls_.clientArea->window());
    box.exec();
    busy_ = false;
}

bool ScreenshotExport::StartConverter(const Shot& shot) {
    const QStringList programs = locate_ ? locate_() : QStringList();
    const ConversionStart start =
        BeforeConversion(shot.bitmapName, shot.image.size(), controls_.converter.crop);
    QProcess* process =
        screenshot::StartConverter(programs, shot.bitmapName, controls_.converter, this);
    if (process == nullptr)
        return false;
    converter_ = process;
    converting_ = shot;
    conversion_ = start;
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        OnConverterFinished(status == QProcess::NormalExit && exitCode == 0);
    });
    watchdog_->start(timeoutMs_);
    return true;
}

void ScreenshotExport::OnConverterFinished(bool exitedWell) {
    watchdog_->stop();
    converter_->deleteLater();
    converter_ = nullptr;
    const bool converted = Judge(exitedWell);
    busy_ = false;
    const QString pngName = conversion_.pngName;
    SetStatus(pngName + QLatin1String(converted ? kConverted : kNotConverted));
    emit ConversionEnded(pngName, converted);
    ProcessWaiting();
}

bool ScreenshotExport::Judge(bool exitedWell) {
    const bool converted = exitedWell && WrittenByConversion(conversion_);
    // A converter that failed after deleting the bitmap must not take the
    // picture with it: it is written again from the copy kept here.
    if (!converted && !files::Stamp(converting_.bitmapName))
        SaveBitmap(converting_.image, converting_.bitmapName);
    converting_ = {};
    return converted;
}

void ScreenshotExport::SetStatus(const QString& text) {
    controls_.status->setText(text);
}

} // namespace kestivo::screenshot
