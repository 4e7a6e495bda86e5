#include "kestivo/archive/archive_reader.h"

#include "worker_thread.h"

#include <QMutex>
#include <QThread>

namespace kestivo::archive {

// Hands answers to the reader's thread for as long as the reader exists: a
// reader thread left behind may finish a read after the reader has gone.
struct ReaderRelay {
    QMutex mutex;
    QObject* target = nullptr;

    void Deliver(std::function<void()> answer) {
        QMutexLocker lock(&mutex);
        if (target != nullptr)
            QMetaObject::invokeMethod(target, std::move(answer), Qt::QueuedConnection);
    }
};

// The side of the reader that runs on its thread.
class ReaderWorker : public QObject {
public:
    explicit ReaderWorker(ArchiveLocation location) : location_(std::move(location)) {}

    ArchiveConnection& Connection() {
        // A failed read leaves a connection that may be broken (a server
        // restarted); an SQLite file deleted meanwhile is opened anew.
        if (connection_ && (!connection_->Error().isEmpty() || !connection_->StillThere()))
            connection_.reset();
        if (!connection_)
            connection_ = std::make_unique<ArchiveConnection>(location_, QStringLiteral("reader"));
        return *connection_;
    }
    void Shutdown() { connection_.reset(); }

private:
    ArchiveLocation location_;
    std::unique_ptr<ArchiveConnection> connection_;
};

ArchiveReader::ArchiveReader(ArchiveLocation location, QObject* parent)
    : QObject(parent), relay_(std::make_shared<ReaderRelay>()) {
    relay_->target = this;
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("archive reader"));
    worker_ = new ReaderWorker(std::move(location));
    worker_->moveToThread(thread_);
    thread_->start();
}

ArchiveReader::~ArchiveReader() {
    {
        QMutexLocker lock(&relay_->mutex);
        relay_->target = nullptr;
    }
    auto* worker = worker_;
    StopWorkerThread(
        thread_, worker_, [worker] { worker->Shutdown(); }, kStopWait);
}

void ArchiveReader::Post(Job job) {
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, job = std::move(job), relay = relay_] {
            relay->Deliver(job(worker->Connection()));
        },
        Qt::QueuedConnection);
}

} // namespace kestivo::archive
