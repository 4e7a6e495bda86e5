// Follows a text file that a CW decoder appends to (fldigi's receive text
// stream, a decoder's log): the file's text becomes a new pass, and whatever
// is appended arrives as it is written.
//
// It copes with a file that does not exist yet (waits for it), with writers
// that open, append one character and close, with appends that end inside a
// UTF-8 sequence (the sequence waits for its rest), and with a file that is
// truncated, written again from its start, or replaced by another file (log
// rotation): each of these begins the text again (a new pass). A file
// renamed or deleted is still read (its writer may go on appending to it)
// until another file takes the path; it is then read to its end before the
// new one is followed. Change notifications (QFileSystemWatcher) bring
// appends at once; a check every half second besides catches what they
// miss, since on some file systems (network shares, some containers) they
// never arrive.
//
// A FIFO (named pipe) is read as one stream as its text comes, and kept open
// while it is followed, so that its writers never find it without a reader.
//
// The rules of pass files hold: a file larger than a pass file may be
// (kMaxPassFileBytes, 64 MB) is not read (a pass that grows past it ends
// there, and following goes on once the file is emptied or replaced), and
// bytes that are not text (LeaveOutNotText) are left out, which the status
// says.
//
// Status texts: "following PATH", "following PATH; N bytes were not text,
// left out", "waiting for PATH" (no such file, or no longer at the path),
// "PATH cannot be read (REASON), retrying", "PATH is not a file, retrying",
// "PATH is larger than 64 MB and is not read, retrying".
// PATH is the absolute path. The file is named byte for byte: a QString from
// files::NameFromBytes reaches the same file even when its name is not UTF-8
// (change notifications then may not arrive; the periodic check still reads).
#pragma once

#include "kestivo/native_files.h"
#include "kestivo/text_source.h"

#include <QTimer>

#include <chrono>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

namespace kestivo::live {

class PassReader;

class FileFollower : public TextSource {
    Q_OBJECT
public:
    // The period of the check that does not rely on notifications, unless
    // setCheckPeriod says otherwise.
    static constexpr std::chrono::milliseconds kCheckPeriod = kDefaultCheckPeriod;

    explicit FileFollower(const QString& path, QObject* parent = nullptr);
    ~FileFollower() override;

    QString kind() const override { return QStringLiteral("follow"); }

    // The followed file, as an absolute path.
    QString path() const { return path_; }
    // Whether change notifications are used beside the periodic check (on by
    // default). Off, the follower works as on a file system whose
    // notifications never arrive. Takes effect at the next start().
    void setNotificationsEnabled(bool enabled) { notificationsEnabled_ = enabled; }

private:
    void startReading() override;
    void stopReading() override;
    void check();
    void readOpenFile();
    bool openFile();
    bool openPipe(const files::FileStamp& stamp);
    void closeFile();
    void startPass();
    bool holdsPass() const;
    bool readAppended(bool endOfPass);
    QString clean(QString text);
    void watch();
    void following();
    void waiting(const QString& status);
    void cannotRead(int error);
    void tooLarge();

    QString path_;
    QTimer timer_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<PassReader> pass_;
    // Set while the file open is a FIFO, read as a stream.
    std::unique_ptr<QSocketNotifier> pipe_;
    bool pipeReadOnly_ = false; // the FIFO could not be opened for writing too
    bool notificationsEnabled_ = true;
    int fd_ = -1;
    // Identity of the open file when it was opened, and its last seen change time.
    files::FileStamp open_;
    qint64 changeNs_ = 0;
    // Bytes that were not text, left out since start().
    qint64 leftOut_ = 0;
};

} // namespace kestivo::live
