// Kestivo: decodes the CW telemetry beacons of the VEVID-E satellites.
#include "kestivo/archive/archive_writer.h"
#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/follow_arguments.h"
#include "kestivo/ui/follow_controller.h"
#include "kestivo/ui/form1.h"
#include "kestivo/ui/pass_files.h"
#include "kestivo/ui/receiver.h"
#include "kestivo/ui/recording_files.h"
#include "kestivo/ui/start_files.h"
#include "kestivo/ui/window_face.h"

#include "kestivo/settings_file.h"

#include "kestivo/audio_source.h"

#include "kestivo/end_signals.h"
#include "kestivo/native_files.h"
#include "kestivo/telemetry_state.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    // A write past the file size limit fails and is said; it never ends the program.
    kestivo::platform::IgnoreWriteSignals(false);
    QApplication app(argc, argv);
    // SIGTERM, SIGINT and SIGHUP end the program in order, as File > Exit does.
    auto* endSignals = new kestivo::platform::EndSignals(&app);
    QObject::connect(endSignals, &kestivo::platform::EndSignals::Received, &app,
                     &QCoreApplication::quit);

    // The arguments Qt left (its own options taken out), byte for byte: a
    // file name that is not UTF-8 still names its file
    // (QApplication::arguments() would turn such bytes into U+FFFD).
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << kestivo::files::NameFromBytes(argv[i]);
    const kestivo::ui::FollowRequest follow = kestivo::ui::ParseFollowArguments(arguments);
    if (!follow.error.isEmpty()) {
        std::fprintf(stderr, "kestivo: %s\n", follow.error.toLocal8Bit().constData());
        return 2;
    }
    // kestivo [FILE...]: files and folders opened as passes at start.
    const kestivo::ui::StartFiles start = kestivo::ui::ParseStartFiles(follow.others);
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "kestivo: %s\n", kestivo::files::NameToBytes(start.error).constData());
        return 2;
    }

    // The telemetry state lives from start to exit; only the decode pass
    // writes it.
    kestivo::TelemetryState state;
    // conf.ini, read once at start (a change counts from the next start).
    const kestivo::settings::Settings settings =
        kestivo::settings::ReadSettingsFile(kestivo::settings::SettingsFilePath());
    kestivo::ui::Form1 form(state, settings);
    kestivo::ui::WindowFace& face = form.Face();
    // Every pass goes to the archive; File gets New Pass, Passes, History.
    kestivo::ui::ArchiveSession* archive = kestivo::ui::ArchiveSession::Install(face);
    // File gets Open Pass, Save Pass As, Export Values; files drop on the window.
    auto* files = new kestivo::ui::PassFiles(face, *archive, state, &form);
    // File gets Open Audio...; recordings opened, dropped or named on the
    // command line are decoded in the background into a new pass.
    new kestivo::ui::RecordingFiles(face, *archive, *files, &form);
    // File gets Follow File... and Follow fldigi; followed text is archived
    // with its arrival times.
    kestivo::ui::FollowController* following = kestivo::ui::FollowController::Install(face);
    QObject::connect(following, &kestivo::ui::FollowController::TextReceived, archive,
                     &kestivo::ui::ArchiveSession::LiveTextArrived);
    // File gets Receiver...: the waterfall of the followed audio source.
    kestivo::ui::Receiver* receiver = kestivo::ui::Receiver::Install(face);
    QObject::connect(following, &kestivo::ui::FollowController::SourceChanged, receiver,
                     &kestivo::ui::Receiver::SourceChanged);
    // A pass heard from a sound card is archived with its recording.
    QObject::connect(following, &kestivo::ui::FollowController::SourceChanged, archive,
                     [archive](kestivo::live::TextSource* source) {
                         if (auto* audio = qobject_cast<kestivo::live::AudioSource*>(source))
                             QObject::connect(audio, &kestivo::live::AudioSource::recordingStarted,
                                              archive, &kestivo::ui::ArchiveSession::PassAudio);
                     });
    form.show();
    // The files first: a pass followed from the start is the last one.
    for (const QString& failure : files->Open(start.paths))
        // A file's name as the shell gave it, byte for byte.
        std::fprintf(stderr, "kestivo: %s\n", kestivo::files::NameToBytes(failure).constData());
    if (!follow.kind.isEmpty())
        following->Follow(follow.kind, follow.target);
    const int status = QApplication::exec();
    // An archive writer still inside a database call (a locked file, a
    // frozen server) was left behind after the shutdown kept its passes
    // aside. The libraries' teardown at exit would free what that thread
    // still uses, so the process ends here, its files already written.
    if (kestivo::archive::ThreadsLeftBehind() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
