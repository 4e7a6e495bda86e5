/*
 * Checks the empty state and record limits of TelemetryState. It checks that fields no layout
 * writes stay zero. It checks ChannelMap, which ties each channel number to a table, a field, a
 * value form and a panel place. It also checks that each tag's field layout fits.
 */
#include "kestivo/channel_map.h"
#include "kestivo/decoder.h"
#include "kestivo/field_layout.h"

#include <gtest/gtest.h>

namespace kestivo {
namespace {

// Records past the count, here number 100, still read as zeros.
TEST(TelemetryState, StartsEmpty) {
    const TelemetryState state;
    for (Tag tag : kAllTags) {
        EXPECT_EQ(state.Count(tag), 0);
        EXPECT_EQ(state.Table(tag).Record(1).field[0], 0);
        EXPECT_EQ(state.Table(tag).Record(100).field[3], 0);
    }
    EXPECT_EQ(state.SatelliteLabel, u"");
}

// Record numbers run from 1 to 100, and a record past 100 gets 0 while the count still grows. The
// count stops at 32767 and does not pass the int32 maximum.
TEST(TelemetryState, AppendRecordNumbersAndLimits) {
    TelemetryState state;
    EXPECT_EQ(state.AppendRecord(Tag::S2), 1);
    state.S2Count = 99;
    EXPECT_EQ(state.AppendRecord(Tag::S2), 100);
    EXPECT_EQ(state.AppendRecord(Tag::S2), 0);
    EXPECT_EQ(state.S2Count, 101);
    state.M6Count = 32766;
    EXPECT_EQ(state.AppendRecord(Tag::M6), 0);
    EXPECT_EQ(state.M6Count, 32767);
    EXPECT_EQ(state.AppendRecord(Tag::M6), 0);
    EXPECT_EQ(state.M6Count, 32767);
    state.M2Count = std::numeric_limits<std::int32_t>::max();
    state.AppendRecord(Tag::M2);
    EXPECT_EQ(state.M2Count, std::numeric_limits<std::int32_t>::max());
}

// Even a run of F's long enough to reach every field leaves M2 and M4 fields 2 and 3 and M6 field
// 3 at 0. Channels 2 and 9 read such a field.
TEST(TelemetryState, UnwrittenFieldsStayZeroAfterAnyText) {
    TelemetryState state;
    DecodeTelemetryText(state, u"M2FFFFFFFFFF\r\nM4FFFFFFFFFF\r\nM6FFFFFFFFFF");
    EXPECT_EQ(state.M2Table.Record(1).field[2], 0);
    EXPECT_EQ(state.M2Table.Record(1).field[3], 0);
    EXPECT_EQ(state.M4Table.Record(1).field[2], 0);
    EXPECT_EQ(state.M4Table.Record(1).field[3], 0);
    EXPECT_EQ(state.M6Table.Record(1).field[3], 0);
    EXPECT_EQ(ChannelValue(state, ChannelMap[2], 1), 0);
    EXPECT_EQ(ChannelValue(state, ChannelMap[9], 1), 0);
}

// Channel 13 belongs to the group that starts at 10, so it reads field 3. Only channels 2 and 9
// have no form and no column.
TEST(ChannelMap, NumbersGroupsAndFieldsAgree) {
    // A channel reads the field (number - first channel of its group).
    const int firstOfGroup[] = {0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 10, 10, 10, 10, 14, 14, 14};
    for (int i = 0; i < kChannelCount; ++i) {
        const Channel& c = ChannelMap[i];
        EXPECT_EQ(c.number, i);
        EXPECT_EQ(c.field, i - firstOfGroup[i]) << "channel " << i;
        EXPECT_EQ(c.form == ValueForm::None, i == 2 || i == 9) << "channel " << i;
        EXPECT_EQ(c.column == 0, i == 2 || i == 9) << "channel " << i;
    }
    EXPECT_EQ(ChannelMap[4].table, Tag::S1);
    EXPECT_EQ(ChannelMap[13].table, Tag::S2);
    EXPECT_EQ(ChannelMap[13].field, 3);
    EXPECT_EQ(ChannelMap[16].table, Tag::M6);
    EXPECT_EQ(ChannelMap[16].field, 2);
    EXPECT_EQ(ChannelMap[0].caption, ChannelMap[1].caption);
    EXPECT_EQ(FindChannel(-1), nullptr);
    EXPECT_EQ(FindChannel(17), nullptr);
}

// Column 0 means the channel has no panel place. The 4-by-6 array is indexed directly by column
// and row.
TEST(ChannelMap, PanelPlacesAreDistinct) {
    bool used[4][6] = {};
    for (const Channel& c : ChannelMap) {
        if (c.column == 0)
            continue;
        ASSERT_GE(c.column, 1);
        ASSERT_LE(c.column, 3);
        ASSERT_GE(c.row, 1);
        ASSERT_LE(c.row, 5);
        EXPECT_FALSE(used[c.column][c.row]) << "channel " << c.number;
        used[c.column][c.row] = true;
    }
}

// Channel 4 is S1 field 1, raw 0x40 = 64, and channel 13 is S2 field 3, raw 0xD2 = 210 × 5 / 256 =
// 4.1015625.
TEST(ChannelMap, ReadsTheDecodedField) {
    TelemetryState state;
    DecodeTelemetryText(state, u"S1 80 40 C0 FF\r\nS2 9A 21 8C D2\r\nM6 000 012 3");
    EXPECT_EQ(ChannelValue(state, ChannelMap[4], 1), 64 * 4.096 / 200);
    EXPECT_EQ(ChannelValue(state, ChannelMap[13], 1), 4.1015625);
    EXPECT_EQ(ChannelValue(state, ChannelMap[16], 1), 3);
}

// Fields are numbered 0 upward with no gap. maxRaw is all ones in length hex digits, so a length
// of 3 gives 0xFFF = 4095.
TEST(FieldLayout, FieldsFitTheirLengthsAndRanges) {
    for (Tag tag : kAllTags) {
        int expectedField = 0;
        for (const FieldSpec& f : FieldsOf(tag)) {
            EXPECT_EQ(f.field, expectedField++);
            EXPECT_LE(f.start + f.length - 1, kLongestFieldEnd);
            EXPECT_EQ(f.maxRaw, (1 << (4 * f.length)) - 1);
        }
    }
}

} // namespace
} // namespace kestivo
