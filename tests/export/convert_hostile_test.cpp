// kestivo-convert given damaged pictures, its own PNG as source, and a disk
// that takes no more: it fails with a message, keeps the source as it was
// and leaves no PNG (nor a half-written file) behind.
#include "convert_tool_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace kestivo::convert_test;

// Drops "-quiet" so a run prints its messages. The hostile test appends the option again for its
// second run, so every case is checked both loud and quiet.
QStringList LoudScreenshotOptions() {
    QStringList options = kScreenshotOptions;
    options.removeAll(QStringLiteral("-quiet"));
    return options;
}

// Few colours: the conversions that fail only at the write run quickly,
// also in a sanitizer build.
QByteArray ScreenshotBitmap() {
    // Each call encodes the picture afresh, so a case that patches header bytes works on its own
    // copy.
    return Encode(ScreenshotLike(false), "BMP");
}

// Encodes the full gradient picture. It serves as the source for the cases named like the target
// and, cut in half, as a damaged PNG under a .bmp name.
QByteArray ScreenshotPng() {
    return Encode(ScreenshotLike(), "PNG");
}

// Takes the file by value and writes value as four little-endian bytes at offset at, the byte
// order of bitmap headers. For example, WithField(bmp, kHeightField, -546) overwrites bytes 22 to
// 25. The caller must keep at + 4 within the file.
QByteArray WithField(QByteArray file, int at, qint32 value) {
    qToLittleEndian(value, file.data() + at);
    return file;
}

// Bytes of the bitmap's headers: 10 pixel offset, 22 height, 30 compression.
constexpr int kPixelOffsetField = 10;
// A negative value here marks rows stored from the top down, as TopDownBitmap writes them.
constexpr int kHeightField = 22;
// Zero means uncompressed rows; the test writes 1 to claim compression.
constexpr int kCompressionField = 30;

// The size of the PNG the screenshot options make of the screenshot-like
// bitmap, found by converting one.
qint64 ScreenshotPngSize() {
    // The static initialiser runs once per test program. It converts the few-colour bitmap with
    // the screenshot options in a temporary folder and reads the PNG's size. The NoRoom cases
    // derive their file size limits from that size.
    static const qint64 size = [] {
        QTemporaryDir dir;
        const QString bitmap = dir.filePath(QStringLiteral("probe.bmp"));
        QFile file(bitmap);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void, and this lambda returns a size.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ScreenshotBitmap());
        file.close();
        EXPECT_EQ(Convert(kScreenshotOptions + QStringList{bitmap}).exitCode, 0);
        // The tool writes its PNG beside the source, under the same base name with .png.
        return QFileInfo(dir.filePath(QStringLiteral("probe.png"))).size();
    }();
    return size;
}

// How SetUp makes the source: raw bytes in a file, an empty folder with a bitmap's name, or a
// symbolic link pointing at the very PNG the conversion would write.
enum class Source { Bytes, Folder, LinkToItsPng };

struct HostileCase {
    const char* name;
    const char* file; // the source, in a folder of its own
    Source kind;
    // A function rather than bytes, so a case's content is built only when SetUp runs it. It is
    // left empty for Folder.
    std::function<QByteArray()> content; // the source's bytes, or those of its PNG for a link
    // Left empty in most cases; the test then uses Limits{}, an unlimited file size.
    std::function<Limits()> limits;
    // Checked only in the loud run, since -quiet must leave stderr empty.
    const char* says; // part of the message
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileSource : public ::testing::TestWithParam<HostileCase> {
protected:
    // Each case gets a fresh temporary folder. The snapshot is taken last, after every write and
    // the link, so the test's comparison sees only what the tool changed.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const HostileCase& c = GetParam();
        source_ = dir_.filePath(QString::fromUtf8(c.file));
        switch (c.kind) {
        case Source::Bytes:
            Write(source_, c.content());
            break;
        case Source::Folder:
            ASSERT_TRUE(QDir(dir_.path()).mkdir(QString::fromUtf8(c.file)));
            break;
        case Source::LinkToItsPng: {
            // The link is named like the bitmap but points to its own .png name. Converting it
            // would overwrite the file the link reads from, which the tool must refuse.
            const QString png = QString(source_).replace(QStringLiteral(".bmp"), ".png");
            Write(png, c.content());
            ASSERT_TRUE(QFile::link(png, source_));
            break;
        }
        }
        before_ = Snapshot();
    }

