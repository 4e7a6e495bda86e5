// A large archive for the window benchmark (the same passes as
// kestivo-archive-bench loads): passes one hour apart from
// 2025-01-01, each with 20 lines of every tag with random fields (a third of
// them from DA2ROV, the rest from RU2VEZ), loaded in large transactions.
#pragma once

#include "kestivo/archive/archive_location.h"

namespace kestivo::bench {

// Loads `passes` passes into the empty archive at `location`, with their
// records, statistics made; false when a write failed (said on stderr).
bool Populate(const archive::ArchiveLocation& location, int passes);

} // namespace kestivo::bench
