#include "kestivo/converter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kestivo::screenshot {
namespace {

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

TEST(ConverterArguments, AreTheConverterCommandLineWithTheNameAsOneArgument) {
    const QStringList expected{
        "-out",  "png",    "-transpcolor", "240",
        "240",   "240",    "-colors",      "256",
        "-crop", "2",      "95",           "660",
        "428",   "-quiet", "-D",           "/tmp/my shots; rm -rf x/vevid_e_05032018.bmp"};
    EXPECT_EQ(ConverterArguments("/tmp/my shots; rm -rf x/vevid_e_05032018.bmp"), expected);
    // A name that would read as an option is made a path.
    EXPECT_EQ(ConverterArguments("-x vevid_e_05032018.bmp").last(), "./-x vevid_e_05032018.bmp");
}

// PATH is the process's own; each case sets it and puts it back.
class FindConverterTest : public ::testing::Test {
protected:
    void SetUp() override { savedPath_ = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", savedPath_); }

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
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_EQ(FindConverters(programFolder.path()), QStringList{own});
    EXPECT_EQ(FindConverters(empty.path()), QStringList());
    EXPECT_EQ(FindConverters(QString()), QStringList());

    const QString nconvert = MakeProgram(onPath.path(), "nconvert");
    qputenv("PATH", (empty.path() + ":" + onPath.path()).toLocal8Bit());
    EXPECT_EQ(FindConverters(programFolder.path()), (QStringList{nconvert, own}));
    EXPECT_EQ(FindConverters(empty.path()), QStringList{nconvert});
}

} // namespace
} // namespace kestivo::screenshot
