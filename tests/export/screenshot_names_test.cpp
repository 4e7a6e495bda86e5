/*
 * Checks the screenshot naming and conversion helpers against fixed cases. BitmapName joins a
 * prefix and a date-stamped name. PngName swaps only the extension. ConverterArguments builds the
 * converter's command line, ConvertedSize clips a crop to the picture, and FindConverters looks on
 * PATH and then in a program folder. The FindConverters cases change the process's PATH, so their
 * fixture saves it before each case and restores it after.
 */
#include "kestivo/converter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kestivo::screenshot {
namespace {

// One expected case: the date 2018-03-05 gives "05032018", so the day and month get leading zeros
// and the year has four digits.
struct NameCase {
    const char* prefix;
    QDate date;
    const char* bitmap;
    const char* png;
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, BitmapAndPng) {
    const NameCase& c = GetParam();
    const QString bitmap = BitmapName(QString::fromUtf8(c.prefix), c.date);
    EXPECT_EQ(bitmap.toStdString(), c.bitmap);
    EXPECT_EQ(PngName(bitmap).toStdString(), c.png);
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, FileNames,
    ::testing::Values(
        NameCase{"", QDate(2018, 3, 5), "vevid_e_05032018.bmp", "vevid_e_05032018.png"},
        NameCase{"D:\\SAT\\SHOTS\\", QDate(2018, 3, 5), "D:\\SAT\\SHOTS\\vevid_e_05032018.bmp",
                 "D:\\SAT\\SHOTS\\vevid_e_05032018.png"},
        // No separator is added between prefix and name.
        NameCase{"/tmp/shots", QDate(2024, 12, 31), "/tmp/shotsvevid_e_31122024.bmp",
                 "/tmp/shotsvevid_e_31122024.png"},
        // Only the extension changes: "bmp" and "BMP" in the prefix stay.
        NameCase{"/home/op/bmp/BMP_", QDate(2001, 1, 9), "/home/op/bmp/BMP_vevid_e_09012001.bmp",
                 "/home/op/bmp/BMP_vevid_e_09012001.png"}));

// The values that follow `option` in `arguments`.
QStringList After(const QStringList& arguments, const char* option, int count) {
    // A missing option gives an empty list, so the comparison fails visibly; mid stops at the
    // list's end if fewer than count values follow.
    const qsizetype at = arguments.indexOf(QLatin1String(option));
    return at < 0 ? QStringList() : arguments.mid(at + 1, count);
}

TEST(ConverterArguments, CarryTheOptionsAndTheNameAsOneArgument) {
    // Values unlike any window's, so each must come from the options.
    const ConverterOptions options{QRect(3, 7, 11, 13), QColor(1, 2, 250)};
    // The space and semicolon must reach the converter inside one argument, unchanged.
    const QString name = "/tmp/my shots; rm -rf x/vevid_e_05032018.bmp";
    const QStringList arguments = ConverterArguments(name, options);
    EXPECT_EQ(After(arguments, "-crop", 4), (QStringList{"3", "7", "11", "13"}));
    EXPECT_EQ(After(arguments, "-transpcolor", 3), (QStringList{"1", "2", "250"}));
    EXPECT_EQ(After(arguments, "-out", 1), QStringList{"png"});
    EXPECT_EQ(After(arguments, "-colors", 1), QStringList{"256"});
    EXPECT_TRUE(arguments.contains("-D")); // the bitmap goes once converted
    EXPECT_EQ(arguments.last(), name);
    EXPECT_EQ(arguments.count(name), 1);
    // A name that would read as an option is made a path.
    EXPECT_EQ(ConverterArguments("-x vevid_e_05032018.bmp", options).last(),
              "./-x vevid_e_05032018.bmp");
}

TEST(ConvertedSize, IsTheCropAsFarAsItLiesOnThePicture) {
    const QRect crop(2, 95, 660, 428);
    EXPECT_EQ(ConvertedSize(QSize(665, 545), crop), QSize(660, 428));
    // The crop reaches x 661 and y 522, past a 400 x 300 picture, so it keeps 400 - 2 = 398 by 300
    // - 95 = 205.
    EXPECT_EQ(ConvertedSize(QSize(400, 300), crop), QSize(398, 205));
    // The crop starts at x 2, right of a 1-pixel-wide picture, so nothing overlaps.
    EXPECT_TRUE(ConvertedSize(QSize(1, 1), crop).isEmpty());
}

// PATH is the process's own; each case sets it and puts it back.
class FindConverterTest : public ::testing::Test {
protected:
    void SetUp() override { savedPath_ = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", savedPath_); }

    // The stub is only a shebang line; it is made executable for the owner so that it can pass as
    // a program.
    static QString MakeProgram(const QString& folder, const QString& name) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QByteArray savedPath_;
};

TEST_F(FindConverterTest, NconvertOnThePathFirstThenTheOwnConverter) {
    QTemporaryDir onPath, programFolder, empty;
    const QString own = MakeProgram(programFolder.path(), "kestivo-convert");
    // PATH holds only the empty folder, so nothing named nconvert can be found on it.
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_EQ(FindConverters(programFolder.path()), QStringList{own});
    EXPECT_EQ(FindConverters(empty.path()), QStringList());
    // An empty program folder adds nothing.
    EXPECT_EQ(FindConverters(QString()), QStringList());

    const QString nconvert = MakeProgram(onPath.path(), "nconvert");
    // nconvert sits in the second PATH entry and must still be found.
    qputenv("PATH", (empty.path() + ":" + onPath.path()).toLocal8Bit());
    // The PATH match comes before the program folder's own converter.
    EXPECT_EQ(FindConverters(programFolder.path()), (QStringList{nconvert, own}));
    EXPECT_EQ(FindConverters(empty.path()), QStringList{nconvert});
}

} // namespace
} // namespace kestivo::screenshot
