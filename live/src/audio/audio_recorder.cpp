/*
 * Writes mono float audio to a 16-bit FLAC file through libsndfile. Open closes any earlier
 * recording, then makes the folder and the file; Write appends frames; Close flushes and ends the
 * file. A failed write closes the file, so later writes get "no recording is open".
 */
#include "audio_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

namespace kestivo::live {

AudioRecorder::~AudioRecorder() {
    Close();
}

QString AudioRecorder::Open(const QString& path, int sampleRate) {
    Close();
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the opening.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("the folder of %1 cannot be made").arg(path);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // With a null handle, sf_strerror gives the reason the last sf_open failed.
    if (file == nullptr)
        return QStringLiteral("%1 cannot be made: %2")
            .arg(path, QString::fromUtf8(sf_strerror(nullptr)));
    // Samples past full scale are clipped, never wrapped round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = file;
    path_ = path;
    return {};
}

QString AudioRecorder::Write(const float* mono, std::size_t frames) {
    if (file_ == nullptr)
        return QStringLiteral("no recording is open");
    auto* file = static_cast<SNDFILE*>(file_);
    const sf_count_t wanted = static_cast<sf_count_t>(frames);
    if (sf_writef_float(file, mono, wanted) == wanted && sf_error(file) == SF_ERR_NO_ERROR)
        return {};
    QString why = QString::fromUtf8(sf_strerror(file));
    const QString closing = Close();
    // When libsndfile gives no reason for the write, the closing error is given instead.
    if (why.isEmpty())
        why = closing;
    return QStringLiteral("%1 could not be written: %2").arg(path_, why);
}

QString AudioRecorder::Close() {
    if (file_ == nullptr)
        return {};
    auto* file = static_cast<SNDFILE*>(file_);
    // file_ is cleared before closing, so even a failed close leaves the recorder closed, and a
    // second Close returns empty.
    file_ = nullptr;
    // The encoder writes what it still holds on closing; a failure there is
    // a recording that lacks its end.
    sf_write_sync(file);
    const int error = sf_close(file);
    if (error != SF_ERR_NO_ERROR)
        return QStringLiteral("%1 could not be completed: %2")
            .arg(path_, QString::fromUtf8(sf_error_number(error)));
    return {};
}

} // namespace kestivo::live
