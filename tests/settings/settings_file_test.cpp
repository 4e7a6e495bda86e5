/*
 * Tests where the settings file is looked for, how it is read, and how one setting is written
 * back. FindSettingsFile takes the program folder and an ordered list of configuration folders;
 * SettingsFilePath does the same with the executable's folder and the XDG variables, which
 * ConfigFolders swaps for one test and then restores. ReadSettingsFile yields a Settings whose
 * fields stay unset for a missing, unreadable or special file, WriteSetting returns an empty
 * string on success or a reason, and ApplySettings copies only the set fields onto the caller's
 * image path and hidden flag.
 */
#include "kestivo/settings_file.h"

#include "kestivo/native_files.h"

#include "file_permissions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include <sys/stat.h>

namespace kestivo::settings {
namespace {

using namespace std::string_literals;

// An open failure is an EXPECT, not an ASSERT, because gtest's ASSERT cannot be used in a function
// that returns a value.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// Points the XDG configuration folders somewhere else for one test.
class ConfigFolders {
public:
    // Each variable is replaced for the object's life; the destructor puts back what was there.
    ConfigFolders(const QString& home, const QString& dirs) {
        Set("XDG_CONFIG_HOME", home, home_);
        Set("XDG_CONFIG_DIRS", dirs, dirs_);
    }
    ~ConfigFolders() {
        Restore("XDG_CONFIG_HOME", home_);
        Restore("XDG_CONFIG_DIRS", dirs_);
    }

private:
    // Saves the old value only when the variable was set, so Restore can tell an unset variable
    // from an empty one and unset it again.
    static void Set(const char* name, const QString& value, std::optional<QByteArray>& saved) {
        if (qEnvironmentVariableIsSet(name))
            saved = qgetenv(name);
        qputenv(name, QFile::encodeName(value));
    }
    static void Restore(const char* name, const std::optional<QByteArray>& saved) {
        if (saved)
            qputenv(name, *saved);
        else
            qunsetenv(name);
    }
    // Empty when the variable was unset before the object was made.
    std::optional<QByteArray> home_, dirs_;
};

// Makes `path` inside `root`: a file with a setting, or a folder when the
// name ends in "/".
void Make(const QTemporaryDir& root, const QString& path) {
    // mkpath makes every missing parent too; a trailing "/" asks for a folder only.
    if (path.endsWith(QLatin1Char('/'))) {
        ASSERT_TRUE(QDir(root.path()).mkpath(path));
        return;
    }
    // For a file, its parent folders are made first.
    ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(path).path()));
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16 is the length of "SCREENSHOT = no\n".
    ASSERT_EQ(file.write("SCREENSHOT = no\n"), 16);
}

