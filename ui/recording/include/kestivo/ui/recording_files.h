// Recordings opened in the main window: File > "Open Audio...", a recording
// dropped on the window or named on the command line (kestivo FILE.wav)
// is decoded with the audio CW decoder on a worker thread (the window never
// waits), with a small dialog showing the progress and a Cancel button. A
// decoded recording becomes a new pass that replaces the box's text, as an
// opened pass file does, archived with the source "audio-file" and each
// line's time counted from the recording's start (the time in a
// SatNOGS-style name, else the file's modification time less its duration).
// A recording that cannot be read, or holds no CW, is said and leaves the
// box alone; so does a cancelled one. Several recordings are decoded one
// after the other.
//
// Controls (object names): MenuFileOpenAudio, RecordingProgress (the dialog),
// RecordingProgressBar, RecordingCancel.
#pragma once

#include "kestivo/recording/recording.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QThread;

namespace kestivo::ui {

class ArchiveSession;
class PassFiles;
class WindowFace;

class RecordingFiles : public QObject {
    Q_OBJECT
public:
    // The operator's answers; tests answer instead.
    struct Dialogs {
        std::function<QStringList()> askOpenFiles; // empty when cancelled
        std::function<void(const QString& text)> warn;
    };

    // Adds "Open Audio..." to the pass section of the File menu and takes
    // the recordings among the files `files` opens (drops, command line).
    // A decoding still running is stopped first in the window's shutdown.
    RecordingFiles(WindowFace& face, ArchiveSession& session, PassFiles& files,
                   QObject* parent = nullptr);
    ~RecordingFiles() override;

    Dialogs& Ask() { return dialogs_; }

    // Decodes the recordings in turn, after any already waiting.
    void Open(const QStringList& paths);
    // Stops the decoding running (nothing of it is kept) and drops those
    // waiting.
    void Cancel();
    bool Busy() const { return worker_ != nullptr; }
    // The progress dialog while a recording is decoded, else null.
    QDialog* ProgressDialog() const;

    void OpenAudioDialog();

signals:
    // A decoding ended: decoded into the box, said without CW, failed or
    // cancelled; `said` is what the status line says of it.
    void decodingEnded(const QString& said);
    // The share of the current recording decoded, in percent.
    void progressed(int percent);

private:
    void StartNext();
    void OnDone(const recording::Decoded& decoded);
    void OnProgress(int percent);
    void ShowDialog();
    void Stop();

    WindowFace& face_;
    ArchiveSession& session_;
    Dialogs dialogs_;
    QStringList waiting_;
    QString current_;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QPointer<QDialog> dialog_;
    QLabel* dialogText_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

} // namespace kestivo::ui
