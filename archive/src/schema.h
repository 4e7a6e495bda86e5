// The archive's tables, the version of their layout stored in the database,
// and the steps that bring an older layout up to date.
#pragma once

namespace kestivo::archive {

class ArchiveConnection;

// The layout that adds passes.audio_path, the recording of a pass heard
// from a sound card.
inline constexpr int kAudioPathLayout = 5;
// The layout this program reads and writes.
inline constexpr int kSchemaVersion = kAudioPathLayout;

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

} // namespace kestivo::archive
