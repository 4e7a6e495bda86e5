// Passes as files in the main window: the File menu items "Open Pass...",
// "Save Pass As..." and "Export Values...", files and folders dropped on the
// window, and the files named on the command line. Every file opened becomes
// an archived pass of its own; the last one is shown in the box and is the
// current pass. It works through the window's face and its ArchiveSession.
#pragma once

#include "kestivo/telemetry_state.h"
#include "kestivo/value_writers.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace kestivo::ui {

class ArchiveSession;
class WindowFace;

// The form of an export of the values (a row of kValueFormats): the name's
// extension says it (".json", ".csv", any letter case), else the dialog's
// `filter`, else CSV.
const ValueFormat& ValueFormatFor(const QString& path, const QString& filter);

// The save dialog's filters, one per row of kValueFormats:
// "CSV files (*.csv);;JSON files (*.json)".
QString ValueFormatFilters();

class PassFiles : public QObject {
    Q_OBJECT
public:
    // The operator's answers; tests answer instead.
    struct Dialogs {
        // Files to open; empty when cancelled.
        std::function<QStringList()> askOpenFiles;
        // The file to save to, asked with `caption` and `filters`; `filter`
        // comes in as the one proposed and goes out as the one chosen. Empty
        // when cancelled.
        std::function<QString(const QString& caption, const QString& filters, QString& filter)>
            askSaveFile;
        // Tells the operator of a failure.
        std::function<void(const QString& text)> warn;
    };

    // `state` is the state the window decodes into: its tables are exported.
    PassFiles(WindowFace& face, ArchiveSession& session, const TelemetryState& state,
              QObject* parent = nullptr);

    Dialogs& Ask() { return dialogs_; }

    // Files another add-on opens itself (recordings): Open, a drop and the
    // command line hand each path that `claims` to `open`, in order, and
    // open the rest as passes.
    void HandOver(std::function<bool(const QString& path)> claims,
                  std::function<void(const QStringList& paths)> open);

    // Opens each file as a pass of its own, a folder as its files (see
    // PassFilePaths), in order (files handed over go to their add-on): archived with source "file"
    // and the file's modification time; the last one goes into the box. A file that cannot be
    // opened is skipped. The status line says what happened; returns the messages of the files not
    // opened.
    QStringList Open(const QStringList& paths);
    // The box's text as it hands it over (UTF-8, CR LF breaks) to `path`,
    // whole or not at all. False when it could not be written, which the
    // status line and a warning say.
    bool SavePassAs(const QString& path);
    // The tables as kestivo-decode --csv or --json prints them, to `path`.
    bool ExportValues(const QString& path, const ValueFormat& format);

    // The menu items: ask, then do the above.
    void OpenPassDialog();
    void SavePassDialog();
    void ExportValuesDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddMenuItems();
    bool WriteFile(const QString& path, const std::string& bytes, const QString& done);
    void Warn(const QStringList& failures);

    WindowFace& face_;
    ArchiveSession& session_;
    const TelemetryState& state_;
    Dialogs dialogs_;
    std::function<bool(const QString&)> claims_;
    std::function<void(const QStringList&)> openClaimed_;
};

} // namespace kestivo::ui
