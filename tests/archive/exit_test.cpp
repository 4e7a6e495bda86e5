// The end of the program while the archive is away: every pass that the
// writer has not confirmed comes back to the caller, whether it waits in the
// queue or is being written, and stopping the writer never waits for a
// database that hangs. An archive file deleted under a running writer is
// made anew.
#include "archive_test_support.h"

#include "kestivo/archive/archive_end.h"
#include "kestivo/archive/archive_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kestivo::archive {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveTest;
using testing::PassText;
using testing::QuickConfig;
using testing::TypedPass;
using testing::WaitFor;

const QString kSample = PassText({"RU2VEZ", "M2 1A2 3F4", "S1 52 C4 2A 30"});
const QString kMore = QStringLiteral("\r\nS1 60 C0 3E 36");

class Exit : public ArchiveTest {
protected:
    // Another session takes the write lock of the archive and keeps it.
    void HoldWriteLock() {
        if (GetParam() == Engine::Sqlite) {
            Exec(QStringLiteral("BEGIN EXCLUSIVE"));
        } else {
            Exec(QStringLiteral("BEGIN"));
            Exec(QStringLiteral("LOCK TABLE passes IN ACCESS EXCLUSIVE MODE"));
        }
    }
    void ReleaseWriteLock() { Exec(QStringLiteral("ROLLBACK")); }
};

// The writer waits for the lock longer than the flush: the pass it holds in
// its hands is not in the archive and must come back.
TEST_P(Exit, APassWaitingForALockComesBack) {
    Probe();
    CloseProbe();
    WriterConfig config = QuickConfig(location_);
    config.connection.busyTimeoutMs = 10000;
    ArchiveWriter writer(config);
    HoldWriteLock();
    const PassSnapshot pass = TypedPass(kSample);
    writer.Submit(pass);
    EXPECT_FALSE(writer.Flush(300ms));
    const QList<PassSnapshot> unwritten = writer.TakeUnwritten();
    ASSERT_EQ(unwritten.size(), 1);
    EXPECT_EQ(unwritten.front().key, pass.key);
    EXPECT_EQ(unwritten.front().text, pass.text);
    ReleaseWriteLock();
}

// Of several versions of a pass, the newest one not confirmed comes back;
// a pass confirmed meanwhile does not.
TEST_P(Exit, OnlyTheNewestUnconfirmedVersionComesBack) {
    Probe();
    CloseProbe();
    ArchiveWriter writer(QuickConfig(location_));
    QSignalSpy archived(&writer, &ArchiveWriter::PassArchived);
    PassSnapshot written = TypedPass(kSample);
    writer.Submit(written);
    ASSERT_TRUE(writer.Flush(20s));
    HoldWriteLock();
    PassSnapshot pass = TypedPass(kSample);
    writer.Submit(pass);
    pass.text += kMore;
    writer.Submit(pass);
    EXPECT_FALSE(writer.Flush(300ms));
    const QList<PassSnapshot> unwritten = writer.TakeUnwritten();
    ASSERT_EQ(unwritten.size(), 1);
    EXPECT_EQ(unwritten.front().text, pass.text);
    EXPECT_TRUE(writer.TakeUnwritten().isEmpty()) << "taken twice";
    ReleaseWriteLock();
}

INSTANTIATE_TEST_SUITE_P(Engines, Exit, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         testing::EngineName);

// ---- a server that hangs with the writer's connection open

class FrozenServer : public Exit {};

TEST_P(FrozenServer, NeitherHoldsTheEndNorLosesThePass) {
    testing::ThrowawayPostgres& server = *testing::SharedPostgres();
    auto writer = std::make_unique<ArchiveWriter>(QuickConfig(location_));
    PassSnapshot pass = TypedPass(kSample);
    writer->Submit(pass);
    ASSERT_TRUE(writer->Flush(20s));

    ASSERT_TRUE(server.Freeze()) << server.Error().toStdString();
    pass.text += kMore;
    writer->Submit(pass);
    EXPECT_FALSE(writer->Flush(300ms));
    const QList<PassSnapshot> unwritten = writer->TakeUnwritten();
    ASSERT_EQ(unwritten.size(), 1);
    EXPECT_EQ(unwritten.front().text, pass.text);

    // The writer thread is stuck in the server's client library; ending the
    // writer leaves it behind instead of waiting for it.
    const int leftBefore = ThreadsLeftBehind();
    QElapsedTimer ending;
    ending.start();
    writer.reset();
    EXPECT_LT(ending.elapsed(), 5000);
    EXPECT_EQ(ThreadsLeftBehind(), leftBefore + 1);
    // Once the server answers, the thread ends and cleans up after itself.
    ASSERT_TRUE(server.Thaw()) << server.Error().toStdString();
    EXPECT_TRUE(WaitFor([&] { return ThreadsLeftBehind() == leftBefore; }));
}