struct FindCase {
    const char* name;
    std::vector<QString> made; // under one scratch root
    // Expected answer; with nothing found, the answer is still bin/conf.ini.
    QString found;             // relative to that root
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindSettings : public ::testing::TestWithParam<FindCase> {};

// The program lives in "bin"; the configuration folders are "user" and
// "system", in that order.
TEST_P(FindSettings, TakesTheFirstPlaceThatHoldsOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir("bin"));
    for (const QString& path : GetParam().made)
        Make(root, path);
    // Candidates are bin/conf.ini, then kestivo/conf.ini in each configuration folder in order; a
    // conf.ini lying directly in a configuration folder is not taken.
    EXPECT_EQ(
        FindSettingsFile(root.filePath("bin"), {root.filePath("user"), root.filePath("system")}),
        root.filePath(GetParam().found));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindSettings,
    ::testing::Values(FindCase{"beside_the_program_first",
                               {"bin/conf.ini", "user/kestivo/conf.ini", "system/kestivo/conf.ini"},
                               "bin/conf.ini"},
                      // The program's folder comes first: anything of that name
                      // there is what is read, even when it cannot be read.
                      FindCase{"folder_beside_the_program_still_wins",
                               {"bin/conf.ini/", "user/kestivo/conf.ini"},
                               "bin/conf.ini"},
                      FindCase{"user_before_system",
                               {"user/kestivo/conf.ini", "system/kestivo/conf.ini"},
                               "user/kestivo/conf.ini"},
                      FindCase{"system_when_the_user_has_none",
                               {"system/kestivo/conf.ini"},
                               "system/kestivo/conf.ini"},
                      FindCase{"user_folder_of_that_name_is_passed_over",
                               {"user/kestivo/conf.ini/", "system/kestivo/conf.ini"},
                               "system/kestivo/conf.ini"},
                      FindCase{"conf_ini_directly_in_a_config_folder_is_not_ours",
                               {"user/conf.ini"},
                               "bin/conf.ini"},
                      FindCase{"none_anywhere", {}, "bin/conf.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// The XDG variables point into an empty folder, so no configuration copy exists and the path falls
// back to conf.ini in the executable's folder.
TEST(SettingsFile, LiesBesideTheExecutable) {
    QTemporaryDir empty;
    const ConfigFolders folders(empty.filePath("home"), empty.filePath("dirs"));
    EXPECT_EQ(SettingsFilePath(), QCoreApplication::applicationDirPath() + "/conf.ini");
}

// With a copy only in the XDG_CONFIG_DIRS folder that one is found; once the XDG_CONFIG_HOME
// folder also holds one, it comes first.
TEST(SettingsFile, InstalledProgramReadsTheXdgConfigFolders) {
    QTemporaryDir root;
    Make(root, "dirs/kestivo/conf.ini");
    {
        const ConfigFolders folders(root.filePath("home"), root.filePath("dirs"));
        EXPECT_EQ(SettingsFilePath(), root.filePath("dirs/kestivo/conf.ini"));
    }
    Make(root, "home/kestivo/conf.ini");
    const ConfigFolders folders(root.filePath("home"), root.filePath("dirs"));
    EXPECT_EQ(SettingsFilePath(), root.filePath("home/kestivo/conf.ini"));
}

TEST(SettingsFile, ReadsTheFile) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "image_path = /tmp/Shots/\r\nSCREENSHOT = no\r\n");
    // CR LF ends and spaces around "=" are accepted, and "no" sets the button hidden; the
    // lower-case image_path here and IMAGE_PATH in a later test both set imagePath.
    EXPECT_EQ(ReadSettingsFile(path), (Settings{"/tmp/Shots/"s, false}));
}

TEST(SettingsFile, WritingAValueKeepsTheRestOfTheFile) {
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir, "# the shack\r\nimage_path = /tmp/Shots/\r\nAUDIO_INPUT = Rig\r\n");
    // An empty string means success; the next checks show only the AUDIO_INPUT line changed, with
    // the comment, the other line and CR LF ends kept byte for byte.
    ASSERT_EQ(WriteSetting(path, "AUDIO_INPUT", "USB Codec"), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("# the shack\r\nimage_path = /tmp/Shots/\r\nAUDIO_INPUT = USB Codec\r\n"));
    // A missing file is made; nothing else is in the folder after writing.
    const QString fresh = dir.filePath("new.ini");
    // A path that does not exist yet is created holding the setting.
    ASSERT_EQ(WriteSetting(fresh, "AUDIO_INPUT", "Rig"), QString());
    EXPECT_EQ(ReadSettingsFile(fresh).audioInput, "Rig"s);
    // 2 is conf.ini plus new.ini, so no temporary file was left beside either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The settings file is written byte for byte under its own name, also in a
// folder whose name is not UTF-8, and through a link the link stays and the
// file it names gets the value; a file's permissions stay.
struct NamedWriteCase {
    const char* name;
    QByteArray folder; // under the test's folder, as bytes
    // Write through a symlink to the file instead of the file's own name.
    bool throughLink;
};

void PrintTo(const NamedWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsWrittenByName : public ::testing::TestWithParam<NamedWriteCase> {};

TEST_P(SettingsWrittenByName, ReachesTheFileAndKeepsWhatItWas) {
    QTemporaryDir dir;
    // encodeName yields the temporary folder as bytes, and the case's raw folder bytes are
    // appended, so Latin-1 names stay as they are.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + GetParam().folder;
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray target = folder + "/conf.ini";
    QString error;
    ASSERT_TRUE(
        files::WriteWholeFile(files::NameFromBytes(target), "AUDIO_INPUT = Rig\r\n", &error))
        << error.toStdString();
    // 0640 differs from what a new file would get, so keeping it shows the file's permissions
    // survive the write.
    ASSERT_EQ(::chmod(target.constData(), 0640), 0);
    QByteArray written = target;
    if (GetParam().throughLink) {
        written = folder + "/link.ini";
        ASSERT_EQ(::symlink(target.constData(), written.constData()), 0);
    }

    // Writing through the link name must change the target while the link stays a symlink, checked
    // with lstat, and the target keeps 0640.
    EXPECT_EQ(WriteSetting(files::NameFromBytes(written), "AUDIO_INPUT", "USB Codec"), QString());
    EXPECT_EQ(files::ReadWholeFile(files::NameFromBytes(target), 1024, &error),
              QByteArray("AUDIO_INPUT = USB Codec\r\n"))
        << error.toStdString();
    // What was written is read back through the same name.
    EXPECT_EQ(ReadSettingsFile(files::NameFromBytes(written)).audioInput, "USB Codec"s);
    struct stat st {};
    ASSERT_EQ(::lstat(written.constData(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), GetParam().throughLink);
    ASSERT_EQ(::stat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file (and the link) is left in the folder.
    const std::optional<QStringList> left = files::FolderNames(files::NameFromBytes(folder));
    ASSERT_TRUE(left.has_value());
    // Only conf.ini, plus link.ini when a link was made; the names are printed on failure.
    EXPECT_EQ(left->size(), GetParam().throughLink ? 2 : 1) << left->join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, SettingsWrittenByName,
                         ::testing::Values(NamedWriteCase{"utf8_folder", "r\xc3\xa9glages", false},
                                           NamedWriteCase{"latin1_folder", "r\xe9glages", false},
                                           NamedWriteCase{"latin1_folder_through_link",
                                                          "r\xe9glages", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value holding a newline, a folder as the path, and a path under missing folders each give a
// reason, and the earlier value stays.
TEST(SettingsFile, AValueThatCannotBeWrittenIsSaidAndTheFileStays) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "AUDIO_INPUT=Rig\n");
    EXPECT_FALSE(WriteSetting(path, "AUDIO_INPUT", "two\nlines").isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(WriteSetting(dir.filePath("folder"), "AUDIO_INPUT", "x").isEmpty());
    EXPECT_FALSE(WriteSetting(dir.filePath("no/such/conf.ini"), "AUDIO_INPUT", "x").isEmpty());
    EXPECT_EQ(ReadSettingsFile(path).audioInput, "Rig"s);
}

// A missing file and a folder of that name both give a Settings with nothing set, not an error.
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
    // decodeName turns the bytes back into the name that encodeName gave.
    EXPECT_EQ(ReadSettingsFile(QFile::decodeName(fifo)), Settings{});
    // A link to an endless device would be read until memory runs out.
    ASSERT_TRUE(QDir(dir.path()).mkdir("zero"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero/conf.ini")));
    EXPECT_EQ(ReadSettingsFile(dir.filePath("zero/conf.ini")), Settings{});
}

TEST(SettingsFile, UnreadableFileSetsNothing) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "SCREENSHOT=no");
    // Removes every permission bit, so an ordinary user can no longer open the file.
    QFile::setPermissions(path, QFileDevice::Permissions{});
    // Root (CI) reads any file unless its capabilities are dropped.
    const test_support::FilePermissionsHold permissionsHold;
    QFile probe(path);
    // If the file still opens, the case cannot be made here; EveryCaseMustRun decides between
    // failing and skipping, and FAIL returns before the skip.
    if (probe.open(QIODevice::ReadOnly)) {
        if (test_support::EveryCaseMustRun())
            FAIL() << "cannot make an unreadable file here";
        GTEST_SKIP() << "cannot make an unreadable file here";
    }
    EXPECT_EQ(ReadSettingsFile(path), Settings{});
}

// Unset leaves screenshotButtonVisible empty; Shown and Hidden set it true or false.
enum class Button { Unset, Shown, Hidden };

struct ApplyCase {
    const char* name;
    const char* prefix; // nullptr: the file sets no prefix
    Button button;
    // The hidden flag's value before ApplySettings runs.
    bool buttonHiddenBefore;
    QString expectedPath;
    bool expectedHidden;
};

class ApplyTable : public ::testing::TestWithParam<ApplyCase> {};

// imagePath changes only when a prefix is set, even to "" (EmptyPrefix gives ""); hidden becomes
// the opposite of screenshotButtonVisible only when that is set, so NothingSetHiddenStays keeps
// true.
TEST_P(ApplyTable, ChangesOnlyWhatTheFileSets) {
    const ApplyCase& c = GetParam();
    Settings settings;
    if (c.prefix)
        settings.imagePath = c.prefix;
    if (c.button != Button::Unset)
        settings.screenshotButtonVisible = c.button == Button::Shown;
    bool hidden = c.buttonHiddenBefore;
    QString imagePath = QStringLiteral("before/");
    ApplySettings(settings, imagePath, hidden);
    EXPECT_EQ(imagePath, c.expectedPath);
    EXPECT_EQ(hidden, c.expectedHidden);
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
    // The path mixes Latin-1 bytes with a valid UTF-8 é; after reading and applying, every byte
    // must survive, no U+FFFD may appear, and the UTF-8 part must read as é.
    const QString path = WriteFile(dir, "IMAGE_PATH = /home/j\xFCrgen/\xC9t\xE9 \xC3\xA9/\r\n");
    QString imagePath;
    bool hidden = false;
    ApplySettings(ReadSettingsFile(path), imagePath, hidden);
    EXPECT_EQ(files::NameToBytes(imagePath), QByteArray("/home/j\xFCrgen/\xC9t\xE9 \xC3\xA9/"));
    EXPECT_FALSE(imagePath.contains(QChar(0xFFFD)));
    EXPECT_TRUE(imagePath.contains(QString::fromUtf8("\xC3\xA9/")))
        << "the UTF-8 part reads as such";
}

} // namespace
} // namespace kestivo::settings

// One QCoreApplication is made before any test runs, since SettingsFilePath reads the executable's
// folder through it; gtest then takes its own flags.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
