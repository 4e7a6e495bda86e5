// The writes behind the archive writer, each in one transaction on a
// connection of the calling thread: a pass is written whole or not at all.
#pragma once

#include "kestivo/archive/pass_snapshot.h"

#include <QList>

namespace kestivo::archive {

class ArchiveConnection;

// Writes this version of a pass: its text, satellite, counts and stored
// records (decoded here). With `id` 0, or when row `id` is gone, the pass
// gets a new row; otherwise row `id` is updated and keeps its station.
// Returns the row's id, or 0 with the reason in the connection's Error().
qint64 WritePass(ArchiveConnection& connection, const PassSnapshot& pass, const QString& station,
                 qint64 id);

// Deletes the passes and their records. False with the reason in Error().
bool RemovePasses(ArchiveConnection& connection, const QList<qint64>& ids);

} // namespace kestivo::archive
