/*
 * Lists archived passes in a paged table that the model sorts, with buttons, keys and a context
 * menu to open, delete, export, show versions of, and open recordings of the selected rows. Most
 * actions end in a signal (OpenRequested, OpenRecordingsRequested, Deleting, RestoreRequested) or
 * a call to the ArchiveWriter. The list follows the writer's PassArchived and PassesRemoved
 * signals by reloading. UpdateButtons keeps every button and menu item in step with the selection.
 * confirmDelete and askExportFile are function members that the constructor sets to dialogs.
 */
#include "kestivo/ui/passes_window.h"

#include "count_text.h"
#include "kestivo/ui/export_file.h"
#include "kestivo/ui/pass_versions_window.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/pass_list_model.h"
#include "kestivo/native_files.h"
#include "kestivo/ui/art.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kestivo::ui {

using namespace archive;

namespace {

QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// "the RU2VEZ (VEVID-E MOTHER) pass of 2026-12-12 21:04:05 UTC".
QString Named(const NamedPass& pass) {
    // A pass with no satellite is named by its time alone, so the sentence still reads whole.
    return pass.satellite.isEmpty()
               ? QStringLiteral("the pass of %1 UTC (no satellite named)").arg(pass.time)
               : QStringLiteral("the %1 pass of %2 UTC").arg(pass.satellite, pass.time);
}

} // namespace

// One pass gets a single sentence. More passes get a count, then the first ten by name and the
// rest as a number: 13 passes list 10 names and end with "and 3 more". The note about the input
// box is added only when the pass open there is among them.
QString DeleteQuestion(const QList<NamedPass>& passes, const std::optional<NamedPass>& inBox) {
    constexpr int kNamed = 10; // passes named in the question; the rest are counted
    QString text;
    if (passes.size() == 1) {
        text = QStringLiteral("Delete %1 and its records from the archive?").arg(Named(passes[0]));
    } else {
        text = QStringLiteral("Delete these %1 passes and their records from the archive?\n")
                   .arg(passes.size());
        for (qsizetype i = 0; i < passes.size() && i < kNamed; ++i)
            text += QStringLiteral("\n") + Named(passes[i]);
        if (passes.size() > kNamed)
            text += QStringLiteral("\nand %1 more").arg(passes.size() - kNamed);
    }
    // Named begins with a lowercase "the". Replacing its first character with "T" lets it open a
    // sentence.
    if (inBox)
        text += QStringLiteral("\n\n%1 is open in the input box. The box keeps its text, but "
                               "it is no longer archived; if you edit it, it is archived as a "
                               "new pass.")
                    .arg(Named(*inBox).replace(0, 1, QStringLiteral("T")));
    return text;
}

