// The checker that the fuzzer relies on must notice each kind of fault.
#include "invariants.h"

#include "kestivo/decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestivo::fuzz {
namespace {

// One call sign line, an M2 line with two fields, two S1 lines (one written as lowercase s1) and
// an M6 line. The unspoiled decode therefore has S1Count 2, which the count_too_high case raises
// to 3. S1 record 3 lies past that count, and M2 field 2 is never written.
const std::u16string kText = u"RU2VEZ\r\nM2 1A2 3F4\r\ns1 80 40 c0 ff\r\nS1 80\r\nM6 000 012 3\r\n";

// One way to spoil a correctly decoded state, with a piece of the message the checker must give
// for that spoil.
struct FaultCase {
    const char* name;
    std::function<void(TelemetryState&)> spoil;
    std::string expected; // part of the message
};

// Lets gtest name a failing case by its name rather than printing the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class Checker : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Checker, ReportsTheFault) {
    TelemetryState state;
    DecodeTelemetryText(state, kText);
    // The unspoiled decode must pass first, so any message found below comes from the spoil and
    // not from the decoder.
    ASSERT_EQ(CheckDecodeInvariants(state, kText), "");
    GetParam().spoil(state);
    // A substring match, so the checker may add detail around the expected words; on failure the
    // full message is printed.
    EXPECT_NE(CheckDecodeInvariants(state, kText).find(GetParam().expected), std::string::npos)
        << CheckDecodeInvariants(state, kText);
}

// Test names come from the case names, so each kind of fault shows up as its own named test.
INSTANTIATE_TEST_SUITE_P(
    Faults, Checker,
    ::testing::Values(
        FaultCase{"count_too_high", [](TelemetryState& s) { ++s.S1Count; }, "S1 count is 3"},
        FaultCase{"count_too_low", [](TelemetryState& s) { s.M6Count = 0; }, "M6 count is 0"},
        FaultCase{"label_of_other_satellite",
                  [](TelemetryState& s) { s.SatelliteLabel = u"DA2ROV (VEVID-E DAUGHTER)"; },
                  "last call sign"},
        FaultCase{"label_not_allowed", [](TelemetryState& s) { s.SatelliteLabel = u"RU2VEZ"; },
                  "none of the three"},
        FaultCase{"field_the_tag_never_writes",
                  [](TelemetryState& s) { s.M2Table.Record(1).field[2] = 1; },
                  "M2 record 1 field 2 is 1 but nothing"},
        FaultCase{"record_beyond_the_count",
                  [](TelemetryState& s) { s.S1Table.Record(3).field[0] = 2.5; },
                  "S1 record 3 field 0"},
        FaultCase{"value_out_of_range",
                  [](TelemetryState& s) { s.M6Table.Record(1).field[2] = 16; }, "outside 0 to 15"},
        FaultCase{"wrong_value", [](TelemetryState& s) { s.S1Table.Record(2).field[0] = 0.5; },
                  "S1 record 2 field 0 is 0.5, the line gives 2.5"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::fuzz
