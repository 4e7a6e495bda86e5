// One recording: mono audio written to a FLAC file as it is heard (16 bits,
// the rate heard). A write that fails (a full disk, the file size limit)
// ends the recording with the reason; what was written before stays a file
// that can be read.
#pragma once

#include <QString>

#include <cstddef>

namespace kestivo::live {

class AudioRecorder {
public:
    AudioRecorder() = default;
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Makes `path` (its folder too) for audio at `sampleRate`. Empty when
    // made, else why not.
    QString Open(const QString& path, int sampleRate);
    // Appends `frames` samples (full scale at +-1). Empty when written;
    // else why not, and the recording is closed.
    QString Write(const float* mono, std::size_t frames);
    // Ends the file. Empty when it is complete, else why not.
    QString Close();

    bool IsOpen() const { return file_ != nullptr; }
    QString Path() const { return path_; }

private:
    void* file_ = nullptr; // SNDFILE*
    QString path_;
};

} // namespace kestivo::live
