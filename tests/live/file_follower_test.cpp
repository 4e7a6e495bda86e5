#include "kestivo/file_follower.h"
#include "kestivo/pass_file.h"

#include "file_permissions.h"
#include "file_writers.h"
#include "source_log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::live {
namespace {

using test::SourceLog;
using Kind = SourceLog::Event::Kind;
using test::Append;
using test::Replace;
using test::Rewrite;

using namespace std::chrono_literals;

// A short check period keeps the cases quick; they wait on the signals.
constexpr std::chrono::milliseconds kPeriod = 5ms;

// Every case runs twice: with change notifications, and with the periodic
// check alone, as on a file system whose notifications never arrive.
class FollowFile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Configure(follower_);
    }
    void Configure(FileFollower& follower) const {
        follower.setNotificationsEnabled(GetParam());
        follower.setCheckPeriod(kPeriod);
    }
    void TearDown() override {
        follower_.stop();
        // QTemporaryDir passes over names that are not UTF-8; the bytes go here.
        std::filesystem::remove_all(files::NameToBytes(dir_.path()).toStdString());
    }

    QString Following() const { return "following " + path_; }

    QTemporaryDir dir_;
    const QString path_ = QDir(dir_.path()).filePath("rx.txt");
    FileFollower follower_{path_};
    SourceLog log_{follower_};
};

TEST_P(FollowFile, TheFileTextIsANewPassAndAppendsArriveAsTheyAre) {
    Append(path_, "RU2VEZ\n");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
    EXPECT_EQ(log_.passes, 1);
    EXPECT_EQ(follower_.status(), Following());
    EXPECT_EQ(follower_.state(), TextSource::State::Following);

    // A half line shows as it grows; only what was appended arrives.
    const QByteArray pieces[] = {"M2 1A", "2 3F4\n", "S1 80 40", " C0 FF\n"};
    QString expected = "RU2VEZ\n";
    for (const QByteArray& piece : pieces) {
        Append(path_, piece);
        expected += QString::fromUtf8(piece);
        ASSERT_TRUE(log_.waitForText(expected)) << log_.passText.toStdString();
    }
    EXPECT_EQ(log_.passes, 1);
    EXPECT_FALSE(log_.contains(Kind::Text, {}));
}

// The size rule of pass files: a followed file over 64 MB is not read (a
// sparse file: nothing is written to disk), said on the status line; a file
// that grows past it ends its pass there, and one cut down is followed again.
TEST_P(FollowFile, FileOverThePassSizeIsNotRead) {
    const QString tooLarge = path_ + " is larger than 64 MB and is not read, retrying";
    Append(path_, "M2 1A2 3F4\n");
    ASSERT_EQ(::truncate(QFile::encodeName(path_).constData(), kMaxPassFileBytes + 1), 0);
    follower_.start();
    ASSERT_TRUE(log_.waitForStatus(tooLarge));
    EXPECT_EQ(log_.passes, 0);
    EXPECT_EQ(follower_.state(), TextSource::State::Waiting);

    Rewrite(path_, "M2 1A2 3F4\n");
    ASSERT_TRUE(log_.waitForText("M2 1A2 3F4\n"));
    EXPECT_EQ(log_.passes, 1);
    ASSERT_EQ(::truncate(QFile::encodeName(path_).constData(), kMaxPassFileBytes + 1), 0);
    ASSERT_TRUE(log_.waitForStatus(tooLarge));
    EXPECT_EQ(log_.passText, "M2 1A2 3F4\n"); // nothing of the rest arrived
}

TEST_P(FollowFile, OneCharacterPerWrite) {
    Append(path_, "");
    follower_.start();
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 1; }));
    const QString text = "RU2VEZ M2 1A2 3F4 S1 80 40 C0 FF";
    QString expected;
    for (QChar c : text) {
        Append(path_, QString(c).toUtf8());
        expected += c;
        ASSERT_TRUE(log_.waitForText(expected));
    }
    EXPECT_EQ(log_.passes, 1);
}

// A character cut between two reads waits for its rest: never U+FFFD.
TEST_P(FollowFile, Utf8SequenceCutBetweenReads) {
    Append(path_, "A\xC3");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("A"));
    Append(path_, "\xA9"
                  "B\xE2\x82");
    ASSERT_TRUE(log_.waitForText(QString::fromUtf8("A\xC3\xA9"
                                                   "B")));
    Append(path_, "\xAC");
    ASSERT_TRUE(log_.waitForText(QString::fromUtf8("A\xC3\xA9"
                                                   "B\xE2\x82\xAC")));
    EXPECT_FALSE(log_.passText.contains(QChar(0xFFFD)));
}

