/*
 * Maps each Tag to its name, table and count. AppendRecord advances a tag's count and names the
 * slot for the new record, and StoredRecords tells readers how many slots of a table hold records.
 * Reset empties every table and count, and the satellite label.
 */
#include "kestivo/telemetry_state.h"

#include <limits>

namespace kestivo {

// An unlisted value yields an empty name.
const char* TagName(Tag tag) {
    switch (tag) {
    case Tag::M2:
        return "M2";
    case Tag::S1:
        return "S1";
    case Tag::M4:
        return "M4";
    case Tag::S2:
        return "S2";
    case Tag::M6:
        return "M6";
    }
    return "";
}

// M6 and any unlisted value both give M6Table; Count does the same with M6Count.
const TelemetryTable& TelemetryState::Table(Tag tag) const {
    switch (tag) {
    case Tag::M2:
        return M2Table;
    case Tag::S1:
        return S1Table;
    case Tag::M4:
        return M4Table;
    case Tag::S2:
        return S2Table;
    case Tag::M6:
        break;
    }
    return M6Table;
}

TelemetryTable& TelemetryState::Table(Tag tag) {
    return const_cast<TelemetryTable&>(static_cast<const TelemetryState*>(this)->Table(tag));
}

std::int32_t TelemetryState::Count(Tag tag) const {
    switch (tag) {
    case Tag::M2:
        return M2Count;
    case Tag::S1:
        return S1Count;
    case Tag::M4:
        return M4Count;
    case Tag::S2:
        return S2Count;
    case Tag::M6:
        break;
    }
    return M6Count;
}

// A count at or below zero gives 0, and any count above kRecordCount gives kRecordCount.
int TelemetryState::StoredRecords(Tag tag) const {
    const std::int32_t count = Count(tag);
    if (count <= 0)
        return 0;
    return count < TelemetryTable::kRecordCount ? count : TelemetryTable::kRecordCount;
}

namespace {
// A 32-bit count that no text in memory can drive past its limit, kept from
// wrapping all the same.
int Bump(std::int32_t& count) {
    if (count < std::numeric_limits<std::int32_t>::max())
        ++count;
    return count;
}
} // namespace

// Returns the new number when TelemetryTable::Holds accepts it, else 0, so such a record is
// counted but not stored. M6 alone stops counting at kM6CountLimit, and from then on it returns 0
// without counting.
int TelemetryState::AppendRecord(Tag tag) {
    int number = 0;
    switch (tag) {
    case Tag::M2:
        number = Bump(M2Count);
        break;
    case Tag::S1:
        number = Bump(S1Count);
        break;
    case Tag::M4:
        number = Bump(M4Count);
        break;
    case Tag::S2:
        number = Bump(S2Count);
        break;
    case Tag::M6:
        if (M6Count >= kM6CountLimit)
            return 0; // neither counted nor stored
        number = ++M6Count;
        break;
    }
    return TelemetryTable::Holds(number) ? number : 0;
}

void TelemetryState::Reset() {
    M2Table = S1Table = M4Table = S2Table = M6Table = TelemetryTable{};
    M2Count = S1Count = M4Count = S2Count = 0;
    M6Count = 0;
    SatelliteLabel.clear();
}

} // namespace kestivo