PassesWindow::PassesWindow(const ArchiveLocation& location, ArchiveWriter& writer, QWidget* parent)
    : QWidget(parent, Qt::Window), writer_(writer) {
    setObjectName(QStringLiteral("PassesWindow"));
    setWindowTitle(QStringLiteral("Kestivo Passes"));
    setWindowIcon(KestivoIcon());
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(900, 480);

    model_ = new PassListModel(location, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("PassesView"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    // Rows as high as a line of text: more passes on a screen.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setWordWrap(false);
    // A click on a header sorts by its column, a second one the other way;
    // the model has the database sort, so the list stays paged. The list
    // starts newest first.
    view_->horizontalHeader()->setSortIndicator(model_->SortColumn(), model_->SortOrder());
    // Turning sorting on makes the view sort by the indicator's column. Setting the indicator
    // first makes that first sort the model's own order rather than column 0 ascending.
    view_->setSortingEnabled(true);
    // The filter catches End and Home on the table before the view handles them; see eventFilter.
    view_->installEventFilter(this);

    open_ = Button("Open", "PassesOpen", this);
    delete_ = Button("Delete", "PassesDelete", this);
    export_ = Button("Export...", "PassesExport", this);
    versionsButton_ = Button("Versions...", "PassesVersions", this);
    openRecording_ = Button("Open Recording", "PassesOpenRecording", this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PassesStatus"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open_);
    buttons->addWidget(delete_);
    buttons->addWidget(export_);
    buttons->addWidget(versionsButton_);
    buttons->addWidget(openRecording_);
    buttons->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);

    confirmDelete = [this](const QString& question) {
        // Enter keeps the passes: deleting is chosen, never slipped into.
        QMessageBox box(QMessageBox::Question, windowTitle(), question,
                        QMessageBox::Yes | QMessageBox::No, this);
        // No is both the default and the Escape button, so only an explicit Yes returns true.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    // QFileDialog returns an empty string on cancel, and ExportSelected stops on that.
    askExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export records"),
                                            QStringLiteral("passes.csv"),
                                            QStringLiteral("CSV files (*.csv)"));
    };

    connect(open_, &QPushButton::clicked, this, &PassesWindow::OpenSelected);
    connect(view_, &QTableView::doubleClicked, this, &PassesWindow::OpenSelected);
    connect(delete_, &QPushButton::clicked, this, &PassesWindow::DeleteSelected);
    connect(export_, &QPushButton::clicked, this, &PassesWindow::ExportSelected);
    connect(versionsButton_, &QPushButton::clicked, this, &PassesWindow::ShowVersions);
    connect(openRecording_, &QPushButton::clicked, this, &PassesWindow::OpenRecordings);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PassesWindow::UpdateButtons);
    connect(model_, &QAbstractItemModel::modelReset, this, &PassesWindow::UpdateButtons);
    // A reset clears fitted_, so the next rowsInserted sizes the columns again for the new list.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitted_ = false; });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &PassesWindow::FitColumns);
    AddKeys();
    connect(model_, &PassListModel::Unavailable, this, &PassesWindow::Say);
    // While an End jump is pending, each page read checks whether the model has reached its end,
    // and only then moves to the last row.
    connect(model_, &PassListModel::PageRead, this, [this] {
        if (toLast_ && model_->AtEnd())
            GoToRow(model_->rowCount() - 1);
    });
    // A reset drops a pending End jump, since the rows it aimed at are gone.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { toLast_ = false; });

    // Bursts of PassArchived restart this single-shot timer, so ten passes archived in quick
    // succession cause one reload 500 ms after the last. While the window is hidden nothing is
    // started; showEvent reloads instead.
    reload_.setSingleShot(true);
    reload_.setInterval(500);
    connect(&reload_, &QTimer::timeout, model_, &PassListModel::Reload);
    connect(&writer_, &ArchiveWriter::PassArchived, this, [this] {
        if (isVisible())
            reload_.start();
    });
    // Removals reload at once, whether or not the window is visible.
    connect(&writer_, &ArchiveWriter::PassesRemoved, model_, &PassListModel::Reload);
    // A deletion that cannot be written is said here, where it was asked for.
    connect(&writer_, &ArchiveWriter::Unavailable, this, [this](const QString& text) {
        if (isVisible())
            Say(text);
    });
    // With nothing selected yet, every button starts disabled.
    UpdateButtons();
}

PassesWindow::~PassesWindow() {
    // ShowVersions creates this window without passing a parent, so it is deleted here. Deleting a
    // null pointer does nothing.
    delete versions_;
}

QList<qint64> PassesWindow::SelectedIds() const {
    QList<qint64> ids;
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    // selectedRows comes in selection order. Sorting the indexes orders them by row, so the ids
    // follow the table from top to bottom.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows)
        ids << model_->PassId(row.row());
    return ids;
}

void PassesWindow::UpdateButtons() {
    const bool chosen = view_->selectionModel()->hasSelection();
    open_->setEnabled(chosen);
    delete_->setEnabled(chosen);
    export_->setEnabled(chosen);
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // Versions needs exactly one row, and that pass must keep at least one earlier text.
    versionsButton_->setEnabled(rows.size() == 1 && model_->VersionCount(rows.front().row()) > 0);
    openRecording_->setEnabled(
        std::any_of(rows.begin(), rows.end(), [this](const QModelIndex& row) {
            return !model_->RecordingPath(row.row()).isEmpty();
        }));
    // Context menu items copy their buttons' state, so a command that cannot run is greyed in both
    // places.
    for (const auto& [item, button] : menuItems_)
        item->setEnabled(button->isEnabled());
}

