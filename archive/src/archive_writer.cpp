#include "kestivo/archive/archive_writer.h"

#include "kestivo/archive/pass_store.h"
#include "writer_worker.h"

#include <QDeadlineTimer>
#include <QThread>

namespace kestivo::archive {

QString UnavailableText(const QString& reason) {
    return QStringLiteral("archive unavailable: ") + reason;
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
    connection_.reset();
}

void WriterWorker::Drain(bool force) {
    queue_->wakePosted = false;
    if (!force && retry_.isActive())
        return; // in the pause after a failure; the timer tries again
    std::map<PassKey, PassSnapshot> passes;
    QList<QList<qint64>> removals;
    quint64 serving = 0;
    {
        QMutexLocker lock(&queue_->mutex);
        serving = queue_->requested;
        passes.swap(queue_->passes);
        removals.swap(queue_->removals);
        queue_->working = true;
    }
    if (!connection_)
        connection_ = std::make_unique<ArchiveConnection>(
            config_.location, QStringLiteral("writer"), config_.connection);
    const bool idle = passes.empty() && removals.isEmpty();
    if (!idle && !lockWait_.isValid())
        lockWait_.start();
    const bool ok = idle || (WritePasses(passes) && WriteRemovals(removals));
    {
        QMutexLocker lock(&queue_->mutex);
        // What was not written goes back, behind nothing: a newer version
        // of the same pass queued meanwhile replaces it.
        for (auto& [key, pass] : passes)
            queue_->passes.try_emplace(key, std::move(pass));
        queue_->removals = removals + queue_->removals;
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

bool WriterWorker::WritePasses(std::map<PassKey, PassSnapshot>& passes) {
    while (!passes.empty()) {
        const auto first = passes.begin();
        const PassSnapshot& pass = first->second;
        const auto known = rows_.find(pass.key);
        const qint64 row = known != rows_.end() ? known->second : pass.archivedId;
        const qint64 id = WritePass(*connection_, pass, config_.station, row);
        if (id == 0)
            return false;
        rows_[pass.key] = id;
        const PassKey key = pass.key;
        passes.erase(first);
        emit PassArchived(key, id);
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
            it = ids.contains(it->second) ? rows_.erase(it) : std::next(it);
        emit PassesRemoved(ids);
        lockWait_.start();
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
    connect(worker_, &WriterWorker::PassesRemoved, this, &ArchiveWriter::PassesRemoved);
    connect(worker_, &WriterWorker::Unavailable, this, &ArchiveWriter::Unavailable);
    connect(worker_, &WriterWorker::Available, this, &ArchiveWriter::Available);
    thread_->start();
}

ArchiveWriter::~ArchiveWriter() {
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->Shutdown(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete worker_;
}

void ArchiveWriter::Submit(const PassSnapshot& pass) {
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->passes.insert_or_assign(pass.key, pass);
    }
    Wake(false);
}

void ArchiveWriter::Remove(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return;
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->removals.append(ids);
    }
    Wake(false);
}

void ArchiveWriter::Wake(bool force) {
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
    while (!queue_->Empty() && !deadline.hasExpired()) {
        const quint64 request = ++queue_->requested;
        lock.unlock();
        Wake(true);
        lock.relock();
        while (queue_->served < request && !deadline.hasExpired())
            queue_->attempted.wait(&queue_->mutex, deadline);
        if (queue_->lastRoundFailed && !queue_->Empty() && !deadline.hasExpired())
            queue_->attempted.wait(&queue_->mutex,
                                   QDeadlineTimer(std::min(kPauseMs, deadline.remainingTime())));
    }
    return queue_->Empty();
}

int ArchiveWriter::Pending() const {
    QMutexLocker lock(&queue_->mutex);
    int count = static_cast<int>(queue_->passes.size() + queue_->removals.size());
    return count + (queue_->working ? 1 : 0);
}

QList<PassSnapshot> ArchiveWriter::TakeUnwritten() {
    QMutexLocker lock(&queue_->mutex);
    QList<PassSnapshot> passes;
    for (auto& [key, pass] : queue_->passes)
        passes << std::move(pass);
    queue_->passes.clear();
    return passes;
}

} // namespace kestivo::archive
