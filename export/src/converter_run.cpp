#include "kestivo/converter_run.h"

#include "kestivo/converter.h"

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <chrono>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace kestivo::screenshot {
namespace {

constexpr int kStartWaitMs = 10000; // a start that takes longer counts as failed
// File systems keep modification times to a second, some to two.
constexpr std::int64_t kClockLeewayNs = 2'000'000'000;
constexpr qint64 kMaxPngBytes = qint64{256} << 20;

// A program and its arguments as the bytes that name them, and the pointer
// list that execv takes; made before the fork, as the child must not
// allocate.
struct ExecLine {
    ExecLine(const QString& program, const QStringList& arguments) {
        bytes.push_back(files::NameToBytes(program));
        for (const QString& argument : arguments)
            bytes.push_back(files::NameToBytes(argument));
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
    }

    std::vector<QByteArray> bytes;
    std::vector<char*> argv;
};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

QProcess* StartConverter(const QStringList& programs, const QString& bitmapName,
                         const ConverterOptions& options, QObject* parent) {
    const QStringList arguments = ConverterArguments(bitmapName, options);
    for (const QString& program : programs) {
        const auto line = std::make_shared<const ExecLine>(program, arguments);
        auto* process = new QProcess(parent);
        process->setProgram(program);
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        // QProcess hands names over as UTF-8, which would spoil a name whose
        // bytes are not: the child starts the converter itself with the exact
        // bytes. QProcess's own start follows only when that one failed, and
        // then fails alike and reports it.
        process->setChildProcessModifier([line] { ::execv(line->argv[0], line->argv.data()); });
        process->start();
        if (process->waitForStarted(kStartWaitMs))
            return process;
        delete process; // the next program is tried: an nconvert that cannot start blocks none
    }
    return nullptr;
}

bool StartDetachedConverter(const QStringList& programs, const QString& bitmapName,
                            const ConverterOptions& options) {
    const QStringList arguments = ConverterArguments(bitmapName, options);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    bool started = false;
    for (const QString& program : programs) {
        const ExecLine line(program, arguments);
        pid_t pid = 0;
        // Reports a program that cannot be started, as QProcess does.
        if (::posix_spawn(&pid, line.argv[0], &actions, nullptr, line.argv.data(), environ) == 0) {
            started = true;
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

ConversionStart BeforeConversion(const QString& bitmapName, const QSize& pictureSize,
                                 const QRect& crop) {
    const QString pngName = PngName(bitmapName);
    return {pngName, ConvertedSize(pictureSize, crop), files::Stamp(pngName), NowNs()};
}

bool WrittenByConversion(const ConversionStart& start) {
    const auto now = files::Stamp(start.pngName);
    if (!now || now == start.before || now->modifiedNs < start.startNs - kClockLeewayNs)
        return false;
    const auto content = files::ReadWholeFile(start.pngName, kMaxPngBytes, nullptr);
    if (!content || !content->startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
        return false;
    QBuffer buffer;
    buffer.setData(*content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.size() == start.expectedSize && !reader.read().isNull();
}

} // namespace kestivo::screenshot
