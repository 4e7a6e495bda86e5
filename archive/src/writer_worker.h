// The side of the archive writer that runs on the writer thread.
#pragma once

#include "kestivo/archive/archive_writer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <map>

namespace kestivo::archive {

// What the window thread hands over; guarded by `mutex`.
struct WriterQueue {
    mutable QMutex mutex;
    QWaitCondition attempted;               // signalled after every round of writes
    std::map<PassKey, PassSnapshot> passes; // keys rise with age: older passes first
    QList<QList<qint64>> removals;
    bool working = false; // the worker holds items taken from the queue
    // Rounds asked for by Flush, and the last request that a finished round
    // had seen when it took the queue.
    quint64 requested = 0;
    quint64 served = 0;
    bool lastRoundFailed = false;
    std::atomic<bool> wakePosted{false};

    bool Empty() const { return passes.empty() && removals.isEmpty() && !working; }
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
    void PassesRemoved(const QList<qint64>& ids);
    void Unavailable(const QString& statusText);
    void Available();

private:
    bool WritePasses(std::map<PassKey, PassSnapshot>& passes);
    bool WriteRemovals(QList<QList<qint64>>& removals);
    void Failed();
    void Succeeded();

    WriterConfig config_;
    std::shared_ptr<WriterQueue> queue_;
    std::unique_ptr<ArchiveConnection> connection_;
    std::map<PassKey, qint64> rows_; // the row of each pass written so far
    QTimer retry_;
    bool outage_ = false;
    // Since when the queued writes have made no progress: the time they have
    // waited for another writer's lock when one is refused.
    QElapsedTimer lockWait_;
};

} // namespace kestivo::archive
