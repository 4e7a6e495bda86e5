// Running kestivo-convert as a program, the way the screenshot button starts
// it, and the pictures the tests give it.
#pragma once

#include "kestivo/converter.h"
#include "kestivo/ui/form1.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

namespace kestivo::convert_test {

// The options the screenshot button gives the converter, before the name.
inline QStringList ScreenshotOptions() {
    QStringList options =
        screenshot::ConverterArguments(QStringLiteral("x.bmp"), ui::ScreenshotConversion());
    options.removeLast();
    return options;
}
inline const QStringList kScreenshotOptions = ScreenshotOptions();
inline const QRgb kMarker = qRgb(200, 10, 30);

struct ToolRun {
    int exitCode = -1; // -1: the tool did not end normally (a signal ended it)
    QString out;
    QString err;
};

// What the tool's process gets before it starts: a file size limit, in
// bytes, and whether the signal sent for a write past it is ignored.
struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    bool ignoreFileSizeSignal = true;
};

inline ToolRun Convert(const QStringList& args, const Limits& limits = {},
                       const QString& workingFolder = {}) {
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // Runs in the child between fork and exec: a lower soft limit needs no
    // privileges and holds for root as well.
    p.setChildProcessModifier([limits] {
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limits.fileSize;
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::signal(SIGXFSZ, limits.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    });
    p.start(QStringLiteral(KESTIVO_CONVERT), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// A client-area-sized picture: the button-face grey that becomes transparent,
// a gradient of far more than 256 colours (unless left out), a marker at the
// crop's corner and a black band just outside the crop.
inline QImage ScreenshotLike(bool gradient = true) {
    QImage image(665, 545, QImage::Format_RGB32);
    image.fill(qRgb(240, 240, 240));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixel(100 + x, 200 + y,
                           gradient ? qRgb(x * 255 / 399, y * 255 / 199, (x + y) % 256)
                                    : qRgb(x / 40 * 25, y / 40 * 50, 7));
    image.setPixel(2, 95, kMarker);
    for (int x = 0; x < 665; ++x)
        image.setPixel(x, 94, qRgb(0, 0, 0));
    return image;
}

inline QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

} // namespace kestivo::convert_test
