/*
 * A 1000-sample sine is written with WriteAudio as mono and stereo WAV and as mono FLAC at three
 * rates, then read back with ReadAudio; the rate, the count and every sample within 1/16384 must
 * match. Writing goes through a ".part" file beside the target, which must be gone after a
 * successful write. A write into a missing folder, a read of that missing file and a write onto a
 * name held by a non-empty folder each throw std::runtime_error, leave no ".part" behind and leave
 * the folder's contents in place.
 */
#include "kestivo/cwgen/audio_file.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kestivo::cwgen {
namespace {

namespace fs = std::filesystem;

struct FileCase {
    const char* name;
    int rate;
    int channels;
};

// Lets the test framework name each case by its file name rather than printing the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(AudioFiles, WrittenSamplesReadBack) {
    const FileCase c = GetParam();
    const fs::path dir = fs::path(::testing::TempDir()) / "cwgen_audio";
    fs::create_directories(dir);
    const std::string path = (dir / c.name).string();
    std::vector<float> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.8 * std::sin(0.05 * static_cast<double>(i)));
    WriteAudio(path, samples, c.rate, c.channels);
    EXPECT_FALSE(fs::exists(path + ".part"));
    const Audio back = ReadAudio(path);
    EXPECT_EQ(back.sampleRate, c.rate);
    // Even the two-channel file must read back as exactly the 1000 values written.
    ASSERT_EQ(back.samples.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(back.samples[i], samples[i], 1.0 / 16384) << i;
}

INSTANTIATE_TEST_SUITE_P(Forms, AudioFiles,
                         ::testing::Values(FileCase{"mono.wav", 8000, 1},
                                           FileCase{"stereo.wav", 48000, 2},
                                           FileCase{"mono.flac", 22050, 1}));

TEST(AudioFiles, FailuresAreSaidAndLeaveNothing) {
    const std::string missing = (fs::path(::testing::TempDir()) / "no-such-dir" / "x.wav").string();
    const std::vector<float> samples(10, 0.1f);
    // "no-such-dir" is never created, so both the write and the later read must fail.
    EXPECT_THROW(WriteAudio(missing, samples, 8000), std::runtime_error);
    EXPECT_FALSE(fs::exists(missing + ".part"));
    EXPECT_THROW(ReadAudio(missing), std::runtime_error);
    // A name taken by a folder that holds files: the finished temporary file
    // cannot take it and is removed.
    const fs::path folder = fs::path(::testing::TempDir()) / "cwgen_taken";
    fs::create_directories(folder / "inside");
    EXPECT_THROW(WriteAudio(folder.string(), samples, 8000), std::runtime_error);
    EXPECT_FALSE(fs::exists(folder.string() + ".part"));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

} // namespace
} // namespace kestivo::cwgen
