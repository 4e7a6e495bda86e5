// A database that cannot be opened or written: the writer says so once per
// outage, keeps what it could not write, writes it once the archive is back,
// and never leaves a pass half-written.
#include "archive_test_support.h"
#include "file_permissions.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_list_model.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

const QString kSample = PassText({"RU2VEZ", "M2 1A2 3F4", "S1 52 C4 2A 30", "M6 0A1 3F2 2"});

// Long enough for several failed rounds under QuickConfig (a lock waited for
// 200 ms, then a pause of 50 ms): "nothing more is said" is checked over it.
constexpr std::chrono::milliseconds kSeveralRounds = 4 * (200ms + 50ms);

// Watches a writer: outages said, their ends, passes archived.
struct WriterWatch {
    explicit WriterWatch(ArchiveWriter& writer)
        : unavailable(&writer, &ArchiveWriter::Unavailable),
          available(&writer, &ArchiveWriter::Available),
          archived(&writer, &ArchiveWriter::PassArchived) {}

    QString LastStatus() const {
        return unavailable.isEmpty() ? QString() : unavailable.back().front().toString();
    }
    // Lets the writer's queued reports arrive.
    static void Deliver() { QCoreApplication::processEvents(); }

    QSignalSpy unavailable;
    QSignalSpy available;
    QSignalSpy archived;
};

class Failure : public ArchiveTest {
protected:
    qint64 Count(const QString& table) {
        return Value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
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

TEST_P(Failure, ALockedArchiveIsSaidOncePerOutageAndWrittenWhenFree) {
    Probe();
    CloseProbe();
    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);

    HoldWriteLock();
    PassSnapshot pass = TypedPass(kSample);
    writer.Submit(pass);
    ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
    // More rounds fail while the lock is held; the outage is said once.
    EXPECT_FALSE(writer.Flush(kSeveralRounds));
    EXPECT_EQ(writer.Pending(), 1);
    WriterWatch::Deliver();
    EXPECT_EQ(watch.unavailable.count(), 1);
    EXPECT_TRUE(watch.LastStatus().startsWith(QStringLiteral("archive unavailable: ")));
    EXPECT_TRUE(watch.LastStatus().contains(QStringLiteral("lock")))
        << watch.LastStatus().toStdString();
    EXPECT_EQ(watch.available.count(), 0);

    ReleaseWriteLock();
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return watch.available.count() == 1; }));
    EXPECT_EQ(Count(QStringLiteral("passes")), 1);

    // A second outage is said again.
    HoldWriteLock();
    pass.text += QStringLiteral("\r\nS1 60 C0 3E 36");
    writer.Submit(pass);
    EXPECT_TRUE(WaitFor([&] { return watch.unavailable.count() == 2; }));
    ReleaseWriteLock();
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 2; }));
    EXPECT_EQ(Value(QStringLiteral("SELECT s1_count FROM passes")).toInt(), 2);
    EXPECT_EQ(Count(QStringLiteral("records")), 4);
}

// A write that fails halfway through its records leaves the archive as it
// was: no row for a new pass, the earlier version of a known one.
TEST_P(Failure, AWriteThatFailsHalfwayLeavesNothingOfIt) {
    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);
    PassSnapshot known = TypedPass(kSample);
    writer.Submit(known);
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 1; }));

    if (GetParam() == Engine::Sqlite) {
        Exec(QStringLiteral("CREATE TRIGGER refuse_s2 BEFORE INSERT ON records WHEN NEW.tag = "
                            "'S2' BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END"));
    } else {
        Exec(QStringLiteral("CREATE FUNCTION refuse_s2() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN RAISE EXCEPTION 'disk quota exceeded'; END $$"));
        Exec(QStringLiteral("CREATE TRIGGER refuse_s2 BEFORE INSERT ON records FOR EACH ROW "
                            "WHEN (NEW.tag = 'S2') EXECUTE FUNCTION refuse_s2()"));
    }
    const QString withS2 = QStringLiteral("\r\nS1 60 C0 3E 36\r\nS2 A8 21 54 D5");
    PassSnapshot fresh = TypedPass(kSample + withS2);
    known.text += withS2;
    writer.Submit(fresh);
    writer.Submit(known);
    EXPECT_FALSE(writer.Flush(500ms));
    ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
    EXPECT_TRUE(watch.LastStatus().contains(QStringLiteral("disk quota exceeded")))
        << watch.LastStatus().toStdString();

    EXPECT_EQ(Texts(QStringLiteral("SELECT text, s1_count, s2_count FROM passes")),
              (QList<QStringList>{{kSample, "1", "0"}}));
    EXPECT_EQ(Count(QStringLiteral("records")), 3);

    Exec(QStringLiteral("DROP TRIGGER refuse_s2") +
         (GetParam() == Engine::Sqlite ? QString() : QStringLiteral(" ON records")));
    EXPECT_TRUE(writer.Flush(20s));
    EXPECT_EQ(Texts(QStringLiteral("SELECT text, s1_count, s2_count FROM passes ORDER BY id")),
              (QList<QStringList>{{known.text, "2", "1"}, {fresh.text, "2", "1"}}));
    EXPECT_EQ(Count(QStringLiteral("records")), 10);
}

