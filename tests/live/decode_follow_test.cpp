// kestivo-decode --follow, the real program: a file written the way CW
// decoders write it (a character at a time, open-append-close), truncated,
// and the ways following ends (SIGINT, SIGTERM, SIGHUP, the reader going away).
#include "file_writers.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>

namespace kestivo::live {
namespace {

using test::Append;
using test::Rewrite;

constexpr auto kWait = std::chrono::seconds(10);

class DecodeFollow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("rx.txt");
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
    }

    void Start(const QStringList& arguments) {
        program_.start(QStringLiteral(KESTIVO_DECODE), arguments);
        ASSERT_TRUE(program_.waitForStarted());
    }
    // Reads standard output (error) until `text` is in it; false after kWait.
    bool WaitForOutput(const QByteArray& text) {
        return WaitFor(out_, text, [this] { return program_.readAllStandardOutput(); });
    }
    bool WaitForError(const QByteArray& text) {
        return WaitFor(err_, text, [this] { return program_.readAllStandardError(); });
    }
    template <typename Read> bool WaitFor(QByteArray& seen, const QByteArray& text, Read read) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!seen.contains(text)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            program_.waitForReadyRead(100);
            seen += read();
        }
        return true;
    }
    void Finish() {
        ASSERT_TRUE(program_.waitForFinished(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kWait).count())));
        out_ += program_.readAllStandardOutput();
        err_ += program_.readAllStandardError();
    }

    QTemporaryDir dir_;
    QString path_;
    QProcess program_;
    QByteArray out_;
    QByteArray err_;
};

TEST_F(DecodeFollow, PrintsRecordsAsAPerCharacterWriterAppendsAndAfterATruncation) {
    program_.setProcessChannelMode(QProcess::SeparateChannels);
    Start({"--follow", path_});
    // The file does not exist yet.
    ASSERT_TRUE(WaitForError("waiting for"));
    for (const char c : QByteArray("RU2VEZ M2 1A2 3F4 = S1 52 C4 2A 30\n"))
        Append(path_, QByteArray(1, c));
    ASSERT_TRUE(WaitForOutput(",S1,1,1.6015625,4.01408,0.86016,0.98304\n")) << out_.constData();
    EXPECT_TRUE(out_.startsWith("received_utc,tag,record,field0,field1,field2,field3\n"));
    EXPECT_TRUE(out_.contains(",M2,1,418,1012,0,0\n"));
    // Truncated and written again: a new pass, whose records count from 1.
    Rewrite(path_, "M2 1A2 40C\n");
    ASSERT_TRUE(WaitForOutput(",M2,1,418,1036,0,0\n")) << out_.constData();
    EXPECT_EQ(out_.count(",M2,1,"), 2);
    EXPECT_EQ(out_.count(",M2,2,"), 0);
}

// The received_utc of the first JSON record of `tag` in `out`.
QByteArray TimeOf(const QByteArray& out, const QByteArray& tag) {
    for (const QByteArray& line : out.split('\n'))
        if (line.contains("\"tag\": \"" + tag + "\""))
            return line.mid(line.indexOf("\"received_utc\": \"") + 17, 24);
    return {};
}

// Each signal that ends following: status 0, nothing said but the
// follower's status, and the half line that was pending decoded and printed
// with the time it arrived, not the time following ended.
struct EndCase {
    const char* name;
    std::function<void(QProcess&)> end;
};

class DecodeFollowEnd : public DecodeFollow, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DecodeFollowEnd, EndsCleanly) {
    // The last "D" may begin "DA2ROV": the line is held until following ends.
    Append(path_, "M2 1A2 3F4\nM6 0A1 3F2 D");
    Start({"--json", "--follow", path_});
    ASSERT_TRUE(WaitForOutput("\"tag\": \"M2\", \"record\": 1, \"fields\": [418, 1012, 0, 0]}\n"));
    GetParam().end(program_);
    Finish();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0) << err_.constData();
    EXPECT_FALSE(err_.contains("cannot")) << err_.constData();
    EXPECT_TRUE(out_.contains("\"tag\": \"M6\", \"record\": 1, \"fields\": [161, 1010, 13, 0]}\n"))
        << out_.constData();
    // Both lines were read at once.
    EXPECT_FALSE(TimeOf(out_, "M2").isEmpty()) << out_.constData();
    EXPECT_EQ(TimeOf(out_, "M6"), TimeOf(out_, "M2")) << out_.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DecodeFollowEnd,
    ::testing::Values(
        EndCase{"sigint", [](QProcess& p) { ::kill(static_cast<pid_t>(p.processId()), SIGINT); }},
        EndCase{"sigterm", [](QProcess& p) { p.terminate(); }},
        // A closed terminal or session.
        EndCase{"sighup", [](QProcess& p) { ::kill(static_cast<pid_t>(p.processId()), SIGHUP); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader of standard output goes away while nothing more arrives: the
// program notices without a write and ends, status 0 and nothing said.
TEST_F(DecodeFollow, EndsQuietlyWhenTheReaderGoesAway) {
    // No file: the header is the only line ever written.
    QProcess reader;
    program_.setStandardOutputProcess(&reader);
    reader.start(QStringLiteral("head"), {"-n", "1"});
    Start({"--follow", path_});
    ASSERT_TRUE(reader.waitForFinished(10000));
    Finish();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0) << err_.constData();
    EXPECT_FALSE(err_.contains("cannot")) << err_.constData();
}

} // namespace
} // namespace kestivo::live
