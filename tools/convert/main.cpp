// kestivo-convert: turns the screenshot bitmap into a cropped PNG with one
// transparent colour and at most N colours, beside the bitmap, and deletes
// the bitmap on request. It takes the options of the converter command line
// that the screenshot button starts.
#include "convert_options.h"
#include "image_conversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>

namespace {

using kestivo::convert::Options;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The same name with the extension .png (added when the name has none).
QString PngNameOf(const QString& source) {
    const QString suffix = QFileInfo(source).suffix();
    if (suffix.isEmpty())
        return source + QStringLiteral(".png");
    return source.chopped(suffix.size()) + QStringLiteral("png");
}

int Convert(const Options& o) {
    const auto fail = [&](const QString& message) {
        if (!o.quiet)
            Print(stderr, QStringLiteral("kestivo-convert: %1\n").arg(message));
        return kExitFailed;
    };

    QImageReader reader(o.source);
    const QImage source = reader.read();
    if (source.isNull())
        return fail(QStringLiteral("cannot read \"%1\": %2").arg(o.source, reader.errorString()));

    QString error;
    const QImage converted = kestivo::convert::ConvertImage(source, o.conversion, &error);
    if (converted.isNull())
        return fail(QStringLiteral("\"%1\": %2").arg(o.source, error));

    // Written through a temporary file: no half PNG is ever left behind.
    const QString target = PngNameOf(o.source);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write \"%1\": %2").arg(target, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(converted))
        return fail(QStringLiteral("cannot write \"%1\": %2").arg(target, writer.errorString()));
    if (!file.commit())
        return fail(QStringLiteral("cannot write \"%1\": %2").arg(target, file.errorString()));

    if (o.deleteSource &&
        QFileInfo(o.source).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        QFile sourceFile(o.source);
        if (!sourceFile.remove() && !o.quiet)
            Print(stderr,
                  QStringLiteral("kestivo-convert: converted, but cannot delete \"%1\": %2\n")
                      .arg(o.source, sourceFile.errorString()));
    }
    if (!o.quiet)
        Print(stdout, QStringLiteral("%1 -> %2\n").arg(o.source, target));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    const auto parsed = kestivo::convert::ParseArguments(arguments);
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