void PassesWindow::OpenSelected() {
    const QList<qint64> ids = SelectedIds();
    // Only the topmost selected pass is opened, however many are chosen.
    if (!ids.isEmpty())
        emit OpenRequested(ids.front());
}

// Rows without a recording are skipped. A recording path that is not a regular file is reported
// missing, and a path shared by several passes is sent once. The status line says when no chosen
// pass has a recording, names the missing files, or is cleared.
void PassesWindow::OpenRecordings() {
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    QStringList missing;
    bool any = false;
    for (const QModelIndex& row : rows) {
        const QString path = model_->RecordingPath(row.row());
        if (path.isEmpty())
            continue;
        any = true;
        // Said here, where it was asked for, before any decoding starts.
        const std::optional<files::FileStamp> stamp = files::Stamp(path);
        // A path that cannot be stamped or is not a regular file, such as a directory, counts as
        // missing. It is shown with the platform's separators.
        if (!stamp || stamp->kind != files::FileKind::Regular)
            missing << QDir::toNativeSeparators(path);
        else if (!paths.contains(path))
            paths << path;
    }
    if (!any) {
        // With no row selected there is nothing to report, so the status line is left alone.
        if (!rows.isEmpty())
            Say(QStringLiteral("The chosen passes have no recording"));
        return;
    }
    if (!missing.isEmpty())
        Say(QStringLiteral("The recording %1 is no longer there")
                .arg(missing.join(QStringLiteral(", "))));
    else
        Say(QString());
    // Missing files are reported, but the recordings that do exist are still opened.
    if (!paths.isEmpty())
        emit OpenRecordingsRequested(paths);
}

void PassesWindow::DeleteSelected() {
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    // An id of 0 from passInBox means no pass is in the box, so no pass can match it.
    const qint64 inBoxId = passInBox();
    QList<qint64> ids;
    QList<NamedPass> named;
    std::optional<NamedPass> inBox;
    for (const QModelIndex& row : rows) {
        // The names shown in the question come from the Satellite and Time columns as the table
        // displays them.
        const NamedPass pass{model_->index(row.row(), PassListModel::Satellite).data().toString(),
                             model_->index(row.row(), PassListModel::Time).data().toString()};
        ids << model_->PassId(row.row());
        named << pass;
        if (inBoxId != 0 && ids.back() == inBoxId)
            inBox = pass;
    }
    // Declining leaves the passes, the selection and the status line untouched.
    if (!confirmDelete(DeleteQuestion(named, inBox)))
        return;
    // Deleting goes out before the writer is asked to remove. The table itself changes only later,
    // on PassesRemoved.
    emit Deleting(ids);
    writer_.Remove(ids);
    // A removal that fails comes back through the writer's Unavailable signal and fills the status
    // line then.
    Say(QString());
}

void PassesWindow::ShowVersions() {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.front().row();
    const qint64 id = model_->PassId(row);
    // The window is reused for the same pass and only reloaded. A different pass replaces it with
    // a new one.
    if (versions_ == nullptr || versions_->PassId() != id) {
        delete versions_;
        const QString satellite = model_->index(row, PassListModel::Satellite).data().toString();
        versions_ = new PassVersionsWindow(
            model_->Reader(), id,
            QStringLiteral("%1 %2 UTC")
                .arg(satellite.isEmpty() ? QStringLiteral("pass") : satellite,
                     model_->index(row, PassListModel::Time).data().toString()));
        // The versions window's restore request is passed on as this window's own RestoreRequested
        // signal.
        connect(versions_, &PassVersionsWindow::RestoreRequested, this,
                &PassesWindow::RestoreRequested);
    } else {
        versions_->Reload();
    }
    // Show, raise and activate together bring the window to the front even when it is already open
    // behind others.
    versions_->show();
    versions_->raise();
    versions_->activateWindow();
}

void PassesWindow::ExportSelected() {
    const QList<qint64> ids = SelectedIds();
    if (ids.isEmpty())
        return;
    // An empty path means the dialog was cancelled.
    const QString path = askExportFile();
    if (path.isEmpty())
        return;
    // Read and written on the list's reader thread; the window goes on.
    Say(QStringLiteral("Exporting to %1...").arg(path));
    model_->Reader().Ask<QString>(
        this,
        [ids, path](ArchiveConnection& c) {
            return ExportToFile(
                path,
                [&](QIODevice& out, QString& why) { return WriteRecordsCsv(c, ids, out, why); },
                QStringLiteral("%1 exported to %2")
                    .arg(CountText(ids.size(), QStringLiteral("pass"), QStringLiteral("passes")),
                         path));
        },
        [this](const QString& said) { Say(said); });
}

