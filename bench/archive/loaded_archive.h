// The archives the archive benchmarks read: empty ones, and ones loaded with
// passes one hour apart, each with 20 lines of every tag (100 records), on
// SQLite or on a throwaway PostgreSQL server started once per run.
#pragma once

#include "pg_server.h"

#include "kestivo/archive/archive_location.h"

#include <optional>

namespace kestivo::bench {

// The server of this run, started on first use; null when it cannot start.
testing::ThrowawayPostgres* Server();

// A new empty archive on the engine; nothing when it cannot be made.
std::optional<archive::ArchiveLocation> FreshArchive(archive::Engine engine, const QString& name);

// An archive of `passes` passes on the engine, loaded once per run; null
// when it cannot be made.
const archive::ArchiveLocation* LoadedArchive(archive::Engine engine, int passes);

} // namespace kestivo::bench
