// File names kept byte for byte, and files read and written whole.
#include "kestivo/native_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::files {
namespace {

// utf8 says whether bytes are valid UTF-8, and so whether the name must equal a plain UTF-8
// decoding.
struct NameCase {
    const char* name;
    QByteArray bytes;
    bool utf8;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class Names : public ::testing::TestWithParam<NameCase> {};

// Any bytes must round-trip through NameFromBytes and NameToBytes. Valid UTF-8 must decode as
// usual; other bytes must not become U+FFFD, which would lose them, and so the name must differ
// from fromUtf8's result, which does replace them.
TEST_P(Names, KeepEveryByte) {
    const NameCase& c = GetParam();
    const QString name = NameFromBytes(c.bytes);
    EXPECT_EQ(NameToBytes(name), c.bytes);
    if (c.utf8) {
        EXPECT_EQ(name, QString::fromUtf8(c.bytes));
    } else {
        EXPECT_FALSE(name.contains(QChar(0xFFFD))) << "a lost byte";
        EXPECT_NE(name, QString::fromUtf8(c.bytes));
    }
}

// Overlong, EncodedSurrogate and AboveTheLastCodePoint look like sequences but are forms UTF-8
// forbids, so each must take the escaped path.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Names,
    ::testing::Values(NameCase{"Ascii", "/tmp/Sat Shots/x", true},
                      NameCase{"Utf8TwoBytes", "/home/j\xC3\xBCrgen/", true},
                      NameCase{"Utf8FourBytes", "/shots/\xF0\x9F\x93\xB7/", true},
                      // The second half of this pair lies where escaped bytes go.
                      NameCase{"PairThenLatin1", "\xF0\x9F\x93\xB7\xFC", false},
                      NameCase{"Latin1", "/home/j\xFCrgen/\xE9t\xE9/", false},
                      NameCase{"SequenceCutShort", "a\xC3", false},
                      NameCase{"Overlong", "/\xE0\x80\xAF/", false},
                      NameCase{"EncodedSurrogate", "\xED\xA0\x80", false},
                      NameCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", false},
                      NameCase{"ValidThenInvalid", "\xC3\xA9\xFF\xFE", false},
                      NameCase{"ContinuationAlone", "\x80x\xBF", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// All 65536 two-byte names, every lead byte with every following byte, must round-trip; the
// message names the failing pair.
TEST(Names, EveryPairOfBytesComesBack) {
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const QByteArray bytes{char(first), char(second)};
            ASSERT_EQ(NameToBytes(NameFromBytes(bytes)), bytes) << first << " " << second;
        }
}

class Files : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // QTemporaryDir passes over names that are not UTF-8; the bytes go here.
    void TearDown() override {
        std::filesystem::remove_all(NameToBytes(dir_.path()).toStdString());
    }
    // Takes UTF-8 names only; tests needing other bytes build names from NameToBytes(dir_.path())
    // instead.
    QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // Includes hidden and system entries, so a temporary file left beside the target would show.
    QStringList Entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // "(none)" stands for a file that cannot be opened, so a missing file never equals real
    // content.
    static QByteArray Content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    QTemporaryDir dir_;
};

// A second, much shorter write must leave only the new bytes, not the tail of the 100000, change
// the stamp, and leave no other entry.
TEST_F(Files, WriteReplacesWhole) {
    const QString name = Path("shot.bmp");
    QString error;
    ASSERT_TRUE(WriteWholeFile(name, QByteArray(100000, 'a'), &error)) << error.toStdString();
    const auto first = Stamp(name);
    ASSERT_TRUE(WriteWholeFile(name, QByteArray("short"), &error)) << error.toStdString();
    EXPECT_EQ(Content(name), QByteArray("short"));
    EXPECT_NE(Stamp(name), first);
    EXPECT_EQ(Entries(), QStringList{"shot.bmp"});
}

// A lowered soft file size limit stands in for a full disk (no privileges
// needed, root included); the signal for a write past it is ignored.
class WritePastTheLimit : public Files, public ::testing::WithParamInterface<rlim_t> {};

// Lowers the soft limit only around the one write and ignores SIGXFSZ, so the write fails with an
// error instead of ending the process; both are restored before the checks. Limits 0, 4096 and
// 19999 fail at the first byte, part-way, and one byte short of the 20000 written.
TEST_P(WritePastTheLimit, FailsAndLeavesTheEarlierFile) {
    const QString name = Path("shot.png");
    ASSERT_TRUE(WriteWholeFile(name, QByteArray("earlier"), nullptr));
    const QByteArray data(20000, 'n');
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = GetParam();
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    QString error;
    const bool written = WriteWholeFile(name, data, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Content(name), QByteArray("earlier"));
    EXPECT_EQ(Entries(), QStringList{"shot.png"}) << "a part-written file was left";
}

INSTANTIATE_TEST_SUITE_P(Limits, WritePastTheLimit,
                         ::testing::Values(rlim_t{0}, rlim_t{4096}, rlim_t{19999}));

// Neither a missing parent folder nor a folder of the target's name may be written, and that
// folder must stay a folder.
TEST_F(Files, WriteIntoNoFolderOrOverAFolderFails) {
    QString error;
    EXPECT_FALSE(WriteWholeFile(Path("missing/shot.bmp"), QByteArray("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.bmp"));
    EXPECT_FALSE(WriteWholeFile(Path("taken.bmp"), QByteArray("x"), &error));
    EXPECT_EQ(Entries(), QStringList{"taken.bmp"});
    EXPECT_TRUE(QFileInfo(Path("taken.bmp")).isDir());
}

TEST_F(Files, ReadsRegularFilesWholeOnly) {
    QString error;
    ASSERT_TRUE(WriteWholeFile(Path("a.bmp"), QByteArray("0123456789"), nullptr));
    // The size limit includes its value: ten bytes read with a limit of 10 but not of 9.
    EXPECT_EQ(ReadWholeFile(Path("a.bmp"), 10, &error), QByteArray("0123456789"));
    EXPECT_EQ(ReadWholeFile(Path("a.bmp"), 9, &error), std::nullopt);
    EXPECT_TRUE(error.contains("larger")) << error.toStdString();

    EXPECT_EQ(ReadWholeFile(Path("none.bmp"), 10, &error), std::nullopt);
    // A missing file gives this exact text, not merely some reason.
    EXPECT_EQ(error, QStringLiteral("no such file"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.bmp"));
    EXPECT_EQ(ReadWholeFile(Path("folder.bmp"), 10, &error), std::nullopt);
    EXPECT_TRUE(error.contains("folder")) << error.toStdString();
    // A pipe without a writer would block an ordinary open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.bmp")).constData(), 0600), 0);
    // A FIFO must be refused by its kind instead of blocking on an open while no writer exists.
    EXPECT_EQ(ReadWholeFile(Path("pipe.bmp"), 10, &error), std::nullopt);
    EXPECT_TRUE(error.contains("regular")) << error.toStdString();
}

// What a name leads to, the same through its bytes as through an open file.
TEST_F(Files, StampsSayWhatANameLeadsTo) {
    // Taken as bytes so names that are not UTF-8 can be built below it.
    const QByteArray top = NameToBytes(dir_.path());
    // The literal is split so the hex escape ends after E9; "\xE9cu" would read the c as one more
    // hex digit.
    ASSERT_TRUE(WriteWholeFile(NameFromBytes(top + "/r\xE9"
                                                   "cu.txt"),
                               QByteArray("RU2VEZ"), nullptr));
    ASSERT_EQ(::mkdir(top + "/\xC9t\xE9", 0755), 0);
    ASSERT_EQ(::mkfifo(top + "/pipe", 0600), 0);
    // kind empty means Stamp must return nothing and set error to the errno given.
    struct Case {
        const char* what;
        QByteArray name;
        std::optional<FileKind> kind; // none: no stamp
        int error;
    };
    const Case cases[] = {
        {"non-UTF-8 file",
         "/r\xE9"
         "cu.txt",
         FileKind::Regular, 0},
        {"non-UTF-8 folder", "/\xC9t\xE9", FileKind::Folder, 0},
        {"pipe", "/pipe", FileKind::Other, 0},
        {"missing", "/none.txt", std::nullopt, ENOENT},
        {"below a file",
         "/r\xE9"
         "cu.txt/x",
         std::nullopt, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int error = 0;
        const QString name = NameFromBytes(top + c.name);
        const auto stamp = Stamp(name, &error);
        ASSERT_EQ(stamp.has_value(), c.kind.has_value());
        if (!stamp) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(stamp->kind, *c.kind);
        // OpenToRead must open the FIFO without blocking, and the stamp read from the descriptor
        // must equal the one read by name, for each kind.
        const int fd = OpenToRead(name); // a pipe does not block it
        ASSERT_GE(fd, 0);
        EXPECT_EQ(StampOf(fd), stamp);
        ::close(fd);
    }
    const auto file = Stamp(NameFromBytes(top + "/r\xE9"
                                                "cu.txt"));
    ASSERT_TRUE(file);
    // size counts the 6 bytes written.
    EXPECT_EQ(file->size, 6);
}

// True through a symlink and a hard link to one file, false for another file with equal content,
// and false for a missing name even against itself.
TEST_F(Files, SameFileThroughLinks) {
    ASSERT_TRUE(WriteWholeFile(Path("a.png"), QByteArray("a"), nullptr));
    ASSERT_TRUE(WriteWholeFile(Path("b.png"), QByteArray("a"), nullptr));
    ASSERT_TRUE(QFile::link(Path("a.png"), Path("soft.bmp")));
    ASSERT_EQ(::link(QFile::encodeName(Path("a.png")).constData(),
                     QFile::encodeName(Path("hard.bmp")).constData()),
              0);
    EXPECT_TRUE(SameFile(Path("a.png"), Path("a.png")));
    EXPECT_TRUE(SameFile(Path("soft.bmp"), Path("a.png")));
    EXPECT_TRUE(SameFile(Path("hard.bmp"), Path("a.png")));
    EXPECT_FALSE(SameFile(Path("b.png"), Path("a.png")));
    EXPECT_FALSE(SameFile(Path("none.png"), Path("none.png")));
}

// A folder's names come back as the bytes they are, each one naming its
// file again; a folder that is not there says why.
TEST_F(Files, FolderNamesAreTheBytesOfEachName) {
    const QByteArray top = NameToBytes(dir_.path());
    // Includes a Latin-1 name, a UTF-8 one, a dot file and a lone 0xFF byte; each file holds its
    // own name as content.
    const QList<QByteArray> names{"pass-\xE9t\xE9.txt", "r\xC3\xA9sum\xC3\xA9", ".hidden", "\xFF"};
    for (const QByteArray& name : names)
        ASSERT_TRUE(WriteWholeFile(NameFromBytes(top + '/' + name), name, nullptr));
    ASSERT_EQ(::mkdir(top + "/sub\xE9", 0755), 0);

    std::optional<QStringList> listed = FolderNames(dir_.path());
    ASSERT_TRUE(listed);
    QList<QByteArray> bytes;
    for (const QString& name : *listed) {
        bytes << NameToBytes(name);
        // The folder is left out of the read check; every file must read back, through the
        // returned name, the bytes of that name.
        if (bytes.back() != "sub\xE9") {
            EXPECT_EQ(ReadWholeFile(dir_.path() + '/' + name, 100, nullptr), bytes.back());
        }
    }
    // Both lists are sorted because the listing order is not fixed.
    std::sort(bytes.begin(), bytes.end());
    QList<QByteArray> expected = names;
    expected << "sub\xE9";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bytes, expected);

    QString error;
    // A missing folder gives no list and a reason.
    EXPECT_FALSE(FolderNames(NameFromBytes(top + "/none\xE9"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace kestivo::files
