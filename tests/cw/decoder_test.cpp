// The decoder on recordings keyed by ebook2cw at build time (make_audio.sh):
// exact text at a few speeds, rates and noise levels, the same text however
// the samples are cut into pieces, in both modes (live and recording), and
// nothing from noise alone.
#include "kestivo/cw/decoder.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kestivo::cw {
namespace {

// Samples are interleaved, so frame k of channel c sits at k * channels + c; Frames counts whole
// frames.
struct Recording {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// On a file that does not open, records a test failure and returns an empty Recording so the
// caller's checks fail instead of crashing.
Recording Read(const std::string& name) {
    const std::string path = std::string(KESTIVO_CW_AUDIO_DIR) + "/" + name + ".wav";
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    Recording r;
    if (f == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return r;
    }
    r.rate = info.samplerate;
    r.channels = info.channels;
    r.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // libsndfile counts in frames here and converts any stored sample format to float.
    sf_readf_float(f, r.samples.data(), info.frames);
    sf_close(f);
    return r;
}

std::string Text(const std::vector<ReceivedChar>& chars) {
    std::string s;
    for (const ReceivedChar& c : chars)
        s += static_cast<char>(c.ch);
    return s;
}

// Feeds the recording in pieces of the given sizes (cycled; empty: at once).
std::vector<ReceivedChar> Decode(const Recording& r, const std::vector<std::size_t>& pieces = {},
                                 Status* status = nullptr, Mode mode = Mode::Live) {
    // Piece sizes are cycled and the last is cut to the frames left; for example pieces {3000}
    // over 10000 frames feed 3000, 3000, 3000 and 1000.
    Decoder d(r.rate, r.channels, mode);
    std::vector<ReceivedChar> out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < r.Frames(); ++i) {
        const std::size_t n =
            pieces.empty() ? r.Frames() : std::min(pieces[i % pieces.size()], r.Frames() - at);
        // The offset counts frames, so it is scaled by the channel count to reach the interleaved
        // sample.
        d.Feed(r.samples.data() + at * static_cast<std::size_t>(r.channels), n);
        for (const ReceivedChar& c : d.TakeText())
            out.push_back(c);
        at += n;
    }
    // Finish releases what is still pending at the end of the recording, taken as a last batch.
    d.Finish();
    for (const ReceivedChar& c : d.TakeText())
        out.push_back(c);
    if (status != nullptr)
        *status = d.status();
    return out;
}

// Expected texts of the keyed recordings, compared character for character.
constexpr const char* kPass =
    "RU2VEZ DE DL1ABC = M2 1A2 3F4 = S1 80 40 C0 FF = M6 0A1 3F2 2 = RU2VEZ";
constexpr const char* kShort = "DA2ROV = S2 9A 21 8C D2 = M4 003 01F = DA2ROV";

struct RecordingCase {
    const char* name;
    const char* text;
    double wpm;
};

std::string ModeName(Mode mode) {
    return mode == Mode::Live ? "live" : "recording";
}

class DecodeRecording : public testing::TestWithParam<std::tuple<RecordingCase, Mode>> {};

TEST_P(DecodeRecording, ExactText) {
    const auto& [c, mode] = GetParam();
    const Recording r = Read(c.name);
    Status status;
    const std::vector<ReceivedChar> text = Decode(r, {}, &status, mode);
    EXPECT_EQ(Text(text), c.text);
    // Times grow and stay inside the recording.
    const double length = static_cast<double>(r.Frames()) / r.rate;
    for (std::size_t i = 0; i < text.size(); ++i) {
        EXPECT_GE(text[i].time, 0);
        EXPECT_LE(text[i].time, length);
        if (i > 0) {
            EXPECT_GE(text[i].time, text[i - 1].time);
        }
    }
    EXPECT_NEAR(status.toneHz, 700, 15);
    // A 20% band: at 20 WPM any estimate from 16 to 24 passes.
    EXPECT_NEAR(status.wpm, c.wpm, c.wpm * 0.2);
    // Neither LockTone nor FixWpm is called here, so the tone is reported as found, not locked.
    EXPECT_FALSE(status.toneLocked);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, DecodeRecording,
    testing::Combine(testing::Values(RecordingCase{"clean_20wpm", kPass, 20},
                                     RecordingCase{"noise_20wpm", kPass, 20},
                                     RecordingCase{"stereo_44k_25wpm", kShort, 25},
                                     RecordingCase{"slow_12wpm_16k", kShort, 12}),
                     testing::Values(Mode::Live, Mode::Recording)),
    [](const auto& info) {
        // Builds test names such as "clean_20wpm_live".
        return std::string(std::get<0>(info.param).name) + "_" + ModeName(std::get<1>(info.param));
    });

class DecodeStreaming : public testing::TestWithParam<Mode> {};

TEST_P(DecodeStreaming, PiecesOfAnySizeGiveTheSameText) {
    const Recording r = Read("noise_20wpm");
    const std::vector<ReceivedChar> whole = Decode(r, {}, nullptr, GetParam());
    // A fixed seed keeps the 64 piece sizes, from 1 to 5000 frames, the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> size(1, 5000);
    std::vector<std::size_t> pieces(64);
    for (std::size_t& p : pieces)
        p = size(random);
    const std::vector<ReceivedChar> cut = Decode(r, pieces, nullptr, GetParam());
    // ASSERT stops the test before the loop indexes the whole recording's text by the cut one's
    // length.
    ASSERT_EQ(Text(cut), Text(whole));
    for (std::size_t i = 0; i < cut.size(); ++i)
        EXPECT_EQ(cut[i].time, whole[i].time) << i;
}

TEST_P(DecodeStreaming, NoiseAloneGivesNoText) {
    const Recording r = Read("only_noise");
    Status status;
    EXPECT_EQ(Text(Decode(r, {4096}, &status, GetParam())), "");
    EXPECT_FALSE(status.signal);
}

INSTANTIATE_TEST_SUITE_P(Modes, DecodeStreaming, testing::Values(Mode::Live, Mode::Recording),
                         [](const auto& info) { return ModeName(info.param); });

TEST(DecodeSettings, LockedToneAndFixedSpeedDecodeAsWell) {
    const Recording r = Read("clean_20wpm");
    Decoder d(r.rate, r.channels);
    // Both settings are made before any audio, and the status must report them exactly.
    d.LockTone(700);
    d.FixWpm(20);
    d.Feed(r.samples.data(), r.Frames());
    d.Finish();
    EXPECT_EQ(Text(d.TakeText()), kPass);
    const Status s = d.status();
    EXPECT_TRUE(s.toneLocked);
    EXPECT_TRUE(s.wpmFixed);
    EXPECT_DOUBLE_EQ(s.wpm, 20);
    EXPECT_DOUBLE_EQ(s.toneHz, 700);
}

TEST(DecodeSettings, RatesOutsideTheRangeAreRefused) {
    // Only these cases are checked: 7999 and 96000 Hz and zero channels refused, 48000 Hz with six
    // channels accepted.
    EXPECT_THROW(Decoder(7999, 1), std::invalid_argument);
    EXPECT_THROW(Decoder(96000, 1), std::invalid_argument);
    EXPECT_THROW(Decoder(8000, 0), std::invalid_argument);
    EXPECT_NO_THROW(Decoder(48000, 6));
}

TEST(DecodeSettings, Int16SamplesDecodeLikeFloats) {
    const Recording r = Read("clean_30wpm");
    std::vector<std::int16_t> pcm(r.samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] =
            static_cast<std::int16_t>(std::lround(std::clamp(r.samples[i], -1.0f, 1.0f) * 32767));
    Decoder d(r.rate, r.channels);
    // Feed takes the count in frames for std::int16_t samples as it does for floats.
    d.Feed(pcm.data(), r.Frames());
    d.Finish();
    EXPECT_EQ(Text(d.TakeText()), kPass);
}

} // namespace
} // namespace kestivo::cw
