// libFuzzer target for the decode pass. The input bytes are decoded three
// ways: read directly as UTF-16 units, read as UTF-8, and read as UTF-8 with
// its line breaks joined the way kestivo-decode joins them. After each pass
// the state must be exactly what the text gives; a violation aborts.
#include "invariants.h"

#include "report.h"

#include "kestivo/decoder.h"
#include "kestivo/utf.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void DecodeAndCheck(kestivo::TelemetryState& state, std::u16string_view text, const char* form) {
    kestivo::DecodeTelemetryText(state, text);
    const std::string fault = kestivo::fuzz::CheckDecodeInvariants(state, text);
    if (!fault.empty()) {
        std::fprintf(stderr, "decoder fault (%s input): %s\n", form, fault.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One state for all inputs, as in the program: each pass has to start
    // from scratch whatever the previous one left.
    static kestivo::TelemetryState state;

    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    DecodeAndCheck(state, units, "UTF-16");

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = kestivo::Utf8ToUtf16(bytes);
    DecodeAndCheck(state, text, "UTF-8");
    DecodeAndCheck(state, kestivo::decode::JoinLinesWithCrLf(text), "UTF-8 with joined lines");
    return 0;
}
