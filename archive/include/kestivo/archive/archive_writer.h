// Writes passes into the archive on a thread of its own, with its own
// connection, so the window never waits for the database. Each version of a
// pass is written whole in one transaction. A write that fails stays queued
// and is tried again later; the outage is announced once, and its end too.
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
    explicit ArchiveWriter(WriterConfig config, QObject* parent = nullptr);
    // Ends the write in progress and stops the thread; passes still queued
    // are not written (call Flush first).
    ~ArchiveWriter() override;

    const WriterConfig& Config() const { return config_; }

    // Queues this version of a pass (any thread). A newer version of the
    // same key replaces a queued older one, which then is never written.
    void Submit(const PassSnapshot& pass);
    // Queues the deletion of these passes with their records.
    void Remove(const QList<qint64>& ids);

    // Writes what is queued now, trying again until everything is written
    // or `timeout` has passed; blocks the caller meanwhile (for the end of
    // the program). True when nothing is left unwritten.
    bool Flush(std::chrono::milliseconds timeout);
    // Passes and deletions queued or being written.
    int Pending() const;
    // Takes the passes still waiting to be written out of the queue (after
    // a Flush that failed, to keep them elsewhere); Submit puts one back.
    QList<PassSnapshot> TakeUnwritten();

signals:
    // A version of pass `key` is in the archive as row `id`.
    void PassArchived(kestivo::archive::PassKey key, qint64 id);
    void PassesRemoved(const QList<qint64>& ids);
    // The archive cannot be opened or written: once per outage, with
    // UnavailableText(reason).
    void Unavailable(const QString& statusText);
    // A write succeeded after an outage.
    void Available();

private:
    void Wake(bool force);

    WriterConfig config_;
    std::shared_ptr<WriterQueue> queue_;
    QThread* thread_ = nullptr;
    WriterWorker* worker_ = nullptr;
};

} // namespace kestivo::archive
