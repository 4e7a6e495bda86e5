// The archive's tables, the version of their layout stored in the database,
// and the steps that bring an older layout up to date.
#pragma once

#include <QtGlobal>

namespace kestivo::archive {

class ArchiveConnection;

// The layout that adds passes.audio_path, the recording of a pass heard
// from a sound card.
inline constexpr int kAudioPathLayout = 5;
// The layout that adds pass_summaries, each pass's records summed up per
// table (count, mean, smallest and largest of each field).
inline constexpr int kPassSummaryLayout = 6;
// The layout this program reads and writes.
inline constexpr int kSchemaVersion = kPassSummaryLayout;

// Creates the tables in an empty archive and migrates an older one, in one
// transaction that other writers wait for. An archive of a newer layout is
// refused (false, with the reason in the connection's Error()).
bool EnsureSchema(ArchiveConnection& connection);

// Whether this program may use the archive as it is: false, with the reason
// in the connection's Error(), for an archive of a newer layout and for
// another program's database (tables without Kestivo's layout version, or a
// version without Kestivo's tables). Only reads; a file refused here is
// never written to.
bool AcceptsArchive(ArchiveConnection& connection);

// The layout version stored in the archive: 0 for an empty one; -1 with the
// connection's Error() set when it cannot be read.
int StoredSchemaVersion(ArchiveConnection& connection);

// Sums up the records of pass `passId` into pass_summaries anew, one row
// per table it has records of (none when it has none); with 0, every pass's
// (the table must then be empty). The writer calls it, inside the write's
// transaction, whenever a pass's records change.
bool SummarisePasses(ArchiveConnection& connection, qint64 passId);

} // namespace kestivo::archive
