// A throwaway PulseAudio server, a sound card without hardware: a null sink
// "rig" that paplay plays into, and inputs made from its monitor (what Qt
// lists as audio inputs). Start it before anything in the process asks Qt
// for audio devices: the process is pointed at it through PULSE_SERVER.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace kestivo::live::test {

class SoundServer {
public:
    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Why no server can be started here (a program missing), or none.
    static std::optional<QString> Missing();

    // Starts the server (its sink at `sampleRate`, 0: the server's default)
    // and points this process at it. Empty when it runs, else why not.
    QString Start(int sampleRate = 0);
    // Adds an input called `description` that hears the sink; its module
    // number, or -1.
    int AddInput(const QString& description, const QString& name = QStringLiteral("rigin"));
    // Takes an input away as if its sound card were unplugged.
    bool RemoveInput(int module);
    // Plays `file` into the sink; the player ends when the file has been
    // played.
    QProcess* Play(const QString& file);

    QString Folder() const { return dir_.path(); }

private:
    QString Pactl(const QStringList& arguments, bool* ok);
    QProcessEnvironment Environment() const;

    QTemporaryDir dir_;
    QProcess server_;
    QProcess player_;
};

} // namespace kestivo::live::test
