// Kestivo: decodes the CW telemetry beacons of the VEVID-E satellites.
#include "archive/archive_session.h"
#include "form1.h"

#include "kestivo/telemetry_state.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    // The telemetry state lives from start to exit; only the decode pass
    // writes it.
    kestivo::TelemetryState state;
    kestivo::ui::Form1 form(state);
    // Every pass goes to the archive; File gets New Pass, Passes, History.
    kestivo::ui::ArchiveSession::Install(form);
    form.show();
    return QApplication::exec();
}
