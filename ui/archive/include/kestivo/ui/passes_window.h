// The "Kestivo Passes" window: the archived passes, newest first, read a
// page at a time; a click on a column's header sorts by it (again: the
// other way); End goes to the last pass at once, Home to the first. Open
// (Enter) puts a pass back into the input box, Delete (the Delete key)
// removes the chosen passes after asking, Export writes their records as
// CSV, Esc closes. Columns fit their content; the list is read again each
// time the window is shown again.
#pragma once

#include "kestivo/archive/archive_connection.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;

namespace kestivo::archive {
class ArchiveWriter;
class PassListModel;
} // namespace kestivo::archive

namespace kestivo::ui {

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
    std::function<bool(int passes)> confirmDelete;
    std::function<QString()> askExportFile;

    // Says `text` on the window's status line.
    void Say(const QString& text);

signals:
    void OpenRequested(qint64 id);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenSelected();
    void DeleteSelected();
    void ExportSelected();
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
    QLabel* status_ = nullptr;
    QTimer reload_; // new passes are shown after writes settle
    bool shownBefore_ = false;
    bool fitted_ = false; // the columns fit the first rows of the list
    bool toLast_ = false; // End was pressed: the last row once all are read
};

} // namespace kestivo::ui