TEST_P(FollowFile, ByteOrderMarkIsNoText) {
    Append(path_, "\xEF\xBB\xBFRU2VEZ\n");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
}

TEST_P(FollowFile, TruncatedFileStartsANewPass) {
    Append(path_, "M2 1A2 3F4\nS1 80 40 C0 FF\n");
    follower_.start();
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 1; }));

    Rewrite(path_, "DA2ROV\n"); // shorter than before
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "DA2ROV\n");

    Rewrite(path_, ""); // emptied, then written again
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 3; }));
    EXPECT_EQ(log_.passText, "");
    Append(path_, "M4 003 01F\n");
    ASSERT_TRUE(log_.waitForText("M4 003 01F\n"));
    EXPECT_EQ(log_.passes, 3);
}

// Truncated and written again past the old length between two checks: the
// size alone looks like an append, the bytes before it tell otherwise.
TEST_P(FollowFile, FileWrittenAgainPastTheOldLengthStartsANewPass) {
    Append(path_, "RU2VEZ\n");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
    Rewrite(path_, "DA2ROV\nM6 000 012 3\n");
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "DA2ROV\nM6 000 012 3\n");
}

TEST_P(FollowFile, RotationStartsANewPassAfterTheOldFilesLastAppends) {
    Append(path_, "RU2VEZ\n");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));

    // The writer appends to the old file, the rotation moves it away and a
    // new file takes its place, all before the follower looks again.
    Append(path_, "M2 1A2 3F4\n");
    ASSERT_EQ(::rename(files::NameToBytes(path_).constData(),
                       files::NameToBytes(path_ + ".1").constData()),
              0);
    Append(path_, "DA2ROV\n");
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "DA2ROV\n");
    ASSERT_GE(log_.events.size(), 2);
    EXPECT_TRUE(log_.contains(Kind::Text, "M2 1A2 3F4\n"));
    EXPECT_EQ(log_.events.last().kind, Kind::NewPass);

    // The new file is followed, the old one no longer.
    Append(path_ + ".1", "S2 9A\n");
    Append(path_, "S1 80\n");
    ASSERT_TRUE(log_.waitForText("DA2ROV\nS1 80\n"));
    EXPECT_FALSE(log_.contains(Kind::Text, "S2 9A\n"));
}

TEST_P(FollowFile, ReplacedByRenameStartsANewPass) {
    Append(path_, "RU2VEZ\nM2 1A2 3F4\n");
    follower_.start();
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 1; }));
    Replace(path_, "RU2VEZ\nM2 1A2 3F4\nS1 80\n"); // longer, same start, another file
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "RU2VEZ\nM2 1A2 3F4\nS1 80\n");
}

TEST_P(FollowFile, WaitsForAMissingFile) {
    follower_.start();
    ASSERT_TRUE(log_.waitForStatus("waiting for " + path_));
    EXPECT_EQ(follower_.state(), TextSource::State::Waiting);
    EXPECT_EQ(log_.passes, 0);

    Append(path_, "RU2VEZ\n");
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
    EXPECT_EQ(log_.passes, 1);
    EXPECT_EQ(follower_.status(), Following());

    // Deleted: waits again; what comes back is a new pass.
    ASSERT_EQ(::unlink(files::NameToBytes(path_).constData()), 0);
    ASSERT_TRUE(log_.waitForStatus("waiting for " + path_));
    Append(path_, "DA2ROV\n");
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "DA2ROV\n");
}

// The name reaches the system byte for byte: a name that is not UTF-8 (an
// ISO 8859-1 folder from an old system) is followed like any other.
TEST_P(FollowFile, FollowsTheFileOfItsExactName) {
    struct Name {
        const char* what;
        QByteArray bytes;
    };
    const Name names[] = {
        {"ascii", "rx2.txt"},
        {"utf-8", "r\xC3\xA9"
                  "ception.txt"},
        {"iso-8859-1", "r\xE9"
                       "ception.txt"},
        {"iso-8859-1 folder", "\xC9t\xE9/rx.txt"},
    };
    ASSERT_EQ(::mkdir((files::NameToBytes(dir_.path()) + "/\xC9t\xE9").constData(), 0755), 0);
    for (const Name& name : names) {
        SCOPED_TRACE(name.what);
        const QString path =
            files::NameFromBytes(files::NameToBytes(dir_.path()) + '/' + name.bytes);
        Append(path, "RU2VEZ\n");
        FileFollower follower(path);
        Configure(follower);
        SourceLog log(follower);
        follower.start();
        ASSERT_TRUE(log.waitForText("RU2VEZ\n")) << follower.status().toStdString();
        Append(path, "M2 1A2 3F4\n");
        ASSERT_TRUE(log.waitForText("RU2VEZ\nM2 1A2 3F4\n"));
        EXPECT_EQ(follower.status(), "following " + path);
        follower.stop();
    }
}

