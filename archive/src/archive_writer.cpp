#include "kestivo/archive/archive_writer.h"

#include "kestivo/archive/pass_store.h"
#include "worker_thread.h"
#include "writer_worker.h"

#include <QDeadlineTimer>
#include <QThread>

namespace kestivo::archive {

QString UnavailableText(const QString& reason) {
    return QStringLiteral("archive unavailable: ") + reason;
}

void WriterQueue::Queue(Version version) {
    const auto older = passes.find(version.pass.key);
    if (older != passes.end()) {
        version.pass.earlierTexts = older->second.pass.earlierTexts + version.pass.earlierTexts;
        older->second = std::move(version);
    } else {
        passes.emplace(version.pass.key, std::move(version));
    }
}

// ---- the writer thread

WriterWorker::WriterWorker(const WriterConfig& config, std::shared_ptr<WriterQueue> queue)
    : config_(config), queue_(std::move(queue)), retry_(this) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { Drain(true); });
}

WriterWorker::~WriterWorker() = default;

void WriterWorker::Shutdown() {
    retry_.stop();
    // The program ends: the archive file alone holds every pass written, even
    // while another program (a reader, the sqlite3 shell) keeps the WAL open.
    if (connection_)
        connection_->Checkpoint();
    connection_.reset();
}

void WriterWorker::Drain(bool force) {
    queue_->wakePosted = false;
    if (queue_->stopping)
        return;
    if (!force && retry_.isActive())
        return; // in the pause after a failure; the timer tries again
    std::map<PassKey, Version> passes;
    QList<QList<qint64>> removals;
    QList<PassKey> withdrawals;
    quint64 serving = 0;
    {
        QMutexLocker lock(&queue_->mutex);
        serving = queue_->requested;
        passes.swap(queue_->passes);
        removals.swap(queue_->removals);
        withdrawals.swap(queue_->withdrawals);
        // A round that found nothing to write is no work pending: a wake
        // posted before a flush emptied the queue must not show as one.
        queue_->working = !passes.empty() || !removals.isEmpty() || !withdrawals.isEmpty();
    }
    if (!connection_)
        connection_ = std::make_unique<ArchiveConnection>(
            config_.location, QStringLiteral("writer"), config_.connection);
    // An archive file deleted since the last round is made anew before
    // anything is written into the deleted one.
    if (connection_->IsOpen() && !connection_->StillThere()) {
        connection_->Close();
        // The rows of the old file are gone with it: the passes begun so
        // far get new rows in the new one.
        rows_.clear();
        keysBefore_ = NewPassKey();
        emit Notice(QStringLiteral("archive %1 was deleted; writing to a new one")
                        .arg(config_.location.Describe()));
    }
    const bool idle = passes.empty() && removals.isEmpty() && withdrawals.isEmpty();
    if (!idle && !lockWait_.isValid())
        lockWait_.start();
    const bool ok =
        idle || (WritePasses(passes) && WriteWithdrawals(withdrawals) && WriteRemovals(removals));
    {
        QMutexLocker lock(&queue_->mutex);
        // What was not written goes back, behind nothing: a newer version
        // of the same pass queued meanwhile replaces it.
        // What the caller took away meanwhile (at the end) stays away.
        // A newer version queued meanwhile takes over the earlier texts.
        for (auto& [key, version] : passes) {
            const auto held = queue_->unconfirmed.find(key);
            if (held == queue_->unconfirmed.end())
                continue;
            if (held->second.number == version.number) {
                queue_->passes.try_emplace(key, std::move(version));
            } else if (const auto newer = queue_->passes.find(key); newer != queue_->passes.end()) {
                newer->second.pass.earlierTexts =
                    version.pass.earlierTexts + newer->second.pass.earlierTexts;
            }
        }
        queue_->removals = removals + queue_->removals;
        queue_->withdrawals = withdrawals + queue_->withdrawals;
        queue_->working = false;
        queue_->lastRoundFailed = !ok;
        queue_->served = serving;
        queue_->attempted.wakeAll();
    }
    // A round with nothing to write says nothing about the archive.
    if (idle)
        return;
    if (ok)
        Succeeded();
    else
        Failed();
}