    // If an ASSERT here fails, it returns from this helper only. SetUp then goes on, and the test
    // reports the failure.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Every entry of the folder with its bytes (a folder or link by kind).
    QMap<QString, QByteArray> Snapshot() const {
        // Keyed by file name. Since QMap keeps its keys sorted, two snapshots are equal exactly
        // when the same names hold the same contents.
        QMap<QString, QByteArray> entries;
        const QDir dir(dir_.path());
        // Hidden and system entries are listed too, so a leftover temporary file with a dot name
        // still shows up as a difference.
        for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot)) {
            // Links are tested first, because isDir and reading the file would follow a link to
            // its target. Recording the target keeps a link apart from a plain copy of its PNG.
            if (info.isSymLink()) {
                entries.insert(info.fileName(), "link to " + info.symLinkTarget().toUtf8());
            } else if (info.isDir()) {
                entries.insert(info.fileName(), "folder");
            } else {
                QFile file(info.filePath());
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                entries.insert(info.fileName(), file.readAll());
            }
        }
        return entries;
    }

    QTemporaryDir dir_;
    QString source_;
    // Filled at the end of SetUp; both runs of the test compare against it.
    QMap<QString, QByteArray> before_;
};

TEST_P(HostileSource, FailsKeepsTheSourceAndWritesNoPng) {
    const HostileCase& c = GetParam();
    // Computed once per case, before both runs. Only the NoRoom cases lower the child's file size
    // limit.
    const Limits limits = c.limits ? c.limits() : Limits{};
    // A failing run must leave the folder exactly as before_. So the quiet run sees the same
    // source and folder as the loud one.
    for (const bool quiet : {false, true}) {
        QStringList args = LoudScreenshotOptions();
        if (quiet)
            args.append(QStringLiteral("-quiet"));
        const ToolRun run = Convert(args + QStringList{source_}, limits);
        // Convert reports -1 when a signal ends the process. Expecting 1 here also for the case
        // that keeps SIGXFSZ's default action means the tool may not be ended by that signal.
        EXPECT_EQ(run.exitCode, 1) << "a failure ends the tool normally, with status 1";
        if (quiet)
            EXPECT_EQ(run.err, QString()) << "-quiet silences Qt's own warnings too";
        else
            EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        // Nothing goes to stdout, loud or quiet.
        EXPECT_EQ(run.out, QString());
        // The source as it was, no PNG, no half-written file beside it.
        EXPECT_EQ(Snapshot(), before_) << (quiet ? "with -quiet" : "without -quiet");
    }
}

