// The end of the archive writer when the program ends: what it could not
// write in time is kept as text files, and what could not even be kept is
// said, so that no pass is lost without a word.
#pragma once

#include "kestivo/archive/pass_snapshot.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace kestivo::archive {

class ArchiveWriter;

struct EndReport {
    int unarchived = 0;       // passes the archive did not confirm
    int saved = 0;            // of them, kept as files in `folder`
    QList<PassSnapshot> lost; // of them, neither archived nor kept
    QString folder;
    QString error; // why the first lost pass could not be kept

    bool AllArchived() const { return unarchived == 0; }
    // One line for the status line and standard error; empty when every
    // pass is in the archive.
    QString Text() const;
};

// Passes kept aside as text files: `<folder>/pass-<received, no colons>-<key>.txt`,
// UTF-8 exactly as in the box. Each file is written whole or not at all
// (a full disk, a file size limit); `report.lost` holds those that failed.
EndReport KeepAside(const QString& folder, const QList<PassSnapshot>& passes);

// Waits for the writer to write what it was handed, stops it and keeps
// aside whatever it did not confirm, all within about `budget`: the writer
// thread is never waited for past it (a server that hangs).
EndReport EndWriter(ArchiveWriter& writer, const QString& folder, std::chrono::milliseconds budget);

// Runs `keep` if the program is ended by exit() without leaving its event
// loop in order (Qt ends it so when the connection to the display breaks),
// from a handler registered with atexit; an empty function forgets it. Only
// the last one given runs. `keep` should only write files: the archive's
// threads and Qt's own globals may be half gone by then.
void OnAbruptExit(std::function<void()> keep);

} // namespace kestivo::archive
