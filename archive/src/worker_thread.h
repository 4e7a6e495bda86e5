// The end of a thread that runs a worker object with a database connection
// of its own (the archive writer and reader). A call into the database can
// block for as long as the server lets it (a server that hangs, a network
// that drops packets without a reset), and nothing interrupts it: the end
// waits for such a thread only so long, and then leaves it behind.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QThread;

namespace kestivo::archive {

// Runs `last` on the thread after everything queued for `worker` before it,
// ends the thread's loop and waits up to `wait` for the thread to end. True
// when it ended: `worker` and `thread` are deleted. Otherwise both are left
// to delete themselves when the thread ends, if it does; the thread no
// longer belongs to its parent, and ThreadsLeftBehind() counts it.
bool StopWorkerThread(QThread* thread, QObject* worker, const std::function<void()>& last,
                      std::chrono::milliseconds wait);

} // namespace kestivo::archive