TEST_P(FollowFile, WaitsForAMissingFolder) {
    const QString path = QDir(dir_.path()).filePath("later/rx.txt");
    FileFollower follower(path);
    Configure(follower);
    SourceLog log(follower);
    follower.start();
    ASSERT_TRUE(log.waitForStatus("waiting for " + path));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("later"));
    Append(path, "S1 80\n");
    ASSERT_TRUE(log.waitForText("S1 80\n"));
}

TEST_P(FollowFile, AFolderInThePlaceOfTheFileIsWaitedOut) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("rx.txt"));
    follower_.start();
    ASSERT_TRUE(log_.waitForStatus(path_ + " is not a file, retrying"));
    EXPECT_EQ(follower_.state(), TextSource::State::Waiting);
    ASSERT_TRUE(QDir(dir_.path()).rmdir("rx.txt"));
    Append(path_, "M6 000 012 3\n");
    ASSERT_TRUE(log_.waitForText("M6 000 012 3\n"));
}

TEST_P(FollowFile, NothingArrivesAfterStop) {
    Append(path_, "RU2VEZ\n");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
    follower_.stop();
    EXPECT_EQ(follower_.state(), TextSource::State::Stopped);
    EXPECT_EQ(follower_.status(), "");
    const qsizetype events = log_.events.size();
    Append(path_, "M2 1A2 3F4\n");
    Rewrite(path_, "");
    // Forty check periods without a signal.
    EXPECT_FALSE(log_.waitFor([&] { return log_.events.size() > events; }, 40 * kPeriod));

    // Started again, the file's text is a new pass.
    Append(path_, "DA2ROV\n");
    follower_.start();
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passText, "DA2ROV\n");
}

// Log rotation that renames the file and makes the new one later: the
// writer goes on appending to the renamed file meanwhile, and that text still
// arrives; once another file takes the path, the old one is read to its end.
TEST_P(FollowFile, RenamedFileIsReadToItsEndBeforeTheNewOne) {
    Append(path_, "RU2VEZ\n");
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
    const QString old = path_ + ".1";
    ASSERT_EQ(::rename(files::NameToBytes(path_).constData(), files::NameToBytes(old).constData()),
              0);
    ASSERT_TRUE(log_.waitForStatus("waiting for " + path_));
    Append(old, "M2 1A2 3F4\n");
    ASSERT_TRUE(log_.waitForText("RU2VEZ\nM2 1A2 3F4\n"));

    // Its last line, and the new file, before the follower looks again.
    Append(old, "S1 80 40 C0 FF\n");
    Append(path_, "DA2ROV\n");
    ASSERT_TRUE(log_.waitFor([&] { return log_.passes == 2; }));
    EXPECT_EQ(log_.passTexts(), QStringList({"RU2VEZ\nM2 1A2 3F4\nS1 80 40 C0 FF\n", "DA2ROV\n"}));
    EXPECT_EQ(follower_.status(), Following());

    // The old file is no longer followed.
    Append(old, "S2 9A\n");
    Append(path_, "M4 003 01F\n");
    ASSERT_TRUE(log_.waitForText("DA2ROV\nM4 003 01F\n"));
    EXPECT_EQ(log_.passes, 2);
}