INSTANTIATE_TEST_SUITE_P(Engines, Failure, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         testing::EngineName);

// ---- SQLite files

class SqliteFailure : public Failure {};

// What the writer says about an archive file that cannot be used, and that
// the file is left exactly as it was.
TEST_P(SqliteFailure, ACorruptFileIsReportedAndLeftAlone) {
    const QByteArray garbage = QByteArray(4096, 'x');
    {
        QFile file(location_.sqliteFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(garbage), garbage.size());
    }
    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);
    writer.Submit(TypedPass(kSample));
    EXPECT_FALSE(writer.Flush(300ms));
    ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
    EXPECT_EQ(watch.LastStatus(), "archive unavailable: file is not a database");
    QFile file(location_.sqliteFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST_P(SqliteFailure, TheListSaysWhenItCannotReadAndTriesAgainOnReload) {
    {
        QFile file(location_.sqliteFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    PassListModel model(location_);
    QSignalSpy unavailable(&model, &PassListModel::Unavailable);
    model.fetchMore({});
    ASSERT_TRUE(WaitFor([&] { return !model.Reading(); }));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
    ASSERT_EQ(unavailable.count(), 1);
    EXPECT_EQ(unavailable.front().front().toString(),
              "archive unavailable: file is not a database");

    ASSERT_TRUE(QFile::remove(location_.sqliteFile));
    {
        ArchiveWriter writer(QuickConfig(location_));
        writer.Submit(TypedPass(kSample));
        ASSERT_TRUE(writer.Flush(20s));
    }
    model.Reload();
    ASSERT_TRUE(WaitFor([&] { return !model.Reading(); }));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.Error().isEmpty());
}

TEST_P(SqliteFailure, AFolderThatCannotBeMadeIsReported) {
    location_.sqliteFile = QStringLiteral("/proc/kestivo-archive-test/archive.sqlite");
    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);
    writer.Submit(TypedPass(kSample));
    EXPECT_FALSE(writer.Flush(300ms));
    ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
    EXPECT_EQ(watch.LastStatus(),
              "archive unavailable: cannot create the folder /proc/kestivo-archive-test");
}

// Makes a file and its folder read-only for as long as it lives: by
// permissions, and for root (whom permissions do not stop) by the file
// system's immutable flag.
class ReadOnlyGuard {
public:
    ReadOnlyGuard(QString folder, QString file)
        : folder_(std::move(folder)), file_(std::move(file)) {
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() == 0) {
            SetImmutable(file_, true);
            SetImmutable(folder_, true);
        }
    }
    ~ReadOnlyGuard() { Release(); }
    void Release() {
        if (::geteuid() == 0) {
            SetImmutable(folder_, false);
            SetImmutable(file_, false);
        }
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Whether this process really cannot write there now.
    bool Holds() const {
        QFile probe(QDir(folder_).filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return !QFile(file_).open(QIODevice::ReadWrite);
    }

private:
    static void SetImmutable(const QString& path, bool on) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    QString folder_;
    QString file_;
};

TEST_P(SqliteFailure, AReadOnlyArchiveKeepsItsPassesAndTakesNewOnesWhenWritable) {
    const QString folder = dir_.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    location_.sqliteFile = folder + QStringLiteral("/archive.sqlite");
    {
        ArchiveWriter writer(QuickConfig(location_));
        writer.Submit(TypedPass(kSample));
        ASSERT_TRUE(writer.Flush(20s));
    }
    ReadOnlyGuard readOnly(folder, location_.sqliteFile);
    if (!readOnly.Holds()) {
        if (test_support::EveryCaseMustRun())
            FAIL() << "cannot make a read-only archive here";
        GTEST_SKIP() << "cannot make a read-only archive here";
    }

    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);
    const PassSnapshot second = TypedPass(kSample + QStringLiteral("\r\nM2 1A2 40C"));
    writer.Submit(second);
    EXPECT_FALSE(writer.Flush(500ms));
    ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
    EXPECT_TRUE(watch.LastStatus().startsWith(QStringLiteral("archive unavailable: ")));

    readOnly.Release();
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 1; }));
    EXPECT_EQ(Texts(QStringLiteral("SELECT text FROM passes ORDER BY id")),
              (QList<QStringList>{{kSample}, {second.text}}));
}

