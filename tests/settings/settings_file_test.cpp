#include "kestivo/settings_file.h"

#include "kestivo/native_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/stat.h>

namespace kestivo::settings {
namespace {

using namespace std::string_literals;

QString WriteFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

TEST(SettingsFile, LiesBesideTheExecutable) {
    EXPECT_EQ(SettingsFilePath(), QCoreApplication::applicationDirPath() + "/conf.ini");
}

TEST(SettingsFile, ReadsTheFile) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "image_path = /tmp/Shots/\r\nSCREENSHOT = no\r\n");
    EXPECT_EQ(ReadSettingsFile(path), (Settings{"/tmp/Shots/"s, false}));
}

TEST(SettingsFile, MissingFileOrFolderOfThatNameSetsNothing) {
    QTemporaryDir dir;
    EXPECT_EQ(ReadSettingsFile(dir.filePath("conf.ini")), Settings{});

    ASSERT_TRUE(QDir(dir.path()).mkdir("conf.ini"));
    EXPECT_EQ(ReadSettingsFile(dir.filePath("conf.ini")), Settings{});
}

TEST(SettingsFile, SpecialFilesOfThatNameSetNothingAndDoNotBlock) {
    QTemporaryDir dir;
    // A pipe nobody writes to would block an open() for reading forever.
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe/conf.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(ReadSettingsFile(QFile::decodeName(fifo)), Settings{});
    // A link to an endless device would be read until memory runs out.
    ASSERT_TRUE(QDir(dir.path()).mkdir("zero"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero/conf.ini")));
    EXPECT_EQ(ReadSettingsFile(dir.filePath("zero/conf.ini")), Settings{});
}

TEST(SettingsFile, UnreadableFileSetsNothing) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "SCREENSHOT=no");
    QFile::setPermissions(path, QFileDevice::Permissions{});
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    EXPECT_EQ(ReadSettingsFile(path), Settings{});
}

enum class Button { Unset, Shown, Hidden };

struct ApplyCase {
    const char* name;
    const char* prefix; // nullptr: the file sets no prefix
    Button button;
    bool buttonHiddenBefore;
    QString expectedPath;
    bool expectedHidden;
};

class ApplyTable : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyTable, ChangesOnlyWhatTheFileSets) {
    const ApplyCase& c = GetParam();
    Settings settings;
    if (c.prefix)
        settings.imagePath = c.prefix;
    if (c.button != Button::Unset)
        settings.screenshotButtonVisible = c.button == Button::Shown;
    QWidget window;
    auto* button = new QWidget(&window);
    button->setHidden(c.buttonHiddenBefore);
    QString imagePath = QStringLiteral("before/");
    ApplySettings(settings, imagePath, button);
    EXPECT_EQ(imagePath, c.expectedPath);
    EXPECT_EQ(button->isHidden(), c.expectedHidden);
    window.show();
    EXPECT_EQ(button->isVisible(), !c.expectedHidden);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ApplyTable,
    ::testing::Values(ApplyCase{"NothingSet", nullptr, Button::Unset, false, "before/", false},
                      ApplyCase{"NothingSetHiddenStays", nullptr, Button::Unset, true, "before/",
                                true},
                      ApplyCase{"Shown", nullptr, Button::Shown, true, "before/", false},
                      ApplyCase{"Hidden", nullptr, Button::Hidden, false, "before/", true},
                      ApplyCase{"EmptyPrefix", "", Button::Unset, false, "", false},
                      ApplyCase{"Utf8Prefix", "/home/j\xC3\xBCrgen/ shots/", Button::Unset, false,
                                QString::fromUtf8("/home/j\xC3\xBCrgen/ shots/"), false}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// Linux file names are bytes: a prefix that is not UTF-8 (a folder named in
// Latin-1) still names that folder, byte for byte.
TEST(SettingsFile, PrefixThatIsNotUtf8KeepsItsBytes) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "IMAGE_PATH = /home/j\xFCrgen/\xC9t\xE9 \xC3\xA9/\r\n");
    QString imagePath;
    ApplySettings(ReadSettingsFile(path), imagePath, nullptr);
    EXPECT_EQ(files::NameToBytes(imagePath), QByteArray("/home/j\xFCrgen/\xC9t\xE9 \xC3\xA9/"));
    EXPECT_FALSE(imagePath.contains(QChar(0xFFFD)));
    EXPECT_TRUE(imagePath.contains(QString::fromUtf8("\xC3\xA9/")))
        << "the UTF-8 part reads as such";
}

} // namespace
} // namespace kestivo::settings

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
