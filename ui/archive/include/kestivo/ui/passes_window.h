// The "Kestivo Passes" window: the archived passes, newest first, read a
// page at a time; a click on a column's header sorts by it (again: the
// other way); End goes to the last pass at once, Home to the first. Open
// (Enter) puts a pass back into the input box, Delete (the Delete key)
// removes the chosen passes after asking (naming them, No the default),
// Export writes their records as CSV, Versions shows the earlier texts of a
// pass and restores one, Open Recording (Ctrl+R) decodes the recordings of
// the chosen passes again, each into a new pass (a recording whose file is
// gone is said here), Esc closes. The same commands are on the list's
// context menu. Columns fit their content; the list is read again each time
// the window is shown again.
//
// Controls (object names): PassesView, PassesOpen, PassesDelete,
// PassesExport, PassesVersions, PassesOpenRecording, PassesStatus.
#pragma once

#include "kestivo/archive/archive_connection.h"
#include "kestivo/ui/pass_versions_window.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace kestivo::archive {
class ArchiveWriter;
class PassListModel;
} // namespace kestivo::archive

namespace kestivo::ui {

// A pass as the delete question names it.
struct NamedPass {
    QString satellite; // "" when the pass names none
    QString time;      // as the list shows it, UTC
};

// The question before deleting `passes`; `inBox` is the pass of the input
// box among them, if any (what becomes of the box is said).
QString DeleteQuestion(const QList<NamedPass>& passes, const std::optional<NamedPass>& inBox);

class PassesWindow : public QWidget {
    Q_OBJECT
public:
    PassesWindow(const archive::ArchiveLocation& location, archive::ArchiveWriter& writer,
                 QWidget* parent = nullptr);
    ~PassesWindow() override;

    archive::PassListModel& Model() const { return *model_; }
    QTableView* View() const { return view_; }
    // The archive ids of the selected rows, top to bottom.
    QList<qint64> SelectedIds() const;

    // What the window asks the operator; tests answer for the operator.
    // The default asks in a message box whose default button is No.
    std::function<bool(const QString& question)> confirmDelete;
    std::function<QString()> askExportFile;
    // The archive id of the pass in the input box (0: none), which the
    // delete question names.
    std::function<qint64()> passInBox = [] { return qint64{0}; };

    // The versions window of the chosen pass, once shown.
    PassVersionsWindow* VersionsWindow() const { return versions_; }

    // Says `text` on the window's status line.
    void Say(const QString& text);

signals:
    void OpenRequested(qint64 id);
    // The recordings of the chosen passes, top to bottom, to be decoded
    // again; only files that are there.
    void OpenRecordingsRequested(const QStringList& paths);
    // The operator confirmed deleting these passes; they are deleted next.
    void Deleting(const QList<qint64>& ids);
    void RestoreRequested(qint64 passId, qint64 versionId);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenSelected();
    void OpenRecordings();
    void DeleteSelected();
    void ExportSelected();
    void ShowVersions();
    void UpdateButtons();
    void AddKeys();
    void FitColumns();
    // Makes `row` the current, selected row and shows it.
    void GoToRow(int row);

    archive::ArchiveWriter& writer_;
    archive::PassListModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* versionsButton_ = nullptr;
    QPushButton* openRecording_ = nullptr;
    // The context menu's commands, enabled as their buttons are.
    QList<std::pair<QAction*, QPushButton*>> menuItems_;
    QLabel* status_ = nullptr;
    QPointer<PassVersionsWindow> versions_;
    QTimer reload_; // new passes are shown after writes settle
    bool shownBefore_ = false;
    bool fitted_ = false; // the columns fit the first rows of the list
    bool toLast_ = false; // End was pressed: the last row once all are read
};

} // namespace kestivo::ui