INSTANTIATE_TEST_SUITE_P(Engine, FrozenServer, ::testing::Values(Engine::PostgreSql),
                         testing::EngineName);

// ---- a PostgreSQL address where something listens and never answers

// How the silent end of the line behaves.
enum class Silence { AcceptsAndKeepsQuiet, NeverAccepts };

class SilentServer : public ::testing::TestWithParam<Silence> {};

// The program's own writer settings (a connection attempt may take 5 s) and
// a short end budget: the pass the writer could not write lands in the
// unarchived folder within the budget, the connection attempt left behind.
TEST_P(SilentServer, ThePassIsKeptAsideAndTheEndDoesNotWait) {
    QTcpServer accepting;
    std::vector<QTcpSocket*> held; // accepted and never written to
    int listening = -1;
    int port = 0;
    if (GetParam() == Silence::AcceptsAndKeepsQuiet) {
        ASSERT_TRUE(accepting.listen(QHostAddress::LocalHost));
        port = accepting.serverPort();
        QObject::connect(&accepting, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = accepting.nextPendingConnection())
                held.push_back(socket);
        });
    } else {
        // Listens with room for a few connections, which the system
        // completes on its own; none is ever taken.
        listening = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listening, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listening, 8), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }

    ArchiveLocation location;
    location.engine = Engine::PostgreSql;
    location.host = QStringLiteral("127.0.0.1");
    location.port = port;
    location.user = QStringLiteral("kestivo");
    location.database = QStringLiteral("kestivo");
    WriterConfig config;
    config.location = location;
    config.station = QStringLiteral("TEST");
    const int leftBefore = ThreadsLeftBehind();
    auto writer = std::make_unique<ArchiveWriter>(config);
    const PassSnapshot pass = TypedPass(kSample);
    writer->Submit(pass);
    // The server takes the connection (the accepting one in this loop).
    ASSERT_TRUE(
        WaitFor([&] { return GetParam() != Silence::AcceptsAndKeepsQuiet || !held.empty(); }));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QElapsedTimer ending;
    ending.start();
    const EndReport end = EndWriter(*writer, folder.path(), 1000ms);
    writer.reset();
    const qint64 took = ending.elapsed();
    EXPECT_EQ(end.unarchived, 1);
    EXPECT_EQ(end.saved, 1);
    EXPECT_TRUE(end.lost.isEmpty());
    const QStringList kept = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile file(QDir(folder.path()).filePath(kept.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), pass.text);
    // About the budget, not the connection attempt's own time limit.
    EXPECT_LT(took, 4000) << "the end waited for the silent server";

    // Once the line closes, the thread left behind ends.
    for (QTcpSocket* socket : held)
        socket->abort();
    accepting.close();
    if (listening >= 0)
        ::close(listening);
    EXPECT_TRUE(WaitFor([&] { return ThreadsLeftBehind() <= leftBefore; }));
}

INSTANTIATE_TEST_SUITE_P(Servers, SilentServer,
                         ::testing::Values(Silence::AcceptsAndKeepsQuiet, Silence::NeverAccepts),
                         [](const ::testing::TestParamInfo<Silence>& info) {
                             return info.param == Silence::AcceptsAndKeepsQuiet
                                        ? std::string("AcceptsAndKeepsQuiet")
                                        : std::string("NeverAccepts");
                         });

// ---- an SQLite file deleted while the program runs

class DeletedFile : public Exit {};

TEST_P(DeletedFile, IsMadeAnewAndTakesTheNextWrites) {
    ArchiveWriter writer(QuickConfig(location_));
    QSignalSpy notice(&writer, &ArchiveWriter::Notice);
    PassSnapshot current = TypedPass(kSample);
    writer.Submit(current);
    ASSERT_TRUE(writer.Flush(20s));

    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(location_.sqliteFile + QLatin1String(suffix));
    const PassSnapshot next = TypedPass(PassText({"DA2ROV", "S2 A8 21 54 D5"}));
    writer.Submit(next);
    current.text += kMore;
    writer.Submit(current);
    ASSERT_TRUE(writer.Flush(20s));
    ASSERT_TRUE(QFile::exists(location_.sqliteFile));
    EXPECT_EQ(Texts(QStringLiteral("SELECT text FROM passes ORDER BY text")),
              (QList<QStringList>{{next.text}, {current.text}}));
    // Said once, on the status line.
    ASSERT_TRUE(WaitFor([&] { return notice.count() == 1; }));
    EXPECT_EQ(
        notice.front().front().toString(),
        QStringLiteral("archive %1 was deleted; writing to a new one").arg(location_.sqliteFile));
}

INSTANTIATE_TEST_SUITE_P(Engine, DeletedFile, ::testing::Values(Engine::Sqlite),
                         testing::EngineName);

} // namespace
} // namespace kestivo::archive