bool WriterWorker::WritePasses(std::map<PassKey, Version>& passes) {
    while (!passes.empty()) {
        if (queue_->stopping)
            return true; // what is left stays unconfirmed with the caller
        const auto first = passes.begin();
        const PassSnapshot& pass = first->second.pass;
        const auto known = rows_.find(pass.key);
        StoredRow row = known != rows_.end() ? known->second : StoredRow{};
        if (known == rows_.end() && pass.key >= keysBefore_)
            row = StoredRow{pass.archivedId, pass.seenText, 0};
        const WriteOutcome written = WritePass(*connection_, pass, config_.station, row);
        if (written.id == 0)
            return false;
        const qint64 id = written.id;
        const bool conflictNow = written.conflictVersion != 0 && row.conflictVersion == 0;
        // After a conflict the row is still what this station saw last, so
        // later writes go on into the conflict's version.
        rows_[pass.key] = written.conflictVersion != 0
                              ? StoredRow{id, row.seenText, written.conflictVersion}
                              : StoredRow{id, pass.text, 0};
        const PassKey key = pass.key;
        {
            QMutexLocker lock(&queue_->mutex);
            const auto held = queue_->unconfirmed.find(key);
            if (held != queue_->unconfirmed.end() && held->second.number == first->second.number)
                queue_->unconfirmed.erase(held);
        }
        passes.erase(first);
        emit PassArchived(key, id);
        if (conflictNow)
            emit PassConflict(key, id);
        lockWait_.start(); // a write went through: no lock is waited for
    }
    return true;
}

bool WriterWorker::WriteRemovals(QList<QList<qint64>>& removals) {
    while (!removals.isEmpty()) {
        if (!RemovePasses(*connection_, removals.front()))
            return false;
        const QList<qint64> ids = removals.takeFirst();
        // A pass whose row is gone gets a new row at its next write.
        for (auto it = rows_.begin(); it != rows_.end();)
            it = ids.contains(it->second.id) ? rows_.erase(it) : std::next(it);
        emit PassesRemoved(ids);
        lockWait_.start();
    }
    return true;
}

bool WriterWorker::WriteWithdrawals(QList<PassKey>& withdrawals) {
    while (!withdrawals.isEmpty()) {
        const auto row = rows_.find(withdrawals.front());
        // A pass never written here has no row to delete.
        if (row != rows_.end()) {
            const QList<qint64> ids{row->second.id};
            if (!RemovePasses(*connection_, ids))
                return false;
            rows_.erase(row);
            emit PassesRemoved(ids);
            lockWait_.start();
        }
        withdrawals.removeFirst();
    }
    return true;
}

void WriterWorker::Failed() {
    const QString reason = connection_->Error();
    const bool lockedOut = connection_->LockedOut();
    // A broken connection (server restarted, file replaced) is opened anew.
    connection_->Close();
    // Waiting for another writer is no outage. SQLite refuses some locks at
    // once instead of waiting its busy timeout (two sessions starting on a
    // new file, a lock that could deadlock), so a refused lock is asked for
    // again shortly until the writes have waited that long.
    constexpr int kLockRetryMs = 50;
    if (lockedOut && lockWait_.isValid() &&
        lockWait_.elapsed() < config_.connection.busyTimeoutMs) {
        retry_.start(kLockRetryMs);
        return;
    }
    lockWait_.invalidate();
    if (!outage_) {
        outage_ = true;
        emit Unavailable(UnavailableText(reason));
    }
    retry_.start(config_.retryInterval);
}

void WriterWorker::Succeeded() {
    lockWait_.invalidate();
    if (outage_) {
        outage_ = false;
        emit Available();
    }
}

// ---- the window thread

ArchiveWriter::ArchiveWriter(WriterConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), queue_(std::make_shared<WriterQueue>()) {
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("archive writer"));
    worker_ = new WriterWorker(config_, queue_);
    worker_->moveToThread(thread_);
    connect(worker_, &WriterWorker::PassArchived, this, &ArchiveWriter::PassArchived);
    connect(worker_, &WriterWorker::PassConflict, this, &ArchiveWriter::PassConflict);
    connect(worker_, &WriterWorker::PassesRemoved, this, &ArchiveWriter::PassesRemoved);
    connect(worker_, &WriterWorker::Unavailable, this, &ArchiveWriter::Unavailable);
    connect(worker_, &WriterWorker::Available, this, &ArchiveWriter::Available);
    connect(worker_, &WriterWorker::Notice, this, &ArchiveWriter::Notice);
    thread_->start();
}

