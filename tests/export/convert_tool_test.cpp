// kestivo-convert run as a program, the way the screenshot button starts it.
#include "convert_tool_support.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

using namespace kestivo::convert_test;

// Before each test, the gradient picture is written as a bitmap into a fresh temporary folder.
// Tests may overwrite it with other pictures.
class ConvertTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(ScreenshotLike().save(Bitmap(), "BMP"));
    }
    QString Bitmap() const { return dir_.filePath(QStringLiteral("vevid_e_05032018.bmp")); }
    // The PNG the tool writes beside the bitmap, under the same base name.
    QString Png() const { return dir_.filePath(QStringLiteral("vevid_e_05032018.png")); }

    QTemporaryDir dir_;
};

TEST_F(ConvertTool, ScreenshotCommandLineGivesCroppedTransparentPngOf256Colours) {
    // The expected picture below is the source's 660 by 428 area starting at 2,95, which the
    // screenshot options are expected to crop.
    const ToolRun run = Convert(kScreenshotOptions + QStringList{Bitmap()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << "-quiet prints nothing";
    EXPECT_FALSE(QFile::exists(Bitmap()));

    const QImage png(Png());
    ASSERT_EQ(png.size(), QSize(660, 428));
    const QImage source = ScreenshotLike().copy(2, 95, 660, 428);
    QSet<QRgb> colours;
    double error = 0;
    int gradientPixels = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb got = png.pixel(x, y);
            const QRgb want = source.pixel(x, y);
            colours.insert(got);
            // Button-face grey must come out fully transparent, and every other pixel fully
            // opaque.
            if (want == qRgb(240, 240, 240)) {
                ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(qAlpha(got), 255) << x << "," << y;
            error += std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                     std::abs(qBlue(got) - qBlue(want));
            ++gradientPixels;
        }
    // Counts distinct ARGB values, the transparent one included.
    EXPECT_LE(colours.size(), 256);
    const QRgb corner = png.pixel(0, 0); // the crop starts at 2,95
    // The marker may shift by at most 48 levels summed over three channels, room for colour
    // reduction.
    EXPECT_LE(std::abs(qRed(corner) - qRed(kMarker)) + std::abs(qGreen(corner) - qGreen(kMarker)) +
                  std::abs(qBlue(corner) - qBlue(kMarker)),
              48);
    // The gradient is reduced, not ruined: a few levels per channel on average.
    EXPECT_LT(error / (3.0 * gradientPixels), 8.0);
}

TEST_F(ConvertTool, FewColoursStayExactAndWithoutDeleteTheSourceStays) {
    // The few-colour picture has 10 by 5 gradient colours plus grey, marker and black. That fits
    // under 256, so the reduction must keep each colour exact.
    ASSERT_TRUE(ScreenshotLike(false).save(Bitmap(), "BMP"));
    QStringList args = kScreenshotOptions;
    // Without -D the source must survive.
    args.removeAll(QStringLiteral("-D"));
    const ToolRun run = Convert(args + QStringList{Bitmap()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(Bitmap()));
    const QImage png(Png());
    ASSERT_EQ(png.size(), QSize(660, 428));
    const QImage source = ScreenshotLike(false).copy(2, 95, 660, 428);
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb want = source.pixel(x, y);
            if (want == qRgb(240, 240, 240))
                ASSERT_EQ(qAlpha(png.pixel(x, y)), 0) << x << "," << y;
            else
                ASSERT_EQ(png.pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(ConvertTool, WithoutColourLimitOrDeleteKeepsColoursAndSource) {
    // No -crop and no -colors, so the PNG keeps the full 665 by 545 size and exact colours.
    const ToolRun run = Convert({"-out", "png", "-transpcolor", "240", "240", "240", Bitmap()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(Png())) << "says what it did without -quiet";
    EXPECT_TRUE(QFile::exists(Bitmap()));
    // Converted so that pixel() carries alpha for the comparisons.
    const QImage png = QImage(Png()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(665, 545));
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
    EXPECT_EQ(png.pixel(2, 95), kMarker);
    // 499,399 is the gradient's last pixel, at 100 + 399 and 200 + 199.
    EXPECT_EQ(png.pixel(499, 399), ScreenshotLike().pixel(499, 399));
}

// Reduced colours come out alike on every run, byte for byte.
TEST_F(ConvertTool, SamePictureGivesTheSamePng) {
    // 120 * 100 pixels, far more than 256 colours, so a reduction must happen.
    QImage gradient(120, 100, QImage::Format_RGB32); // 12,000 colours
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 2, y * 2, (x * y) % 256));
    ASSERT_TRUE(gradient.save(Bitmap(), "BMP"));
    QByteArray first;
    // Without -D the bitmap stays for the next run, and each run overwrites the PNG.
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(Convert({"-out", "png", "-colors", "256", Bitmap()}).exitCode, 0);
        QFile png(Png());
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const QByteArray bytes = png.readAll();
        if (run == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first) << "run " << run;
    }
}

struct BadCase {
    const char* name;
    QStringList args; // the bitmap name is appended unless "NOFILE" leads
    int exitCode;
    const char* says; // part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Reuses ConvertTool's bitmap, which each case must leave in place.
class BadCommandLine : public ConvertTool, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadCommandLine, ExplainsAndKeepsTheSource) {
    QStringList args = GetParam().args;
    // "NOFILE" is a marker removed before running, for cases that give no bitmap or name their
    // own.
    const bool noFile = !args.isEmpty() && args.first() == QLatin1String("NOFILE");
    if (noFile)
        args.removeFirst();
    else
        args.append(Bitmap());
    for (const bool quiet : {false, true}) {
        const ToolRun run = Convert(quiet ? args + QStringList{"-quiet"} : args);
        // 2 for errors on the command line, 1 for failures at the file, as the cases list them.
        EXPECT_EQ(run.exitCode, GetParam().exitCode);
        if (quiet)
            EXPECT_EQ(run.err, QString());
        else
            EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().says))) << run.err.toStdString();
        EXPECT_TRUE(QFile::exists(Bitmap()));
        EXPECT_FALSE(QFile::exists(Png()));
    }
}

