// Submitting a pass to an archive writer and waiting until it is written,
// as the archive tests do before they look at its row.
#pragma once

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>

namespace kestivo::testing {

// Submits `pass` and runs the event loop until the writer reports it
// archived (PassArchived with its key); the row it was written to. Fails
// the test and gives 0 when that takes longer than `timeout`.
inline qint64 SubmitAndWait(archive::ArchiveWriter& writer, const archive::PassSnapshot& pass,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    qint64 row = 0;
    const QMetaObject::Connection seen = QObject::connect(
        &writer, &archive::ArchiveWriter::PassArchived, [&](archive::PassKey key, qint64 id) {
            if (key == pass.key)
                row = id;
        });
    writer.Submit(pass);
    const QDeadlineTimer deadline(timeout);
    while (row == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(seen);
    EXPECT_NE(row, 0) << "pass not archived";
    return row;
}

} // namespace kestivo::testing
