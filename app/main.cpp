// Kestivo: decodes the CW telemetry beacons of the VEVID-E satellites.
#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/follow_arguments.h"
#include "kestivo/ui/follow_controller.h"
#include "kestivo/ui/form1.h"
#include "kestivo/ui/pass_files.h"
#include "kestivo/ui/start_files.h"
#include "kestivo/ui/window_face.h"

#include "kestivo/settings_file.h"

#include "kestivo/audio_source.h"

#include "kestivo/end_signals.h"
#include "kestivo/telemetry_state.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // A write past the file size limit fails and is said; it never ends the program.
    kestivo::platform::IgnoreWriteSignals(false);
    QApplication app(argc, argv);
    // SIGTERM, SIGINT and SIGHUP end the program in order, as File > Exit does.
    auto* endSignals = new kestivo::platform::EndSignals(&app);
    QObject::connect(endSignals, &kestivo::platform::EndSignals::Received, &app,
                     &QCoreApplication::quit);

    const kestivo::ui::FollowRequest follow =
        kestivo::ui::ParseFollowArguments(QApplication::arguments().mid(1));
    if (!follow.error.isEmpty()) {
        std::fprintf(stderr, "kestivo: %s\n", follow.error.toLocal8Bit().constData());
        return 2;
    }
    // kestivo [FILE...]: files and folders opened as passes at start.
    const kestivo::ui::StartFiles start = kestivo::ui::ParseStartFiles(follow.others);
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "kestivo: %s\n", start.error.toLocal8Bit().constData());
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
    // File gets Follow File... and Follow fldigi; followed text is archived
    // with its arrival times.
    kestivo::ui::FollowController* following = kestivo::ui::FollowController::Install(face);
    QObject::connect(following, &kestivo::ui::FollowController::TextReceived, archive,
                     &kestivo::ui::ArchiveSession::LiveTextArrived);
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
        std::fprintf(stderr, "kestivo: %s\n", failure.toLocal8Bit().constData());
    if (!follow.kind.isEmpty())
        following->Follow(follow.kind, follow.target);
    return QApplication::exec();
}