// A FIFO is one stream: its text arrives as it is written, whether one
// writer keeps it open across pauses or writers open and close it in turn,
// and no writer ever finds it without a reader (SIGPIPE would end it).
TEST_P(FollowFile, APipeIsReadAsAStreamItsWritersNeverLoseTheReader) {
    ASSERT_EQ(::mkfifo(files::NameToBytes(path_).constData(), 0600), 0);
    follower_.start();
    ASSERT_TRUE(log_.waitForStatus(Following()));
    QProcess writer;
    QSignalSpy writerDone(&writer, &QProcess::finished);
    writer.start("/bin/sh", {"-c",
                             "exec 3>\"$1\" || exit 3\n"
                             "for line in RU2VEZ 'M2 1A2 3F4' 'S1 80 40 C0 FF'; do\n"
                             "  printf '%s\\n' \"$line\" >&3 || exit 4; sleep 0.05\n"
                             "done\n"
                             "exec 3>&-\n"
                             "printf 'M4 003' > \"$1\" || exit 5; sleep 0.05\n"
                             "printf ' 01F\\n' > \"$1\" || exit 6\n",
                             "writer", path_});
    ASSERT_TRUE(writer.waitForStarted());
    ASSERT_TRUE(log_.waitForText("RU2VEZ\nM2 1A2 3F4\nS1 80 40 C0 FF\nM4 003 01F\n"))
        << log_.passText.toStdString();
    ASSERT_TRUE(!writerDone.isEmpty() || writerDone.wait(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(log_.passes, 1);
    EXPECT_EQ(follower_.status(), Following());
    EXPECT_EQ(follower_.state(), TextSource::State::Following);

    // A writer after a quiet spell is still heard.
    QProcess late;
    QSignalSpy lateDone(&late, &QProcess::finished);
    late.start("/bin/sh", {"-c", "printf 'DA2ROV\\n' > \"$1\"", "late", path_});
    ASSERT_TRUE(log_.waitForText("RU2VEZ\nM2 1A2 3F4\nS1 80 40 C0 FF\nM4 003 01F\nDA2ROV\n"));
    ASSERT_TRUE(!lateDone.isEmpty() || lateDone.wait(10000));
    EXPECT_EQ(late.exitCode(), 0);
}

// A FIFO that may only be read is read as well: its writers, one keeping it
// open across a pause and then one that opens and closes it, are heard and
// never find it without a reader.
TEST_P(FollowFile, APipeThatMayOnlyBeReadIsReadToo) {
    ASSERT_EQ(::mkfifo(files::NameToBytes(path_).constData(), 0444), 0);
    // Root (CI) opens it for writing unless its capabilities are dropped;
    // the writers are other processes and keep theirs.
    const test_support::FilePermissionsHold permissionsHold;
    if (const int probe = ::open(files::NameToBytes(path_).constData(), O_RDWR | O_NONBLOCK);
        probe >= 0) {
        ::close(probe);
        if (test_support::EveryCaseMustRun())
            FAIL() << "cannot make a FIFO that may only be read here";
        GTEST_SKIP() << "cannot make a FIFO that may only be read here";
    }
    follower_.start();
    ASSERT_TRUE(log_.waitForStatus(Following()));
    QProcess writer;
    QSignalSpy writerDone(&writer, &QProcess::finished);
    writer.start("/bin/sh", {"-c",
                             "exec 3>\"$1\" || exit 3\n"
                             "printf 'RU2VEZ\\n' >&3 || exit 4; sleep 0.05\n"
                             "printf 'M2 1A2 3F4\\n' >&3 || exit 5\n"
                             "exec 3>&-; sleep 0.05\n"
                             "printf 'S1 80 40 C0 FF\\n' > \"$1\" || exit 6\n",
                             "writer", path_});
    ASSERT_TRUE(log_.waitForText("RU2VEZ\nM2 1A2 3F4\nS1 80 40 C0 FF\n"))
        << log_.passText.toStdString();
    ASSERT_TRUE(!writerDone.isEmpty() || writerDone.wait(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(log_.passes, 1);
}

// Bytes that are not text (what binary files are full of) never reach the
// pass unsaid: they are left out and the status line counts them, as for a
// pass file that is opened.
TEST_P(FollowFile, BytesThatAreNotTextAreLeftOutAndSaid) {
    Append(path_, QByteArray("RU2VEZ\n\0\x01", 9));
    follower_.start();
    ASSERT_TRUE(log_.waitForText("RU2VEZ\n"));
    EXPECT_EQ(follower_.status(), Following() + "; 2 bytes were not text, left out");
    Append(path_, "M2 1A2\x1B 3F4\n");
    ASSERT_TRUE(log_.waitForText("RU2VEZ\nM2 1A2 3F4\n"));
    EXPECT_EQ(follower_.status(), Following() + "; 3 bytes were not text, left out");
    // Tab, form feed and line breaks are text.
    Append(path_, "S1\t80\f\r\n");
    ASSERT_TRUE(log_.waitForText("RU2VEZ\nM2 1A2 3F4\nS1\t80\f\r\n"));
    EXPECT_EQ(follower_.status(), Following() + "; 3 bytes were not text, left out");
    EXPECT_EQ(log_.passes, 1);
}

INSTANTIATE_TEST_SUITE_P(Notifications, FollowFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithNotifications" : "PeriodicCheckOnly";
                         });

} // namespace
} // namespace kestivo::live