// The last argument gives each test its case's name. The height cases count from ScreenshotLike's
// 545 rows: 2 * 545 promises twice the rows the file holds, and -546 asks for top-down rows, one
// more than are there.
INSTANTIATE_TEST_SUITE_P(
    Sources, HostileSource,
    ::testing::Values(
        HostileCase{"TruncatedBitmap",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return ScreenshotBitmap().left(ScreenshotBitmap().size() / 2); },
                    {},
                    "the file ends early"},
        HostileCase{"BitmapShortOfItsLastByte",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return ScreenshotBitmap().chopped(1); },
                    {},
                    "the file ends early"},
        HostileCase{"HeightBeyondThePixels",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return WithField(ScreenshotBitmap(), kHeightField, 2 * 545); },
                    {},
                    "the file ends early"},
        HostileCase{"TopDownHeightBeyondThePixels",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return WithField(ScreenshotBitmap(), kHeightField, -546); },
                    {},
                    "the file ends early"},
        HostileCase{"PixelOffsetPastTheEnd",
                    "shot.bmp",
                    Source::Bytes,
                    [] {
                        const QByteArray bmp = ScreenshotBitmap();
                        // Points the pixel data 100 bytes past the file's last byte; the field is
                        // four bytes, hence qint32.
                        return WithField(bmp, kPixelOffsetField, qint32(bmp.size() + 100));
                    },
                    {},
                    "past the end"},
        HostileCase{"PixelOffsetInsideTheHeader",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return WithField(ScreenshotBitmap(), kPixelOffsetField, 20); },
                    {},
                    "inside the header"},
        HostileCase{"CompressedBitmap",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return WithField(ScreenshotBitmap(), kCompressionField, 1); },
                    {},
                    "compressed"},
        HostileCase{"TruncatedPngUnderABitmapName",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return ScreenshotPng().left(ScreenshotPng().size() / 2); },
                    {},
                    "cannot read the picture"},
        HostileCase{"NeitherBitmapNorPng",
                    "shot.bmp",
                    Source::Bytes,
                    [] { return QByteArray("GIF89a and more"); },
                    {},
                    "neither"},
        HostileCase{"FolderAsSource", "shots.bmp", Source::Folder, {}, {}, "is a folder"},
        HostileCase{"SourceNamedAsTarget",
                    "shot.png",
                    Source::Bytes,
                    ScreenshotPng,
                    {},
                    "is itself the PNG"},
        HostileCase{"LinkToItsOwnPng",
                    "shot.bmp",
                    Source::LinkToItsPng,
                    ScreenshotPng,
                    {},
                    "is itself the PNG"},
        HostileCase{"NoRoomForAnyByte", "shot.bmp", Source::Bytes, ScreenshotBitmap,
                    [] {
                        // A soft limit of zero makes the first byte written fail. With SIGXFSZ
                        // ignored, the write returns an error instead of the signal ending the
                        // process.
                        return Limits{0, true};
                    },
                    "cannot write"},
        // The whole PNG fits the write buffer: only its flush fails.
        HostileCase{"NoRoomForTheLastByte", "shot.bmp", Source::Bytes, ScreenshotBitmap,
                    [] {
                        // For a PNG of, say, 5000 bytes, the limit is 4999: the file may grow to
                        // 4999 bytes, and writing byte 5000 fails.
                        return Limits{rlim_t(ScreenshotPngSize() - 1), true};
                    },
                    "cannot write"},
        HostileCase{"NoRoomAndTheSignalNotIgnored", "shot.bmp", Source::Bytes, ScreenshotBitmap,
                    [] {
                        // Half the PNG's size, with SIGXFSZ at its default action, which ends a
                        // process. The test still expects status 1 and no file left behind.
                        return Limits{rlim_t(ScreenshotPngSize() / 2), false};
                    },
                    "cannot write"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Bitmaps the check must not refuse: row padding of each depth, top-down
// rows, and a PNG whatever its name. Converted without options, every pixel
// stays.
struct GoodCase {
    const char* name;
    // Built when the test runs, written to good.bmp whatever format it holds.
    std::function<QByteArray()> file;
    // Compared pixel by pixel with alpha ignored.
    QImage expected;
};

// A 7 by 5 picture, so bitmap rows need padding to 4 bytes at every depth. One-bit rows take 1
// byte padded to 4, eight-bit rows 7 padded to 8, and 24-bit rows 21 padded to 24.
QImage OddSized(QImage::Format format) {
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // A third colour, off the black and white checkerboard.
    image.setPixel(3, 2, qRgb(250, 20, 10));
    // Mono holds two colours, so the odd pixel is made black. The expected picture then matches
    // what a two-colour bitmap can store.
    if (format == QImage::Format_Mono)
        image.setPixel(3, 2, qRgb(0, 0, 0));
    // The expected picture comes from the same call as the encoded one, so both have identical
    // pixels.
    return image.convertToFormat(format);
}

// A 32-bit bitmap whose rows run from the top down (negative height), built
// by hand: Qt writes only bottom-up bitmaps.
QByteArray TopDownBitmap(const QImage& image) {
    // Four bytes per pixel, so rows need no padding.
    const int pixelBytes = image.width() * image.height() * 4;
    // 54 is the 14-byte file header plus the 40-byte info header; the zero fill leaves compression
    // and the remaining fields at zero.
    QByteArray file(54 + pixelBytes, '\0');
    char* d = file.data();
    d[0] = 'B';
    d[1] = 'M';
    // Offset 2 holds the whole file's size, offset 10 where pixels begin.
    qToLittleEndian<quint32>(quint32(file.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(image.width(), d + 18);
    // The negative height says the first row stored is the top one.
    qToLittleEndian<qint32>(-image.height(), d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(32, d + 28);
    // Pixels are stored blue, green, red, then an unused byte, top row first.
    char* p = d + 54;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            *p++ = char(qBlue(c));
            *p++ = char(qGreen(c));
            *p++ = char(qRed(c));
            *p++ = 0;
        }
    return file;
}

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class GoodSource : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodSource, ConvertsEveryPixel) {
    QTemporaryDir dir;
    const QString bitmap = dir.filePath(QStringLiteral("good.bmp"));
    QFile file(bitmap);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().file());
    file.close();
    // Only -out png and -D, so no crop, colour limit or transparency apply, and the PNG must keep
    // every pixel.
    const ToolRun run = Convert({"-out", "png", "-D", bitmap});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // -D deletes the source once the conversion succeeded.
    EXPECT_FALSE(QFile::exists(bitmap));
    const QImage png = QImage(dir.filePath(QStringLiteral("good.png")));
    const QImage& expected = GetParam().expected;
    ASSERT_EQ(png.size(), expected.size());
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            ASSERT_EQ(png.pixel(x, y) | 0xFF000000u, expected.pixel(x, y) | 0xFF000000u)
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, GoodSource,
    ::testing::Values(
        GoodCase{"OneBitRows", [] { return Encode(OddSized(QImage::Format_Mono), "BMP"); },
                 OddSized(QImage::Format_Mono)},
        GoodCase{"EightBitRows", [] { return Encode(OddSized(QImage::Format_Indexed8), "BMP"); },
                 OddSized(QImage::Format_Indexed8)},
        GoodCase{"TwentyFourBitRows", [] { return Encode(OddSized(QImage::Format_RGB32), "BMP"); },
                 OddSized(QImage::Format_RGB32)},
        GoodCase{"TopDownRows", [] { return TopDownBitmap(OddSized(QImage::Format_RGB32)); },
                 OddSized(QImage::Format_RGB32)},
        GoodCase{"PngUnderABitmapName", [] { return Encode(ScreenshotLike(), "PNG"); },
                 ScreenshotLike()}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

// Linux file names are bytes: one that is not UTF-8 is read, written beside
// and deleted under its very bytes.
TEST(ConvertToolNames, NameThatIsNotUtf8KeepsItsBytes) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The name's bytes are deliberately not valid UTF-8.
    const QByteArray bitmap = folder + "/J\xFCrgen \xE9t\xE9.bmp";
    const QByteArray png = folder + "/J\xFCrgen \xE9t\xE9.png";
    const QByteArray bytes = ScreenshotBitmap();
    // Created through the system call, so the name keeps its raw bytes rather than passing through
    // Qt's name encoding. O_EXCL fails if the name already exists.
    const int fd = ::open(bitmap.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);

    // QProcess would pass the name as UTF-8; the shell passes its bytes.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // The tool's path arrives as "$0". printf builds the name from octal escapes, so the argument
    // holds the same bytes as the file written above. exec hands the shell's exit status over to
    // the tool.
    p.start(
        "/bin/sh",
        {"-c",
         R"sh(exec "$0" -out png -crop 2 95 660 428 -D "$(printf 'J\374rgen \351t\351.bmp')")sh",
         QStringLiteral(KESTIVO_CONVERT)});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // access takes the raw bytes, so success means the PNG was written under the source's exact
    // name.
    EXPECT_NE(::access(png.constData(), F_OK), -1) << "no PNG under the same bytes";
    EXPECT_EQ(::access(bitmap.constData(), F_OK), -1) << "the source was not deleted";
    // Nothing else: Qt's folder listing and removal would spoil these names.
    std::vector<std::string> names;
    // readdir returns names as raw bytes.
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    // Exactly one entry must remain: the PNG, under the source's bytes with .png.
    EXPECT_EQ(names, std::vector<std::string>{"J\xFCrgen \xE9t\xE9.png"});
    // Removed by raw name, so the temporary folder is empty when it is deleted.
    for (const std::string& name : names)
        ::unlink((folder + '/' + name.c_str()).constData());
}

} // namespace
