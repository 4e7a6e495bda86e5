// The writes behind the archive writer, each in one transaction on a
// connection of the calling thread: a pass is written whole or not at all.
#pragma once

#include "kestivo/archive/pass_snapshot.h"

#include <QList>

#include <optional>

namespace kestivo::archive {

class ArchiveConnection;

// What the writer knows of the row of a pass.
struct StoredRow {
    qint64 id = 0; // 0: the pass has no row yet
    // The row's text as last read or written by this program; none: the
    // row is not checked for changes made elsewhere.
    std::optional<QString> seenText;
    // After another station changed the row: the version that holds this
    // station's text, which later writes of the pass update.
    qint64 conflictVersion = 0;
};

struct WriteOutcome {
    qint64 id = 0; // the pass's row; 0 when the write failed
    // Non-zero: the row held another text than seen, which it keeps; this
    // pass's text is this version of it.
    qint64 conflictVersion = 0;
};

// Writes this version of a pass: its text, satellite, counts and stored
// records (decoded here), and keeps its earlier texts as versions. With no
// row, or when the row is gone, the pass gets a new row (a pass read from a
// file reopens an archived one of the same source, time and text instead);
// otherwise the row is updated and keeps its station, unless another
// station changed it since it was seen (see WriteOutcome). Fails with the
// reason in the connection's Error().
WriteOutcome WritePass(ArchiveConnection& connection, const PassSnapshot& pass,
                       const QString& station, const StoredRow& row);

// Deletes the passes and their records. False with the reason in Error().
bool RemovePasses(ArchiveConnection& connection, const QList<qint64>& ids);

} // namespace kestivo::archive