INSTANTIATE_TEST_SUITE_P(Engine, SqliteFailure, ::testing::Values(Engine::Sqlite),
                         testing::EngineName);

// ---- PostgreSQL servers

class ServerFailure : public Failure {};

TEST_P(ServerFailure, AStoppedServerIsSaidOnceAndWrittenToWhenBack) {
    testing::ThrowawayPostgres& server = *testing::SharedPostgres();
    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);
    PassSnapshot pass = TypedPass(kSample);
    writer.Submit(pass);
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 1; }));

    // The writer's open connection breaks, and reconnecting is refused.
    ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
    pass.text += QStringLiteral("\r\nS1 60 C0 3E 36");
    writer.Submit(pass);
    EXPECT_FALSE(writer.Flush(1s));
    ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
    EXPECT_TRUE(watch.LastStatus().startsWith(QStringLiteral("archive unavailable: ")));
    EXPECT_FALSE(watch.LastStatus().contains(QLatin1Char('\n')));

    ASSERT_TRUE(server.Resume()) << server.Error().toStdString();
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return watch.available.count() == 1; }));
    EXPECT_EQ(Texts(QStringLiteral("SELECT text FROM passes")), (QList<QStringList>{{pass.text}}));
}

TEST_P(ServerFailure, ARestartedServerIsNoOutage) {
    // The server restarts between two writes: the writer's connection is
    // broken when the next pass comes; a new one works at once, so the
    // status line never says the archive is away.
    testing::ThrowawayPostgres& server = *testing::SharedPostgres();
    ArchiveWriter writer(QuickConfig(location_));
    WriterWatch watch(writer);
    PassSnapshot pass = TypedPass(kSample);
    writer.Submit(pass);
    ASSERT_TRUE(WaitFor([&] { return watch.archived.count() == 1; }));
    ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
    ASSERT_TRUE(server.Resume()) << server.Error().toStdString();
    pass.text += QStringLiteral("\r\nS1 60 C0 3E 36");
    writer.Submit(pass);
    ASSERT_TRUE(writer.Flush(20s));
    EXPECT_EQ(watch.unavailable.count(), 0) << watch.LastStatus().toStdString();
    EXPECT_EQ(Texts(QStringLiteral("SELECT text FROM passes")), (QList<QStringList>{{pass.text}}));
}

TEST_P(ServerFailure, ThePasswordIsNeverShown) {
    location_.password = QStringLiteral("TopSecret-42");
    ArchiveLocation away = location_;
    away.port = 1; // nothing listens there
    {
        ArchiveWriter writer(QuickConfig(away));
        WriterWatch watch(writer);
        writer.Submit(TypedPass(kSample));
        EXPECT_FALSE(writer.Flush(300ms));
        ASSERT_TRUE(WaitFor([&] { return watch.unavailable.count() == 1; }));
        EXPECT_FALSE(watch.LastStatus().contains(QStringLiteral("TopSecret")))
            << watch.LastStatus().toStdString();
        EXPECT_FALSE(away.Describe().contains(QStringLiteral("TopSecret")));
    }
    // The right server takes the password (it trusts local connections).
    ArchiveWriter writer(QuickConfig(location_));
    writer.Submit(TypedPass(kSample));
    EXPECT_TRUE(writer.Flush(20s));
    EXPECT_EQ(Count(QStringLiteral("passes")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engine, ServerFailure, ::testing::Values(Engine::PostgreSql),
                         testing::EngineName);

} // namespace
} // namespace kestivo::archive