// CropMissingANumber appends the bitmap, so its name is read as the fourth number and quoted in
// the message. CropEndsTheCommandLine gives no file, so the numbers run out instead.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLine,
    ::testing::Values(
        BadCase{"UnknownOption", {"-D", "-bogus"}, 2, "unknown option \"-bogus\""},
        BadCase{"OtherOutputFormat", {"-D", "-out", "jpeg"}, 2, "-out: only png"},
        BadCase{"TooManyColours", {"-D", "-colors", "257"}, 2, "-colors: \"257\""},
        BadCase{"ColoursNotANumber", {"-D", "-colors", "many"}, 2, "-colors: \"many\""},
        BadCase{"ColourOutOfRange",
                {"-D", "-transpcolor", "240", "240", "256"},
                2,
                "-transpcolor: \"256\""},
        BadCase{"CropMissingANumber", {"-D", "-crop", "2", "95", "660"}, 2, "-crop: \""},
        BadCase{"CropEndsTheCommandLine",
                {"NOFILE", "-D", "-crop", "2", "95"},
                2,
                "-crop needs 4 numbers"},
        BadCase{"CropOfNoSize", {"-D", "-crop", "2", "95", "0", "428"}, 2, "-crop:"},
        BadCase{
            "CropWidthNotANumber", {"-D", "-crop", "2", "95", "wide", "428"}, 2, "-crop: \"wide\""},
        BadCase{
            "CropHeightOutOfRange", {"-D", "-crop", "2", "95", "660", "-4"}, 2, "-crop: \"-4\""},
        BadCase{"TwoFiles", {"-D", "other.bmp"}, 2, "one file at a time"},
        BadCase{"NoFile", {"NOFILE", "-D", "-out", "png"}, 2, "no file to convert"},
        BadCase{"CropOutsideThePicture",
                {"-D", "-crop", "700", "600", "10", "10"},
                1,
                "crop area lies outside"},
        BadCase{"MissingSource",
                {"NOFILE", "-D", "/nonexistent/vevid_e_05032018.bmp"},
                1,
                "no such file"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A text file under a bitmap name: the conversion fails with status 1, and no PNG may appear.
TEST_F(ConvertTool, UnreadableSourceIsKept) {
    const QString text = dir_.filePath(QStringLiteral("notes.bmp"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no picture\n");
    file.close();
    const ToolRun run = Convert(kScreenshotOptions + QStringList{text});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QFile::exists(text));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("notes.png"))));
}

TEST(ConvertToolHelp, PrintsUsage) {
    // Help ends with status 0 and prints its usage on stdout.
    const ToolRun run = Convert({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith(QLatin1String("Usage: kestivo-convert")));
    EXPECT_TRUE(run.out.contains(QLatin1String("-transpcolor")));
}

} // namespace
