#include "worker_thread.h"

#include "kestivo/archive/archive_writer.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

namespace kestivo::archive {
namespace {

std::atomic<int> threadsLeftBehind{0};

// Whatever the thread still does, it must not run into the destructor of a
// QThread that is still running: thread and worker delete themselves once
// the thread has ended, if it ever does.
void LeaveThreadBehind(QThread* thread, QObject* worker) {
    thread->setParent(nullptr);
    ++threadsLeftBehind;
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(
        thread, &QThread::finished, thread, [] { --threadsLeftBehind; }, Qt::DirectConnection);
}

} // namespace

int ThreadsLeftBehind() {
    return threadsLeftBehind.load();
}

bool StopWorkerThread(QThread* thread, QObject* worker, const std::function<void()>& last,
                      std::chrono::milliseconds wait) {
    // The last step runs on the thread after what was queued before it; then
    // the thread's loop ends.
    QMetaObject::invokeMethod(
        worker,
        [last] {
            last();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (thread->wait(QDeadlineTimer(wait))) {
        delete worker;
        delete thread;
        return true;
    }
    LeaveThreadBehind(thread, worker);
    return false;
}

} // namespace kestivo::archive