void PassesWindow::Say(const QString& text) {
    status_->setText(text);
}

void PassesWindow::AddKeys() {
    // Window-wide, so they work from the list and from the buttons alike.
    auto add = [this](const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        // A window shortcut fires wherever the focus is inside this window.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    add({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, &PassesWindow::OpenSelected);
    add({QKeySequence(Qt::Key_Delete)}, &PassesWindow::DeleteSelected);
    add({QKeySequence(Qt::CTRL | Qt::Key_R)}, &PassesWindow::OpenRecordings);
    // Escape closes this window only, like its close button.
    add({QKeySequence(Qt::Key_Escape)}, &QWidget::close);

    // The list's context menu: the buttons' commands, with their keys shown.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto item = [this](QPushButton* button, const QString& name, const QKeySequence& key) {
        // The key shown after a tab, not set: the window's own keys above
        // do the work, and a second action on a key makes it ambiguous.
        auto* action = new QAction(key.isEmpty() ? button->text()
                                                 : button->text() + QLatin1Char('\t') +
                                                       key.toString(QKeySequence::NativeText),
                                   view_);
        action->setObjectName(name);
        // Triggering an item clicks its button, so the menu runs exactly the button's slot.
        connect(action, &QAction::triggered, button, &QPushButton::click);
        view_->addAction(action);
        // UpdateButtons uses these pairs to mirror each button's enabled state onto its item.
        menuItems_.append({action, button});
    };
    item(open_, QStringLiteral("PassesMenuOpen"), QKeySequence(Qt::Key_Return));
    item(openRecording_, QStringLiteral("PassesMenuOpenRecording"),
         QKeySequence(Qt::CTRL | Qt::Key_R));
    item(versionsButton_, QStringLiteral("PassesMenuVersions"), {});
    item(export_, QStringLiteral("PassesMenuExport"), {});
    item(delete_, QStringLiteral("PassesMenuDelete"), QKeySequence(Qt::Key_Delete));
}

bool PassesWindow::eventFilter(QObject* watched, QEvent* event) {
    // End and Ctrl+End go to the last pass, reading all the passes not read
    // yet at once rather than a page per key; Home and Ctrl+Home to the
    // first. With Shift the view extends the selection as usual.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped, so End and Home on the number pad count as the plain keys.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Shift or other modifiers fall through to the view, which extends the selection as usual.
        if (mods == Qt::NoModifier || mods == Qt::ControlModifier) {
            if (key->key() == Qt::Key_End) {
                // The jump itself happens in the PageRead handler once the model reports AtEnd.
                toLast_ = true;
                model_->ReadToEnd();
                // Returning true consumes the key, so the view does not also move by itself.
                return true;
            }
            if (key->key() == Qt::Key_Home) {
                toLast_ = false;
                GoToRow(0);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PassesWindow::GoToRow(int row) {
    // Clearing the flag here ends a pending End jump, so later page reads do not move the cursor
    // again.
    toLast_ = false;
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex at =
        model_->index(row, view_->currentIndex().isValid() ? view_->currentIndex().column() : 0);
    // ClearAndSelect with Rows replaces the selection with the whole row. selectionChanged then
    // updates the buttons.
    view_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    view_->scrollTo(at);
}

void PassesWindow::FitColumns() {
    // Once per list read: the first page decides, later pages keep the
    // widths so the columns do not jump while scrolling. The first line
    // takes what is left.
    if (fitted_ || model_->rowCount() == 0)
        return;
    fitted_ = true;
    // All columns but the last are fitted. With 5 columns that is 0 to 3, and the stretched last
    // one takes the rest.
    for (int column = 0; column + 1 < model_->columnCount(); ++column)
        view_->resizeColumnToContents(column);
}

void PassesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Passes typed while the window was closed show when it opens again.
    if (shownBefore_)
        model_->Reload();
    shownBefore_ = true;
}

} // namespace kestivo::ui
