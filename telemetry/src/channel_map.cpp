/*
 * Lists the seventeen display channels, each tying a name and unit to one field of one tag's
 * record table, and finds a channel and its value by number.
 */
#include "kestivo/channel_map.h"

namespace kestivo {

// Each row's first value equals its index, since FindChannel indexes the array by channel number.
// The Option1 rows point at field 2 of M2 and M4, which the M2 layout never writes, so they always
// read 0.
const std::array<Channel, kChannelCount> ChannelMap{{
    {0, u"Satellite Time", u"", Tag::M2, 0, ValueForm::PlainNumber, 1, 1},
    {1, u"Satellite Time", u"", Tag::M2, 1, ValueForm::PlainNumber, 1, 2},
    {2, u"Option1", u"", Tag::M2, 2, ValueForm::None, 0, 0},
    {3, u"RSSI", u"", Tag::S1, 0, ValueForm::TwoDecimals, 2, 1},
    {4, u"GPS Data X", u"", Tag::S1, 1, ValueForm::TwoDecimals, 3, 1},
    {5, u"GPS Data Y", u"", Tag::S1, 2, ValueForm::TwoDecimals, 3, 2},
    {6, u"GPS Data Z", u"", Tag::S1, 3, ValueForm::TwoDecimals, 3, 3},
    {7, u"Resets COMM", u"", Tag::M4, 0, ValueForm::PlainNumber, 1, 3},
    {8, u"RX Cmds Count", u"", Tag::M4, 1, ValueForm::PlainNumber, 1, 4},
    {9, u"Option1", u"", Tag::M4, 2, ValueForm::None, 0, 0},
    {10, u"Total Voltage", u"V", Tag::S2, 0, ValueForm::TwoDecimals, 2, 2},
    {11, u"Total Current", u"mA", Tag::S2, 1, ValueForm::TwoDecimals, 2, 3},
    {12, u"Sub CPU Voltage", u"V", Tag::S2, 2, ValueForm::TwoDecimals, 2, 4},
    {13, u"Li-Ion Bat Voltage", u"V", Tag::S2, 3, ValueForm::TwoDecimals, 2, 5},
    {14, u"Sat Condition 1", u"", Tag::M6, 0, ValueForm::PlainNumber, 3, 4},
    {15, u"Sat Condition 2", u"", Tag::M6, 1, ValueForm::PlainNumber, 3, 5},
    {16, u"Operation Mode", u"", Tag::M6, 2, ValueForm::PlainNumber, 1, 5},
}};

const Channel* FindChannel(int number) {
    // Negative numbers and numbers from kChannelCount up give nullptr.
    if (number < 0 || number >= kChannelCount)
        return nullptr;
    return &ChannelMap[static_cast<std::size_t>(number)];
}

double ChannelValue(const TelemetryState& state, const Channel& channel, int recordNumber) {
    // recordNumber must be 1 to 100, because Record indexes recordNumber - 1 with no check.
    // Records past StoredRecords hold no line and read 0.
    return state.Table(channel.table)
        .Record(recordNumber)
        .field[static_cast<std::size_t>(channel.field)];
}

} // namespace kestivo
