#include "kestivo/file_follower.h"

#include "kestivo/pass_file.h"

#include "pass_reader.h"

#include "kestivo/native_files.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cerrno>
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
    if (!stamp) {
        // Renamed away or deleted: what was written to it before still counts.
        if (fd_ >= 0 && !readAppended(true))
            return;
        closeFile();
        if (error == ENOENT || error == ENOTDIR)
            waiting(QStringLiteral("waiting for %1").arg(path_));
        else
            cannotRead(error);
        watch();
        return;
    }
    if (fd_ >= 0 && !stamp->SameFileAs(open_)) {
        // Replaced by another file: the old one's last appends, then the new pass.
        if (!readAppended(true))
            return;
        closeFile();
    }
    if (fd_ < 0) {
        if (openFile())
            startPass();
        watch();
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
    // Byte for byte (the name need not be UTF-8), and not blocking: should a
    // FIFO take the file's place, opening it must not wait for a writer.
    fd_ = files::OpenToRead(path_);
    if (fd_ < 0) {
        cannotRead(errno);
        return false;
    }
    const auto stamp = files::StampOf(fd_);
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

void FileFollower::closeFile() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void FileFollower::startPass() {
    // An unfinished UTF-8 sequence of the pass that ends is shown as U+FFFD.
    reportText(pass_->finish());
    if (!running())
        return;
    pass_->reset();
    const auto stamp = files::StampOf(fd_);
    changeNs_ = stamp ? stamp->modifiedNs : 0;
    QByteArray bytes;
    if (!ReadToEnd(fd_, 0, bytes)) {
        const int error = errno;
        closeFile();
        cannotRead(error);
        return;
    }
    const QString text = pass_->take(bytes);
    setStatus(State::Following, QStringLiteral("following %1").arg(path_));
    reportStartOver(text);
}

// Whether the open file still holds the bytes of the pass read so far.
bool FileFollower::holdsPass() const {
    const auto stamp = files::StampOf(fd_);
    return stamp && stamp->size >= pass_->position() && TailIntact(fd_, *pass_);
}

// Reads what was appended since the last read. At the end of a pass (the
// file went away or was replaced) the bytes are read only if the file still
// holds the pass, and a sequence left unfinished is shown as U+FFFD. False
// when following stopped meanwhile or the file cannot be read.
bool FileFollower::readAppended(bool endOfPass) {
    QByteArray bytes;
    if ((!endOfPass || holdsPass()) && !ReadToEnd(fd_, pass_->position(), bytes)) {
        const int error = errno;
        closeFile();
        cannotRead(error);
        return false;
    }
    QString text = pass_->take(bytes);
    if (endOfPass)
        text += pass_->finish();
    reportText(text);
    return running();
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
    if (fd_ >= 0 && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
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
