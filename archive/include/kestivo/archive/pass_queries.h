// Reading single passes and what the windows offer to choose from.
#pragma once

#include "kestivo/archive/current_pass.h"

#include <QStringList>

#include <optional>

namespace kestivo::archive {

class ArchiveConnection;

// The pass with this id, with the arrival time of each line that filled a
// record live; nothing when there is no such pass or the read failed (then
// the connection's Error() says why).
std::optional<ArchivedPass> LoadPass(ArchiveConnection& connection, qint64 id);

// The satellite labels that archived passes carry, sorted ("" included when
// a pass names none); false with the connection's Error() on failure.
bool Satellites(ArchiveConnection& connection, QStringList& satellites);

} // namespace kestivo::archive
