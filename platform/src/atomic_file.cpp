/*
 * Writes a file under its final name only once all its content is down. AtomicFile writes into a
 * fresh file beside the target, and Commit flushes, closes and renames it over the target in one
 * step, while Cancel or any failure removes it. Writes are unbuffered and go straight through
 * WriteAll, and the first failed write is kept, so every later write and the Commit fail too.
 * WriteFileAtomically runs a writer callback between open and Commit and picks one error text;
 * WriteWholeFile uses it for a plain byte buffer.
 */
#include "kestivo/atomic_file.h"

#include "kestivo/native_files.h"
#include "system_error.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::files {
namespace {

// 0 when all of `data` was written, else the error number.
int WriteAll(int fd, const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        // At most 1 MiB goes out per call, and a partial write moves on by what was written, so
        // 2.5 MiB takes at least three calls. A return of 0 counts as EIO so the loop cannot spin
        // without progress.
        const auto chunk = std::min<qint64>(size - done, qint64{1} << 20);
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// A new file `base` + "." + six random letters or digits, opened for writing.
int CreateBeside(const QByteArray& base, QByteArray& created) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only a name already taken is retried, up to 100 times; any other open error is returned at
    // once, and 100 collisions give -1 with EEXIST. The size less one keeps the closing NUL out of
    // the 62 characters drawn from.
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = base + '.';
        for (int k = 0; k < 6; ++k)
            created += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int fd =
            ::open(created.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

AtomicFile::AtomicFile(const QString& name) : target_(NameToBytes(name)) {}

AtomicFile::~AtomicFile() {
    Cancel();
}

bool AtomicFile::open(OpenMode mode) {
    if (fd_ >= 0 || (mode & ReadOnly) || !(mode & WriteOnly)) {
        error_ = QStringLiteral("can only be opened once, for writing");
        return false;
    }
    failure_ = 0;
    error_.clear();
    fd_ = CreateBeside(target_, temporary_);
    if (fd_ < 0) {
        error_ = SystemError(errno);
        return false;
    }
    // A file that replaces another keeps its permissions (umask aside for a new one).
    struct stat st {};
    // stat follows a link, so the permissions copied are those of the file the target leads to,
    // and only a regular file's are taken.
    if (::stat(target_.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd_, st.st_mode & 07777);
    // Unbuffered, so every QIODevice write reaches writeData at once and a failure shows on that
    // very write.
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 AtomicFile::readData(char*, qint64) {
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size) {
    if (fd_ < 0 || failure_ != 0)
        return -1;
    if (const int failed = WriteAll(fd_, data, size); failed != 0) {
        failure_ = failed;
        error_ = SystemError(failed);
        setErrorString(error_);
        return -1;
    }
    return size;
}

bool AtomicFile::Commit() {
    if (fd_ < 0) {
        if (error_.isEmpty())
            error_ = QStringLiteral("was not opened");
        return false;
    }
    // An earlier write failure skips fsync but still closes. fsync and close come before rename,
    // so the content is flushed before the target is replaced, and the temporary file sits in the
    // target's folder for the rename.
    int failure = failure_;
    // Some file systems cannot flush to disk at all; that is no failure.
    if (failure == 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP)
        failure = errno;
    if (::close(fd_) != 0 && failure == 0)
        failure = errno;
    fd_ = -1;
    QIODevice::close();
    if (failure == 0 && ::rename(temporary_.constData(), target_.constData()) != 0)
        failure = errno;
    if (failure != 0)
        return Fail(failure);
    // Cleared so that the destructor's Cancel leaves the renamed file alone.
    temporary_.clear();
    return true;
}

void AtomicFile::Cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        QIODevice::close();
    }
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    temporary_.clear();
}

bool AtomicFile::Fail(int error) {
    Cancel();
    error_ = SystemError(error);
    setErrorString(error_);
    return false;
}

bool WriteFileAtomically(const QString& name,
                         const std::function<bool(QIODevice& out, QString& error)>& write,
                         QString* error) {
    AtomicFile file(name);
    QString problem;
    // Short-circuit order: the writer runs only on an opened file, and Commit only after the
    // writer returned true.
    bool written = file.open() && write(file, problem) && file.Commit();
    if (!written) {
        // A failed write is the file's own reason; a writer's reason comes next.
        if (!file.Error().isEmpty())
            problem = file.Error();
        else if (problem.isEmpty())
            problem = QStringLiteral("the content could not be made");
        // Removes the temporary file when the writer gave up while the file was still open.
        file.Cancel();
        if (error != nullptr)
            *error = problem;
    }
    return written;
}

bool WriteWholeFile(const QString& name, QByteArrayView data, QString* error) {
    return WriteFileAtomically(
        name,
        [data](QIODevice& out, QString&) {
            return out.write(data.data(), data.size()) == data.size();
        },
        error);
}

} // namespace kestivo::files
