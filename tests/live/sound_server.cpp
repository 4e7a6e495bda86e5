/*
 * Runs a private PulseAudio server for the live tests out of a temporary folder, which serves as
 * HOME, runtime folder and socket location for every child process it starts. Start launches the
 * server with a null sink "rig" and asks pactl until the server answers; only then does it export
 * the runtime variables into this process. AddInput, RemoveInput and Play reach that same server
 * through pactl and paplay, all with the environment built from the folder. The destructor kills
 * the player first and then stops the server.
 */
#include "sound_server.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

namespace kestivo::live::test {

// The three programs are checked in order, and the first one not found on the PATH is named; when
// all of them are present the result is empty.
std::optional<QString> SoundServer::Missing() {
    for (const char* program : {"pulseaudio", "pactl", "paplay"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed (packages pulseaudio, pulseaudio-utils)")
                .arg(QString::fromLatin1(program));
    return std::nullopt;
}

// The player is killed outright rather than left to finish its file. The server is asked to
// terminate first and is killed only if it has not ended within 5 seconds.
SoundServer::~SoundServer() {
    player_.kill();
    player_.waitForFinished(5000);
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

// Each child process gets this same environment, so pactl and paplay find the socket that the
// server opened under the folder's pulse subfolder.
QProcessEnvironment SoundServer::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.path() + QStringLiteral("/pulse"));
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + dir_.path() + QStringLiteral("/pulse/native"));
    return env;
}

// ok is true only when pactl ends within 10 seconds, normally and with exit code 0. The trimmed
// output is returned even when ok is false.
QString SoundServer::Pactl(const QStringList& arguments, bool* ok) {
    QProcess pactl;
    pactl.setProcessEnvironment(Environment());
    pactl.start(QStringLiteral("pactl"), arguments);
    *ok = pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit &&
          pactl.exitCode() == 0;
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// A sampleRate of 0 or less leaves the rate out of the sink's arguments; 48000 appends "
// rate=48000" to them.
QString SoundServer::Start(int sampleRate) {
    if (const std::optional<QString> missing = Missing())
        return *missing;
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder");
    server_.setProcessEnvironment(Environment());
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--system=false"), QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=rig") +
                       (sampleRate > 0 ? QStringLiteral(" rate=%1").arg(sampleRate) : QString())});
    if (!server_.waitForStarted(10000))
        return QStringLiteral("pulseaudio does not start: %1").arg(server_.errorString());
    // The server takes a moment to listen: asked until it answers.
    const QDeadlineTimer deadline(20000);
    bool ok = false;
    // The loop also stops if the server process has exited, so a server that dies early fails at
    // once instead of waiting out the 20 seconds.
    while (!ok && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        Pactl({QStringLiteral("info")}, &ok);
        if (!ok)
            QThread::msleep(50);
    }
    if (!ok)
        return QStringLiteral("pulseaudio does not answer");
    // The variables are exported only after the server answers. HOME is not among them, so this
    // process keeps its own HOME.
    const QProcessEnvironment env = Environment();
    for (const char* key : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_SERVER"})
        qputenv(key, env.value(QString::fromLatin1(key)).toLocal8Bit());
    return {};
}

// load-module prints the new module's number, which toInt reads from the trimmed output. When
// pactl fails, -1 is returned.
int SoundServer::AddInput(const QString& description, const QString& name) {
    bool ok = false;
    const QString module =
        Pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
               QStringLiteral("master=rig.monitor"), QStringLiteral("source_name=") + name,
               QStringLiteral("source_properties=device.description=") + description},
              &ok);
    return ok ? module.toInt() : -1;
}

bool SoundServer::RemoveInput(int module) {
    bool ok = false;
    Pactl({QStringLiteral("unload-module"), QString::number(module)}, &ok);
    return ok;
}

// The one player_ process is reused for each call, and the pointer returned stays owned by this
// object.
QProcess* SoundServer::Play(const QString& file) {
    player_.setProcessEnvironment(Environment());
    player_.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("rig"), file});
    return &player_;
}

} // namespace kestivo::live::test
