// Reads the archive on a thread of its own, with its own connection, so that
// the window never waits for the database: a slow query, a locked file or a
// server that hangs holds up only this thread. Each request returns at once;
// its answer comes later through the event loop of this object's thread.
#pragma once

#include "kestivo/archive/archive_connection.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace kestivo::archive {

class ReaderWorker;
struct ReaderRelay;

class ArchiveReader : public QObject {
    Q_OBJECT
public:
    // How long the end waits for a read in progress; a reader holds nothing
    // that could be lost, so a thread that hangs is left behind soon.
    static constexpr std::chrono::milliseconds kStopWait{300};

    explicit ArchiveReader(ArchiveLocation location, QObject* parent = nullptr);
    ~ArchiveReader() override;

    // Runs `read(connection)` on the reader thread, then `answer(result)` on
    // this object's thread, unless `context` is gone by then. Requests run
    // one at a time, in order. A read that fails should say so in its result
    // (the connection is opened anew for the next one when its Error() is
    // set).
    template <typename Result>
    void Ask(QObject* context, std::function<Result(ArchiveConnection&)> read,
             std::function<void(const Result&)> answer) {
        Post([read = std::move(read), answer = std::move(answer),
              context = QPointer<QObject>(context)](
                 ArchiveConnection& connection) -> std::function<void()> {
            auto result = std::make_shared<const Result>(read(connection));
            return [result, answer, context] {
                if (context)
                    answer(*result);
            };
        });
    }

private:
    using Job = std::function<std::function<void()>(ArchiveConnection&)>;
    void Post(Job job);

    std::shared_ptr<ReaderRelay> relay_;
    QThread* thread_ = nullptr;
    ReaderWorker* worker_ = nullptr;
};

} // namespace kestivo::archive
