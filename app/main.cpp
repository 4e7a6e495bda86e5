// Kestivo: decodes the CW telemetry beacons of the VEVID-E satellites.
#include "follow_arguments.h"
#include "follow_controller.h"
#include "fonts.h"
#include "form1.h"

#include "kestivo/settings_file.h"
#include "kestivo/telemetry_state.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kestivo::ui::InstallFontSubstitutions();

    const kestivo::ui::FollowRequest follow =
        kestivo::ui::ParseFollowArguments(QApplication::arguments().mid(1));
    if (!follow.error.isEmpty()) {
        std::fprintf(stderr, "kestivo: %s\n", follow.error.toLocal8Bit().constData());
        return 2;
    }

    // The telemetry state lives from start to exit; only the decode pass
    // writes it.
    kestivo::TelemetryState state;
    kestivo::ui::Form1 form(state);
    kestivo::ui::FollowController following(form.InputBox(), form.StatusLine(), form.FileMenu(),
                                            form.ExitItem());
    const kestivo::settings::Settings settings =
        kestivo::settings::ReadSettingsFile(kestivo::settings::SettingsFilePath());
    if (settings.fldigi)
        following.SetFldigiSetting(QString::fromStdString(*settings.fldigi));
    form.show();
    if (follow.kind == kestivo::ui::FollowRequest::Kind::File)
        following.FollowFile(follow.target);
    else if (follow.kind == kestivo::ui::FollowRequest::Kind::Fldigi)
        following.FollowFldigi(follow.target);
    return QApplication::exec();
}
