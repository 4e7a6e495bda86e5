// The one writer of whole files: streamed writes, names byte for byte, and
// every failure leaving the earlier file as it was and nothing beside it.
#include "kestivo/atomic_file.h"
#include "kestivo/native_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::files {
namespace {

class Atomic : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // QTemporaryDir passes over names that are not UTF-8; the bytes go here.
    void TearDown() override {
        std::filesystem::remove_all(NameToBytes(dir_.path()).toStdString());
    }
    // A name in the temporary folder, given as its bytes.
    QString Path(const QByteArray& bytes) const {
        return NameFromBytes(NameToBytes(dir_.path()) + '/' + bytes);
    }
    // The names in the folder and its subfolders, as bytes, in order.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(NameToBytes(dir_.path()).toStdString()))
            names.insert(entry.path().native());
        return names;
    }
    static QByteArray Content(const QString& name) {
        return ReadWholeFile(name, 1 << 20, nullptr).value_or("(none)");
    }
    QTemporaryDir dir_;
};

TEST_F(Atomic, StreamedPiecesTakeTheNameOnlyAtCommit) {
    const QString name = Path("pass-\xE9t\xE9.txt"); // ISO 8859-1, not UTF-8
    ASSERT_TRUE(WriteWholeFile(name, "earlier", nullptr));
    ASSERT_EQ(::chmod(NameToBytes(name).constData(), 0640), 0);
    {
        AtomicFile file(name);
        ASSERT_TRUE(file.open());
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(file.write("M2 1A2 3F4\r\n"), 12);
        EXPECT_EQ(Content(name), "earlier") << "the target changed before the commit";
        ASSERT_TRUE(file.Commit()) << file.Error().toStdString();
    }
    EXPECT_EQ(Content(name), QByteArray("M2 1A2 3F4\r\n").repeated(1000));
    struct stat st {};
    ASSERT_EQ(::stat(NameToBytes(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(Atomic, NotCommittedLeavesNothing) {
    const QString name = Path("values.csv");
    {
        AtomicFile file(name);
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write("tag,record\n"), 11);
    }
    EXPECT_TRUE(Entries().empty());
}

// A soft file size limit stands in for a full disk: it needs no privileges,
// root included, and fails a write part-way as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool active_ = false;
};

struct FailureCase {
    const char* name;
    QByteArray target; // below the temporary folder
    rlim_t limit;      // RLIM_INFINITY: no limit
    bool writerFails;  // the content cannot be made
    const char* error; // a part of the reason
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class AtomicFailure : public Atomic, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicFailure, LeavesTheEarlierFileAndSaysWhy) {
    const FailureCase& c = GetParam();
    ASSERT_EQ(::mkdir((NameToBytes(dir_.path()) + "/\xC9t\xE9").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((NameToBytes(dir_.path()) + "/taken.csv").constData(), 0755), 0);
    const QString name = Path(c.target);
    const bool hadFile = WriteWholeFile(name, "earlier", nullptr);
    const auto before = Entries();

    QString error;
    bool written;
    {
        FileSizeLimit limit(c.limit);
        ASSERT_TRUE(limit.Active());
        written = WriteFileAtomically(
            name,
            [&](QIODevice& out, QString& why) {
                // Goes on after a failed write, as a careless writer would.
                for (int i = 0; i < 100; ++i)
                    out.write(QByteArray(100, 'x'));
                if (c.writerFails)
                    why = QStringLiteral("the archive went away");
                return !c.writerFails;
            },
            &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    if (hadFile) {
        EXPECT_EQ(Content(name), "earlier");
    }
    EXPECT_EQ(Entries(), before) << "a part-written file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFailure,
    ::testing::Values(
        FailureCase{"DiskFullAtOnce", "v.csv", 0, false, "large"},
        FailureCase{"DiskFullPartWay", "v.csv", 4096, false, "large"},
        FailureCase{"DiskFullJustShort", "v.csv", 9999, false, "large"},
        FailureCase{"DiskFullNonUtf8Name", "\xC9t\xE9/v\xE9.csv", 4096, false, "large"},
        FailureCase{"WriterFails", "v.csv", RLIM_INFINITY, true, "the archive went away"},
        FailureCase{"NoSuchFolder", "missing/v.csv", RLIM_INFINITY, false, "No such file"},
        FailureCase{"FolderInItsPlace", "taken.csv", RLIM_INFINITY, false, "directory"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::files
