// kestivo-convert: turns the screenshot bitmap into a cropped PNG with one
// transparent colour and at most N colours, beside the bitmap, and deletes
// the bitmap on request. It takes the options of the converter command line
// that the screenshot button starts.
#include "convert_options.h"
#include "image_conversion.h"
#include "kestivo/end_signals.h"
#include "kestivo/native_files.h"
#include "picture_source.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

using kestivo::convert::Options;
namespace files = kestivo::files;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Far above any screenshot; Qt reads no picture of more than 256 MB anyway.
constexpr qint64 kMaxSourceBytes = qint64{512} << 20;

// File names in the text go out byte for byte, as they were given.
void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = files::NameToBytes(text);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Qt's own warnings go out like ours, and follow -quiet like ours.
bool quietMessages = false;
void HandleQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!quietMessages)
        Print(stderr, QStringLiteral("kestivo-convert: %1\n").arg(message));
}

// -quiet: libpng writes its errors to the standard error itself, past any
// message handler, so both outputs go to /dev/null.
void Silence() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

// The same name with the extension .png (added when the name has none).
QString PngNameOf(const QString& source) {
    const QString suffix = QFileInfo(source).suffix();
    if (suffix.isEmpty())
        return source + QStringLiteral(".png");
    return source.chopped(suffix.size()) + QStringLiteral("png");
}

QByteArray EncodePng(const QImage& image, QString* error) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return png;
}

int Convert(const Options& o) {
    const auto fail = [&](const QString& message) {
        if (!o.quiet)
            Print(stderr, QStringLiteral("kestivo-convert: %1\n").arg(message));
        return kExitFailed;
    };

    const QString target = PngNameOf(o.source);
    if (files::SameFile(o.source, target))
        return fail(QStringLiteral("\"%1\" is itself the PNG it would be converted to; "
                                   "nothing was written")
                        .arg(o.source));

    QString error;
    const auto content = files::ReadWholeFile(o.source, kMaxSourceBytes, &error);
    if (!content)
        return fail(QStringLiteral("cannot read \"%1\": %2").arg(o.source, error));
    const QImage source = kestivo::convert::ReadPicture(*content, &error);
    if (source.isNull())
        return fail(QStringLiteral("\"%1\": %2").arg(o.source, error));

    const QImage converted = kestivo::convert::ConvertImage(source, o.conversion, &error);
    if (converted.isNull())
        return fail(QStringLiteral("\"%1\": %2").arg(o.source, error));

    // Encoded first, then written whole or not at all: on a full disk no
    // PNG is left under the target name and the source stays.
    const QByteArray png = EncodePng(converted, &error);
    if (png.isEmpty() || !files::WriteWholeFile(target, png, &error))
        return fail(QStringLiteral("cannot write \"%1\": %2").arg(target, error));

    if (o.deleteSource && !files::RemoveFile(o.source, &error) && !o.quiet)
        Print(stderr, QStringLiteral("kestivo-convert: converted, but cannot delete \"%1\": %2\n")
                          .arg(o.source, error));
    if (!o.quiet)
        Print(stdout, QStringLiteral("%1 -> %2\n").arg(o.source, target));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file size limit is a failed write, said like any other.
    kestivo::platform::IgnoreWriteSignals(false);
    // The arguments as given: a file name that is not UTF-8 keeps its bytes.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(files::NameFromBytes(argv[i]));
    const auto parsed = kestivo::convert::ParseArguments(arguments);
    quietMessages = parsed.options.quiet;
    if (quietMessages)
        Silence();
    qInstallMessageHandler(HandleQtMessage);
    QCoreApplication app(argc, argv);

    if (parsed.options.help && parsed.error.isEmpty()) {
        Print(stdout, kestivo::convert::UsageText());
        return 0;
    }
    if (parsed.options.version && parsed.error.isEmpty()) {
        Print(stdout, kestivo::convert::VersionLine());
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        if (!parsed.options.quiet)
            Print(stderr, QStringLiteral("kestivo-convert: %1\nTry 'kestivo-convert --help'.\n")
                              .arg(parsed.error));
        return kExitUsage;
    }
    return Convert(parsed.options);
}
