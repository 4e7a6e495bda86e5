// The decoded telemetry: five fixed record tables, their counts and the
// satellite label. The decode pass is the only writer; everything else reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kestivo {

// The five telemetry tags, in the order in which the decoder compares them.
enum class Tag : std::uint8_t { M2, S1, M4, S2, M6 };
inline constexpr int kTagCount = 5;
inline constexpr std::array<Tag, kTagCount> kAllTags{Tag::M2, Tag::S1, Tag::M4, Tag::S2, Tag::M6};

// "M2", "S1", ... as plain ASCII.
const char* TagName(Tag tag);

// The tag that the two characters spell (upper case, as the decoder compares
// them), compared in the order M2, S1, M4, S2, M6; false when they spell none.
constexpr bool TagOf(char16_t letter, char16_t digit, Tag& tag) {
    if (letter == u'M' && digit == u'2')
        tag = Tag::M2;
    else if (letter == u'S' && digit == u'1')
        tag = Tag::S1;
    else if (letter == u'M' && digit == u'4')
        tag = Tag::M4;
    else if (letter == u'S' && digit == u'2')
        tag = Tag::S2;
    else if (letter == u'M' && digit == u'6')
        tag = Tag::M6;
    else
        return false;
    return true;
}

// The values decoded from one telemetry line. Fields the tag does not write
// stay 0.
struct TelemetryRecord {
    std::array<double, 4> field{};
    bool operator==(const TelemetryRecord&) const = default;
};

// Exactly 100 records, numbered 1 to 100. There is no record 0 and no 101.
class TelemetryTable {
public:
    static constexpr int kFirstRecord = 1;
    static constexpr int kRecordCount = 100;

    static constexpr bool Holds(int recordNumber) {
        return recordNumber >= kFirstRecord && recordNumber <= kRecordCount;
    }
    // recordNumber must satisfy Holds().
    const TelemetryRecord& Record(int recordNumber) const { return records_[recordNumber - 1]; }
    TelemetryRecord& Record(int recordNumber) { return records_[recordNumber - 1]; }
    bool operator==(const TelemetryTable&) const = default;

private:
    std::array<TelemetryRecord, kRecordCount> records_{};
};

// The program-wide telemetry state. The program owns one; tests make their own.
class TelemetryState {
public:
    static constexpr std::int16_t kM6CountLimit = 32767;

    TelemetryTable M2Table, S1Table, M4Table, S2Table, M6Table;
    std::int32_t M2Count = 0;
    std::int32_t S1Count = 0;
    std::int32_t M4Count = 0;
    std::int32_t S2Count = 0;
    std::int16_t M6Count = 0; // 16 bits wide, stops at 32767
    std::u16string SatelliteLabel;

    const TelemetryTable& Table(Tag tag) const;
    TelemetryTable& Table(Tag tag);
    // The tag's count, widened to 32 bits.
    std::int32_t Count(Tag tag) const;
    // Records that hold lines: the smaller of the count and 100.
    int StoredRecords(Tag tag) const;

    // Adds 1 to the tag's count (M6Count stops at 32767, the others at the
    // 32-bit limit) and returns the record number to store into, or 0 when
    // the line is counted but has no record (count above 100, or M6 full).
    int AppendRecord(Tag tag);

    // Back to the state of program start: counts 0, all fields 0, label "".
    void Reset();

    // Same tables, counts and label.
    bool operator==(const TelemetryState&) const = default;
};

} // namespace kestivo
