// Kestivo: decodes the CW telemetry beacons of the VEVID-E satellites.
#include "archive/archive_session.h"
#include "archive/pass_files.h"
#include "archive/start_files.h"
#include "form1.h"

#include "kestivo/telemetry_state.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // kestivo [FILE...]: files and folders opened as passes at start.
    const kestivo::ui::StartFiles start =
        kestivo::ui::ParseStartFiles(QCoreApplication::arguments().mid(1));
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "kestivo: %s\n", qPrintable(start.error));
        return 2;
    }

    // The telemetry state lives from start to exit; only the decode pass
    // writes it.
    kestivo::TelemetryState state;
    kestivo::ui::Form1 form(state);
    // Every pass goes to the archive; File gets New Pass, Passes, History.
    kestivo::ui::ArchiveSession* session = kestivo::ui::ArchiveSession::Install(form);
    // File gets Open Pass, Save Pass As, Export Values; files drop on the window.
    auto* files = new kestivo::ui::PassFiles(form, *session, state, &form);
    form.show();
    for (const QString& failure : files->Open(start.paths))
        std::fprintf(stderr, "kestivo: %s\n", qPrintable(failure));
    return QApplication::exec();
}
