/*
 * Turns kestivo-convert's argument list into Options in one pass. Each option's values are read
 * right after it, and parsing stops at the first error, which comes back as a message along with
 * the options parsed so far. It also builds the help and version texts. A repeated value option
 * overwrites the earlier one, so the last -colors or -crop wins.
 */
#include "convert_options.h"

#include "kestivo/version.h"

namespace kestivo::convert {
namespace {

// Reads `count` whole numbers after position `i` into `out`, each within
// [min, max]; moves `i` to the last one read. Errors name `option`.
QString ReadNumbers(const QStringList& args, const QString& option, qsizetype& i, int count,
                    int min, int max, int* out) {
    // i is advanced before each read, so on success it rests on the last number and the caller's
    // loop step moves past it. On an error, out may hold only the numbers read so far. Example:
    // "-crop 0 0 10" at the end of the list fails at the fourth read with "-crop needs 4 numbers".
    for (int k = 0; k < count; ++k) {
        if (++i >= args.size())
            return count == 1 ? QStringLiteral("%1 needs a number").arg(option)
                              : QStringLiteral("%1 needs %2 numbers").arg(option).arg(count);
        bool ok = false;
        const int value = args[i].toInt(&ok);
        // Text that is not a whole number and a value outside [min, max] give the same message.
        if (!ok || value < min || value > max)
            return QStringLiteral("%1: \"%2\" is not a number from %3 to %4")
                .arg(option, args[i])
                .arg(min)
                .arg(max);
        out[k] = value;
    }
    return {};
}

} // namespace

ParseResult ParseArguments(const QStringList& args) {
    ParseResult result;
    Options& o = result.options;
    // -quiet counts wherever it stands, also for errors found before it.
    o.quiet = args.contains(QStringLiteral("-quiet"));
    // Returns a copy of the result with the message set, including whatever options were filled in
    // before the error.
    const auto fail = [&](const QString& message) {
        result.error = message;
        return result;
    };

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString error;
        if (a == QLatin1String("--help") || a == QLatin1String("-help") ||
            a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--version")) {
            o.version = true;
        } else if (a == QLatin1String("-quiet")) {
        } else if (a == QLatin1String("-D")) {
            o.deleteSource = true;
        } else if (a == QLatin1String("-out")) {
            // -out consumes its value but stores nothing, because png is the only output. The
            // comparison ignores case, so PNG passes.
            if (++i >= args.size())
                return fail(QStringLiteral("-out needs a format"));
            if (args[i].compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("-out: only png is written, not \"%1\"").arg(args[i]));
        } else if (a == QLatin1String("-transpcolor")) {
            int rgb[3]{};
            error = ReadNumbers(args, a, i, 3, 0, 255, rgb);
            // This runs even after a failed read, but the error check after the branches returns
            // before the value is used.
            o.conversion.transparent = qRgb(rgb[0], rgb[1], rgb[2]);
        } else if (a == QLatin1String("-colors")) {
            int colors = 0;
            error = ReadNumbers(args, a, i, 1, 2, 256, &colors);
            o.conversion.colors = colors;
        } else if (a == QLatin1String("-crop")) {
            int xywh[4]{};
            // Coordinates and sizes may run from 0 to 1 << 20, that is 1048576. Width and height
            // must also be at least 1.
            error = ReadNumbers(args, a, i, 4, 0, 1 << 20, xywh);
            if (error.isEmpty() && (xywh[2] < 1 || xywh[3] < 1))
                error = QStringLiteral("-crop: width and height must be at least 1");
            // The rectangle is not checked against the picture here; ConvertImage trims it to the
            // picture later.
            o.conversion.crop = QRect(xywh[0], xywh[1], xywh[2], xywh[3]);
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // Any other word starting with a dash is rejected, but a lone "-" falls through and
            // counts as a file name.
            return fail(QStringLiteral("unknown option \"%1\"").arg(a));
        } else if (!o.source.isEmpty()) {
            // A second file name is an error, whatever order options and files come in.
            return fail(QStringLiteral("one file at a time: \"%1\" and \"%2\"").arg(o.source, a));
        } else {
            o.source = a;
        }
        if (!error.isEmpty())
            return fail(error);
    }
    // --help or --version alone makes a complete command line; otherwise a file is required.
    if (!o.help && !o.version && o.source.isEmpty())
        return fail(QStringLiteral("no file to convert"));
    return result;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: kestivo-convert [options] FILE\n"
        "Converts the picture FILE to a PNG beside it (same name, extension .png).\n"
        "FILE is a Windows bitmap (BMP without compression, 1 to 32 bits per pixel)\n"
        "or a PNG, whatever its extension; a bitmap must hold every pixel row its\n"
        "header promises. FILE may not be the PNG it would be converted to.\n"
        "\n"
        "Options, applied in this order: crop, transparency, colours.\n"
        "  -out png                 write a PNG (the only output format)\n"
        "  -crop X Y W H            keep the rectangle at X,Y of W x H pixels\n"
        "  -transpcolor R G B       make the pixels of that colour fully transparent\n"
        "  -colors N                reduce to at most N colours (2 to 256)\n"
        "  -D                       delete FILE after a successful conversion\n"
        "  -quiet                   print nothing\n"
        "  --help                   show this text\n"
        "  --version                show the version\n"
        "\n"
        "Exit status: 0 converted, 1 the conversion failed, 2 a bad command line.\n");
}

QString VersionLine() {
    return QStringLiteral("kestivo-convert %1\n").arg(QLatin1String(kestivo::kVersion));
}

} // namespace kestivo::convert
