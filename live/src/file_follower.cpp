#include "kestivo/file_follower.h"

#include "kestivo/pass_file.h"

#include "pass_reader.h"

#include "kestivo/native_files.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::live {
namespace {

// Bytes read per system call; a pass is read whole, in as many calls as it takes.
constexpr qsizetype kFollowChunk = 64 * 1024;

// Reads from `offset` to the end of the file. False on a read error (errno
// set); the bytes read before it stay in `out`.
bool ReadToEnd(int fd, qint64 offset, QByteArray& out) {
    for (;;) {
        const qsizetype had = out.size();
        out.resize(had + kFollowChunk);
        const ssize_t got = ::pread(fd, out.data() + had, kFollowChunk, offset);
        if (got < 0 && errno == EINTR) {
            out.resize(had);
            continue;
        }
        out.resize(had + (got > 0 ? got : 0));
        if (got <= 0)
            return got == 0;
        offset += got;
    }
}

// Reads what a pipe holds now, without waiting. False on a read error
// (errno set); the bytes read before it stay in `out`. `ended` tells whether
// the pipe has no writer left (a pipe opened only for reading).
bool ReadAvailable(int fd, QByteArray& out, bool& ended) {
    ended = false;
    for (;;) {
        const qsizetype had = out.size();
        out.resize(had + kFollowChunk);
        const ssize_t got = ::read(fd, out.data() + had, kFollowChunk);
        out.resize(had + (got > 0 ? got : 0));
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        ended = got == 0;
        return got == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Whether the file still holds, before `position`, the bytes last read.
bool TailIntact(int fd, const PassReader& pass) {
    const qsizetype count = pass.tailSize();
    if (count == 0)
        return true;
    QByteArray now(count, Qt::Uninitialized);
    const qint64 at = pass.position() - count;
    ssize_t got;
    do {
        got = ::pread(fd, now.data(), static_cast<size_t>(count), at);
    } while (got < 0 && errno == EINTR);
    return got == count && now == pass.tail(count);
}

bool IsPipe(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

FileFollower::FileFollower(const QString& path, QObject* parent)
    : TextSource(parent), path_(QFileInfo(path).absoluteFilePath()),
      pass_(std::make_unique<PassReader>()) {
    timer_.setInterval(kCheckPeriod);
    connect(&timer_, &QTimer::timeout, this, &FileFollower::check);
}

FileFollower::~FileFollower() {
    closeFile();
}

void FileFollower::startReading() {
    pass_->reset();
    leftOut_ = 0;
    QTimer::singleShot(0, this, &FileFollower::check);
    timer_.setInterval(checkPeriod());
    timer_.start();
}

void FileFollower::stopReading() {
    timer_.stop();
    watcher_.reset();
    closeFile();
    pass_->reset();
}

void FileFollower::check() {
    if (!running())
        return;
    int error = 0;
    const auto stamp = files::Stamp(path_, &error);
    if (fd_ >= 0 && stamp && !stamp->SameFileAs(open_)) {
        // Another file took the path (log rotation): the old one is read to
        // its end, then the new one begins a pass.
        if (!readAppended(true))
            return;
        closeFile();
    }
    if (!stamp) {
        if (error == ENOENT || error == ENOTDIR)
            waiting(QStringLiteral("waiting for %1").arg(path_));
        else
            cannotRead(error);
        watch();
        // Renamed away or deleted, the open file is still read until another
        // one takes the path: its writer may go on appending to it.
        if (fd_ >= 0)
            readOpenFile();
        return;
    }
    if (fd_ < 0) {
        if (openFile())
            startPass();
        watch();
        return;
    }
    following();
    readOpenFile();
}

// Reads what changed in the open file: appends, or its text begun again.
void FileFollower::readOpenFile() {
    if (pipe_) {
        pipe_->setEnabled(true);
        readAppended(false);
        return;
    }
    const auto now = files::StampOf(fd_);
    if (!now)
        return;
    if (now->size > kMaxPassFileBytes) {
        // Grown past the size of a pass: the pass ends where it was read to.
        closeFile();
        tooLarge();
        return;
    }
    if (now->size < pass_->position()) {
        startPass(); // truncated
        return;
    }
    if (now->size == pass_->position() && now->modifiedNs == changeNs_)
        return;
    changeNs_ = now->modifiedNs;
    if (!TailIntact(fd_, *pass_))
        startPass(); // written again from its start
    else
        readAppended(false);
}

bool FileFollower::openFile() {
    // Byte for byte (the name need not be UTF-8), and not blocking: opening
    // a FIFO must not wait for a writer.
    fd_ = files::OpenToRead(path_);
    if (fd_ < 0) {
        cannotRead(errno);
        return false;
    }
    const auto stamp = files::StampOf(fd_);
    if (stamp && IsPipe(fd_))
        return openPipe(*stamp);
    if (!stamp || stamp->kind != files::FileKind::Regular) {
        closeFile();
        waiting(QStringLiteral("%1 is not a file, retrying").arg(path_));
        return false;
    }
    if (stamp->size > kMaxPassFileBytes) {
        closeFile();
        tooLarge();
        return false;
    }
    open_ = *stamp;
    return true;
}

// A FIFO is one stream, read as it comes and kept open while it is
// followed: its writers never find it without a reader (no SIGPIPE). It is
// opened for writing as well, so that it neither ends nor wakes the reader
// without end when a writer closes it; a FIFO that may only be read is read
// so, and once its last writer closed it, it is looked at again at each check.
bool FileFollower::openPipe(const files::FileStamp& stamp) {
    const int both = ::open(files::NameToBytes(path_).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (both >= 0) {
        ::close(fd_);
        fd_ = both;
    }
    const auto now = files::StampOf(fd_);
    if (!now || !now->SameFileAs(stamp) || !IsPipe(fd_)) {
        closeFile(); // replaced meanwhile: the next check looks again
        return false;
    }
    open_ = *now;
    pipeReadOnly_ = both < 0;
    pipe_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(pipe_.get(), &QSocketNotifier::activated, this, [this] { readAppended(false); });
    return true;
}

void FileFollower::closeFile() {
    pipe_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void FileFollower::startPass() {
    // An unfinished UTF-8 sequence of the pass that ends is shown as U+FFFD.
    reportText(clean(pass_->finish()));
    if (!running())
        return;
    pass_->reset();
    QByteArray bytes;
    if (!pipe_) {
        const auto stamp = files::StampOf(fd_);
        changeNs_ = stamp ? stamp->modifiedNs : 0;
        if (!ReadToEnd(fd_, 0, bytes)) {
            const int error = errno;
            closeFile();
            cannotRead(error);
            return;
        }
    }
    const QString text = clean(pass_->take(bytes));
    following();
    reportStartOver(text);
    // A pipe's text is what comes from now on.
    if (pipe_ && running())
        readAppended(false);
}

// Whether the open file still holds the bytes of the pass read so far.
bool FileFollower::holdsPass() const {
    if (pipe_)
        return true;
    const auto stamp = files::StampOf(fd_);
    return stamp && stamp->size >= pass_->position() && TailIntact(fd_, *pass_);
}

// Reads what was appended since the last read. At the end of a pass (the
// file was replaced) the bytes are read only if the file still holds the
// pass, and a sequence left unfinished is shown as U+FFFD. False when
// following stopped meanwhile or the file cannot be read.
bool FileFollower::readAppended(bool endOfPass) {
    QByteArray bytes;
    bool read = true;
    if (pipe_) {
        bool ended = false;
        read = ReadAvailable(fd_, bytes, ended);
        // No writer left: it would wake the reader without end until one comes.
        if (ended && pipeReadOnly_)
            pipe_->setEnabled(false);
    } else if (!endOfPass || holdsPass())
        read = ReadToEnd(fd_, pass_->position(), bytes);
    if (!read) {
        const int error = errno;
        reportText(clean(pass_->take(bytes)));
        closeFile();
        cannotRead(error);
        return false;
    }
    QString text = pass_->take(bytes);
    if (endOfPass)
        text += pass_->finish();
    reportText(clean(text));
    return running();
}

// Leaves out what is not text (binary bytes), as a pass file does, and says so.
QString FileFollower::clean(QString text) {
    const qsizetype dropped = LeaveOutNotText(text);
    if (dropped > 0) {
        leftOut_ += dropped;
        if (state() == State::Following)
            following();
    }
    return text;
}

void FileFollower::watch() {
    if (!notificationsEnabled_ || !running())
        return;
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &FileFollower::check);
        connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, &FileFollower::check);
    }
    const QString folder = QFileInfo(path_).absolutePath();
    if (!watcher_->directories().contains(folder) && QFileInfo(folder).isDir())
        watcher_->addPath(folder);
    // A pipe tells of its text itself.
    if (fd_ >= 0 && !pipe_ && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
}

void FileFollower::following() {
    QString status = QStringLiteral("following %1").arg(path_);
    if (leftOut_ > 0)
        status +=
            QStringLiteral("; %1 %2 not text, left out")
                .arg(leftOut_)
                .arg(leftOut_ == 1 ? QStringLiteral("byte was") : QStringLiteral("bytes were"));
    setStatus(State::Following, status);
}

void FileFollower::waiting(const QString& status) {
    setStatus(State::Waiting, status);
}

void FileFollower::tooLarge() {
    waiting(QStringLiteral("%1 is larger than %2 MB and is not read, retrying")
                .arg(path_)
                .arg(kMaxPassFileBytes / (1024 * 1024)));
}

void FileFollower::cannotRead(int error) {
    waiting(QStringLiteral("%1 cannot be read (%2), retrying").arg(path_, qt_error_string(error)));
}

} // namespace kestivo::live
