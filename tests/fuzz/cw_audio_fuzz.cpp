// libFuzzer target for the audio CW decoder. The input picks a sample rate,
// a channel count, a locked tone and a fixed speed (or automatic ones) and
// the decoder's mode (live or recording), and gives 16-bit samples, repeated
// up to about ten seconds so that the timing search runs over whole windows.
// The samples are decoded at once and again in pieces of 1 to 5,000 frames
// cut where the input picks: both must give the same characters at the same
// times, in order, within the recording.
// A violation aborts.
#include "kestivo/cw/decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using kestivo::cw::Decoder;
using kestivo::cw::ReceivedChar;

[[noreturn]] void Fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "cw decoder fault: %s (character %zu)\n", what, at);
    std::abort();
}

struct Setup {
    double rate = 8000;
    int channels = 1;
    double lockedTone = 0; // 0: automatic
    double fixedWpm = 0;   // 0: automatic
    kestivo::cw::Mode mode = kestivo::cw::Mode::Live;
};

std::vector<ReceivedChar> Decode(const Setup& setup, const std::vector<std::int16_t>& samples,
                                 std::uint64_t cutSeed) {
    Decoder d(setup.rate, setup.channels, setup.mode);
    if (setup.lockedTone > 0)
        d.LockTone(setup.lockedTone);
    if (setup.fixedWpm > 0)
        d.FixWpm(setup.fixedWpm);
    const std::size_t frames = samples.size() / static_cast<std::size_t>(setup.channels);
    std::vector<ReceivedChar> out;
    std::uint64_t state = cutSeed;
    for (std::size_t at = 0; at < frames;) {
        std::size_t n = frames - at;
        if (cutSeed != 0) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            n = std::min<std::size_t>(n, 1 + (state >> 33) % 5000);
        }
        d.Feed(samples.data() + at * static_cast<std::size_t>(setup.channels), n);
        for (const ReceivedChar& c : d.TakeText())
            out.push_back(c);
        at += n;
        (void)d.status();
    }
    d.Finish();
    for (const ReceivedChar& c : d.TakeText())
        out.push_back(c);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    static constexpr double kRates[] = {8000, 11025, 16000, 22050, 44100, 48000};
    Setup setup;
    setup.rate = data[0] < 192 ? kRates[data[0] % 6] : 8000 + (data[0] - 192) * 625.0;
    setup.channels = 1 + data[1] % 3;
    if (data[2] & 1)
        setup.lockedTone = 300 + data[3] * 8.7;
    if (data[2] & 2)
        setup.fixedWpm = 5 + data[4] % 56;
    if (data[2] & 4)
        setup.mode = kestivo::cw::Mode::Recording;
    const std::size_t seconds = 1 + data[5] % 10;
    const std::uint8_t* body = data + 6;
    const std::size_t bodySize = (size - 6) / 2 * 2;
    if (bodySize < 2 * static_cast<std::size_t>(setup.channels))
        return 0;
    // The body's samples, repeated to the chosen length.
    const std::size_t total =
        std::min<std::size_t>(static_cast<std::size_t>(setup.rate) * seconds, 500000) *
        static_cast<std::size_t>(setup.channels);
    std::vector<std::int16_t> samples(total);
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t b = (2 * i) % bodySize;
        samples[i] = static_cast<std::int16_t>(body[b] | (body[b + 1] << 8));
    }
    std::uint64_t seed = 1469598103934665603u;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211u;
    const std::vector<ReceivedChar> whole = Decode(setup, samples, 0);
    const std::vector<ReceivedChar> cut = Decode(setup, samples, seed | 1);
    if (whole.size() != cut.size())
        Fail("pieces give another number of characters", std::min(whole.size(), cut.size()));
    const double length = static_cast<double>(samples.size()) / setup.channels / setup.rate;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i].ch != cut[i].ch || whole[i].time != cut[i].time)
            Fail("pieces give another character or time", i);
        if (whole[i].time < -1 || whole[i].time > length + 1)
            Fail("a time outside the recording", i);
        if (i > 0 && whole[i].time < whole[i - 1].time - 1e-9 && whole[i].ch != U' ')
            Fail("times go back", i);
    }
    return 0;
}