ArchiveWriter::~ArchiveWriter() {
    Stop(kStopWait);
}

bool ArchiveWriter::Stop(std::chrono::milliseconds wait) {
    if (thread_ == nullptr)
        return stoppedCleanly_;
    queue_->stopping = true;
    {
        // A Flush of another thread returns now.
        QMutexLocker lock(&queue_->mutex);
        queue_->attempted.wakeAll();
    }
    auto* worker = worker_;
    stoppedCleanly_ = StopWorkerThread(
        thread_, worker_, [worker] { worker->Shutdown(); }, wait);
    thread_ = nullptr;
    worker_ = nullptr;
    return stoppedCleanly_;
}

void ArchiveWriter::Submit(const PassSnapshot& pass) {
    {
        QMutexLocker lock(&queue_->mutex);
        const Version version{pass, ++queue_->lastVersion};
        queue_->unconfirmed.insert_or_assign(pass.key, version);
        if (!queue_->stopping)
            queue_->Queue(version);
    }
    Wake(false);
}

void ArchiveWriter::Remove(const QList<qint64>& ids) {
    if (ids.isEmpty() || queue_->stopping)
        return;
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->removals.append(ids);
    }
    Wake(false);
}

void ArchiveWriter::Withdraw(PassKey key) {
    if (key == 0)
        return;
    {
        QMutexLocker lock(&queue_->mutex);
        // Not written, and not kept aside at the end either.
        queue_->passes.erase(key);
        queue_->unconfirmed.erase(key);
        if (queue_->stopping)
            return;
        queue_->withdrawals.append(key);
    }
    Wake(false);
}

void ArchiveWriter::Wake(bool force) {
    if (worker_ == nullptr)
        return;
    if (force) {
        QMetaObject::invokeMethod(
            worker_, [w = worker_] { w->Drain(true); }, Qt::QueuedConnection);
        return;
    }
    if (!queue_->wakePosted.exchange(true))
        QMetaObject::invokeMethod(
            worker_, [w = worker_] { w->Drain(false); }, Qt::QueuedConnection);
}

bool ArchiveWriter::Flush(std::chrono::milliseconds timeout) {
    // Between two failed rounds, a short pause: an archive that is away for
    // a moment (a server restarting) is still reached before the deadline.
    constexpr qint64 kPauseMs = 200;
    const QDeadlineTimer deadline(timeout);
    QMutexLocker lock(&queue_->mutex);
    while (!queue_->Empty() && !deadline.hasExpired() && !queue_->stopping) {
        const quint64 request = ++queue_->requested;
        lock.unlock();
        Wake(true);
        lock.relock();
        while (queue_->served < request && !deadline.hasExpired() && !queue_->stopping)
            queue_->attempted.wait(&queue_->mutex, deadline);
        if (queue_->lastRoundFailed && !queue_->Empty() && !deadline.hasExpired() &&
            !queue_->stopping)
            queue_->attempted.wait(&queue_->mutex,
                                   QDeadlineTimer(std::min(kPauseMs, deadline.remainingTime())));
    }
    return queue_->Empty() && queue_->unconfirmed.empty();
}

int ArchiveWriter::Pending() const {
    QMutexLocker lock(&queue_->mutex);
    int count = static_cast<int>(queue_->passes.size() + queue_->removals.size() +
                                 queue_->withdrawals.size());
    return count + (queue_->working ? 1 : 0);
}

QList<PassSnapshot> ArchiveWriter::TakeUnwritten() {
    QMutexLocker lock(&queue_->mutex);
    QList<PassSnapshot> passes;
    for (auto& [key, version] : queue_->unconfirmed)
        passes << std::move(version.pass);
    queue_->unconfirmed.clear();
    queue_->passes.clear();
    return passes;
}

} // namespace kestivo::archive
