// The side of the archive writer that runs on the writer thread.
#pragma once

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_store.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <map>

namespace kestivo::archive {

// A version of a pass as handed over: versions count up across all passes.
struct Version {
    PassSnapshot pass;
    quint64 number = 0;
};

// What the window thread hands over; guarded by `mutex`.
struct WriterQueue {
    mutable QMutex mutex;
    QWaitCondition attempted;          // signalled after every round of writes
    std::map<PassKey, Version> passes; // to write; keys rise with age: older passes first
    // The newest version of every pass handed over that no commit has
    // confirmed yet, whether it waits above or the worker is writing it.
    // It is kept here, on the caller's side, because a worker stuck in a
    // database call cannot hand back what it holds.
    std::map<PassKey, Version> unconfirmed;
    quint64 lastVersion = 0;
    QList<QList<qint64>> removals;
    QList<PassKey> withdrawals; // passes whose rows this writer wrote go
    bool working = false;       // the worker holds items taken from the queue
    // Rounds asked for by Flush, and the last request that a finished round
    // had seen when it took the queue.
    quint64 requested = 0;
    quint64 served = 0;
    bool lastRoundFailed = false;
    std::atomic<bool> wakePosted{false};
    std::atomic<bool> stopping{false}; // the writer is ending: no new write begins

    bool Empty() const {
        return passes.empty() && removals.isEmpty() && withdrawals.isEmpty() && !working;
    }
    // Queues `version` of its pass in place of an older one that was not
    // written, carrying over the older one's earlier texts.
    void Queue(Version version);
};

class WriterWorker : public QObject {
    Q_OBJECT
public:
    WriterWorker(const WriterConfig& config, std::shared_ptr<WriterQueue> queue);
    ~WriterWorker() override;

    // A round of writes: everything queued, in order, until the first
    // failure. Without `force`, waits for the pause after a failure.
    void Drain(bool force);
    // Closes the connection (on the writer thread, where it was opened).
    void Shutdown();

signals:
    void PassArchived(kestivo::archive::PassKey key, qint64 id);
    void PassConflict(kestivo::archive::PassKey key, qint64 id);
    void PassesRemoved(const QList<qint64>& ids);
    void Unavailable(const QString& statusText);
    void Available();
    void Notice(const QString& statusText);

private:
    bool WritePasses(std::map<PassKey, Version>& passes);
    bool WriteRemovals(QList<QList<qint64>>& removals);
    bool WriteWithdrawals(QList<PassKey>& withdrawals);
    void Failed();
    void Succeeded();

    WriterConfig config_;
    std::shared_ptr<WriterQueue> queue_;
    std::unique_ptr<ArchiveConnection> connection_;
    std::map<PassKey, StoredRow> rows_; // the row of each pass written so far
    // Passes with keys below this began before the archive file was made
    // anew: the rows they continue are not in it.
    PassKey keysBefore_ = 0;
    QTimer retry_;
    bool outage_ = false;
    // Since when the queued writes have made no progress: the time they have
    // waited for another writer's lock when one is refused.
    QElapsedTimer lockWait_;
};

} // namespace kestivo::archive
