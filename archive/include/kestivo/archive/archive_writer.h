// Writes passes into the archive on a thread of its own, with its own
// connection, so the window never waits for the database. Each version of a
// pass is written whole in one transaction. A write that fails stays queued
// and is tried again later; the outage is announced once, and its end too.
//
// Every version handed over is also kept on the caller's side until a commit
// confirms it, so that the end of the program can keep elsewhere whatever
// the archive did not take, even while the writer thread hangs in a
// database call that nothing can interrupt.
#pragma once

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QThread;

namespace kestivo::archive {

struct WriterConfig {
    ArchiveLocation location;
    QString station{}; // stored with every new pass
    ConnectionOptions connection{};
    // Pause after a failure before the queued writes are tried again.
    std::chrono::milliseconds retryInterval{5000};
};

// "archive unavailable: <reason>", the status line text of an outage.
QString UnavailableText(const QString& reason);

class WriterWorker;
struct WriterQueue;

class ArchiveWriter : public QObject {
    Q_OBJECT
public:
    // How long the destructor waits for the writer thread to end.
    static constexpr std::chrono::milliseconds kStopWait{2000};

    explicit ArchiveWriter(WriterConfig config, QObject* parent = nullptr);
    // Stop(kStopWait).
    ~ArchiveWriter() override;

    // Stops the writer: no new write begins, passes still queued are not
    // written (call Flush, then TakeUnwritten first). Waits up to `wait` for
    // the write in progress; a thread that is still in a database call then
    // is left behind (ThreadsLeftBehind), never waited for. True when the
    // thread ended. Later Submits are only kept for TakeUnwritten.
    bool Stop(std::chrono::milliseconds wait);

    const WriterConfig& Config() const { return config_; }

    // Queues this version of a pass (any thread). A newer version of the
    // same key replaces a queued older one, which then is never written
    // (its earlier texts go with the newer one).
    void Submit(const PassSnapshot& pass);
    // Queues the deletion of these passes with their records.
    void Remove(const QList<qint64>& ids);
    // Takes pass `key` back, as if it had never been handed over: a version
    // still queued is dropped, and a row already written for it (by this
    // writer) is deleted with its records after the writes queued before.
    void Withdraw(PassKey key);

    // Writes what is queued now, trying again until everything is written
    // or `timeout` has passed; blocks the caller meanwhile (for the end of
    // the program), never longer. True when every pass handed over is
    // confirmed written.
    bool Flush(std::chrono::milliseconds timeout);
    // Passes and deletions queued or being written.
    int Pending() const;
    // Takes the newest version of every pass that no commit has confirmed
    // (queued, or in the writer's hands), oldest pass first, to keep them
    // elsewhere; a pass being written may still reach the archive as well.
    // Submit puts one back.
    QList<PassSnapshot> TakeUnwritten();

signals:
    // A version of pass `key` is in the archive as row `id`.
    void PassArchived(kestivo::archive::PassKey key, qint64 id);
    // Another station had changed row `id` since pass `key` was opened here:
    // the row keeps its text, and this station's text is a version of it
    // (once per pass; its later writes update that version).
    void PassConflict(kestivo::archive::PassKey key, qint64 id);
    void PassesRemoved(const QList<qint64>& ids);
    // The archive cannot be opened or written: once per outage, with
    // UnavailableText(reason).
    void Unavailable(const QString& statusText);
    // A write succeeded after an outage.
    void Available();
    // Something the operator should know that is no outage (the archive
    // file was deleted and is made anew), for the status line.
    void Notice(const QString& statusText);

private:
    void Wake(bool force);

    WriterConfig config_;
    std::shared_ptr<WriterQueue> queue_;
    QThread* thread_ = nullptr;
    WriterWorker* worker_ = nullptr;
    bool stoppedCleanly_ = true;
};

// Writer and reader threads that did not end when asked and still hang in a
// database call (see ArchiveWriter::Stop).
int ThreadsLeftBehind();

} // namespace kestivo::archive
