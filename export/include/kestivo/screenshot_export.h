// The screenshot button's work: copy the window's client area into the
// hidden capture surface, save it as a bitmap named after the date, and
// start the converter that makes a cropped PNG of it beside the window.
#pragma once

#include "kestivo/converter_run.h"

#include <QDate>
#include <QImage>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

class QLineEdit;
class QProcess;
class QTimer;
class QWidget;

namespace kestivo::screenshot {

class ScreenshotExport : public QObject {
    Q_OBJECT
public:
    // The controls of the window this works on; all must outlive the export.
    struct Controls {
        QWidget* clientArea = nullptr; // copied pixel for pixel
        QWidget* button = nullptr;     // kept out of the picture
        QLineEdit* status = nullptr;   // status line
        QWidget* capture = nullptr;    // hidden capture surface, covers the client area
        ConverterOptions converter;    // what the converter makes of the picture
    };

    explicit ScreenshotExport(const Controls& controls, QObject* parent = nullptr);
    // Closing right after a click loses no picture and does not stall: a
    // running converter gets a quarter of a second to end; one still running
    // then is stopped (its picture written again if it had taken the bitmap)
    // and its picture, like those still waiting, goes to a converter left to
    // itself.
    ~ScreenshotExport() override;

    // The prefix of every file name, as the settings file gives it.
    void SetImagePath(const QString& imagePath) { imagePath_ = imagePath; }
    const QString& ImagePath() const { return imagePath_; }

    // The day that names the files; today unless replaced (tests).
    void SetDateSource(std::function<QDate()> today) { today_ = std::move(today); }
    // The converter programs to try in turn; FindConverters() beside the
    // executable unless replaced (tests). An empty list means none was found.
    void SetConverterLocator(std::function<QStringList()> locate) { locate_ = std::move(locate); }
    // A converter still running after this long is stopped and its picture
    // counts as not converted.
    void SetConverterTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

    // Start-up: the capture surface is hidden and gets its image.
    void PrepareCapture();
    // Every resize: the capture surface covers the client area again.
    void FollowClientArea();
    // The click of the screenshot button.
    void SaveScreenshot();

    // The capture surface's image: the last copy of the client area.
    const QImage& CaptureImage() const { return image_; }
    // True while a converter runs or the error message is open.
    bool Busy() const { return busy_; }

signals:
    // A converter has ended; `converted` when it succeeded and the PNG under
    // `pngName` was written by it.
    void ConversionEnded(const QString& pngName, bool converted);

private:
    struct Shot {
        QString bitmapName;
        QImage image;
    };

    void CopyClientArea();
    void Process(const Shot& shot);
    void ProcessWaiting();
    bool StartConverter(const Shot& shot);
    void OnConverterFinished(bool exitedWell);
    // Whether the converter that ended converted the picture; if not, the
    // bitmap is there again.
    bool Judge(bool exitedWell);
    void SetStatus(const QString& text);

    Controls controls_;
    QString imagePath_;
    std::function<QDate()> today_;
    std::function<QStringList()> locate_;
    int timeoutMs_ = 60000;

    QImage image_;
    bool busy_ = false;
    std::deque<Shot> waiting_; // pictures taken while a converter runs
    QProcess* converter_ = nullptr;
    Shot converting_;            // the picture the converter works on
    ConversionStart conversion_; // what was under its PNG name before
    QTimer* watchdog_ = nullptr;
};

} // namespace kestivo::screenshot
