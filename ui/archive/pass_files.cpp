#include "kestivo/ui/pass_files.h"

#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/exact_file_dialog.h"
#include "kestivo/ui/export_file.h"
#include "kestivo/ui/window_face.h"

#include "kestivo/archive/pass_snapshot.h"
#include "kestivo/native_files.h"
#include "kestivo/pass_file.h"
#include "kestivo/utf.h"
#include "kestivo/value_writers.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIODevice>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace kestivo::ui {
namespace {

// A local file's name byte for byte. A file manager sends the bytes of a
// name that is not UTF-8 percent-encoded, and the URL keeps them so;
// toLocalFile() would turn them into U+FFFD.
QString LocalName(const QUrl& url) {
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return files::NameFromBytes(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// The local files and folders of a drag; other URLs and plain text open
// nothing.
QStringList LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << LocalName(url);
    return paths;
}

} // namespace

namespace {

QString Filter(const ValueFormat& format) {
    return QStringLiteral("%1 files (*.%2)")
        .arg(QLatin1String(format.name), QLatin1String(format.extension));
}

} // namespace

const ValueFormat& ValueFormatFor(const QString& path, const QString& filter) {
    if (const ValueFormat* named = ValueFormatByExtension(QFileInfo(path).suffix().toStdString()))
        return *named;
    for (const ValueFormat* format : kValueFormats)
        if (filter.contains(QStringLiteral("*.") + QLatin1String(format->extension)))
            return *format;
    return kCsvValues;
}

QString ValueFormatFilters() {
    QStringList filters;
    for (const ValueFormat* format : kValueFormats)
        filters << Filter(*format);
    return filters.join(QStringLiteral(";;"));
}

PassFiles::PassFiles(WindowFace& face, ArchiveSession& session, const TelemetryState& state,
                     QObject* parent)
    : QObject(parent), face_(face), session_(session), state_(state) {
    // Qt's file dialog lists a folder through names decoded as UTF-8 and
    // passes over the others; this one lists and gives back the bytes.
    dialogs_.askOpenFiles = [this] {
        return ExactFileDialog::GetOpenFileNames(
            &face_.Window(), QStringLiteral("Open Pass"),
            QStringLiteral("Text files (*.txt *.log);;All files (*)"));
    };
    dialogs_.askSaveFile = [this](const QString& caption, const QString& filters, QString& filter) {
        return QFileDialog::getSaveFileName(&face_.Window(), caption, QString(), filters, &filter);
    };
    dialogs_.warn = [this](const QString& text) {
        QMessageBox::warning(&face_.Window(), QStringLiteral("Kestivo"), text);
    };
    AddMenuItems();
    // Files dropped anywhere on the window open; the input box itself
    // refuses every drop, so a drag over it lands on the window.
    face_.Window().setAcceptDrops(true);
    face_.Window().installEventFilter(this);
}

void PassFiles::AddMenuItems() {
    // The pass section, after New Pass.
    auto add = [&](const char* caption, const char* name, void (PassFiles::*slot)()) {
        QAction* action = face_.AddMenuItem(MenuSection::Pass, QString::fromLatin1(caption),
                                            QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("&Open Pass...", "MenuFileOpenPass", &PassFiles::OpenPassDialog)
        ->setShortcut(QKeySequence::Open);
    add("&Save Pass As...", "MenuFileSavePassAs", &PassFiles::SavePassDialog)
        ->setShortcut(QKeySequence::Save);
    add("&Export Values...", "MenuFileExportValues", &PassFiles::ExportValuesDialog);
}

void PassFiles::HandOver(std::function<bool(const QString&)> claims,
                         std::function<void(const QStringList&)> open) {
    claims_ = std::move(claims);
    openClaimed_ = std::move(open);
}

QStringList PassFiles::Open(const QStringList& paths) {
    QStringList failures;
    int opened = 0;
    QString lastPath;
    QStringList claimed;
    // Each pass is handed over once the next one is read, so only two are in
    // memory; the last one goes into the box.
    std::optional<archive::PassSnapshot> last;
    for (const QString& path : live::PassFilePaths(paths)) {
        if (claims_ && claims_(path)) {
            claimed << path;
            continue;
        }
        live::PassFile file = live::ReadPassFile(path);
        if (!file.Read()) {
            failures << file.error;
            continue;
        }
        // Opened, but not all of it was text: said as a failure is.
        if (!file.warning.isEmpty())
            failures << file.warning;
        if (last)
            session_.Current().Take(*last);
        archive::PassSnapshot pass;
        pass.key = archive::NewPassKey();
        pass.receivedUtc = file.modifiedUtc;
        pass.source = archive::PassSource::File;
        pass.text = std::move(file.text);
        // The same file with the same text opened again is the pass it
        // already is in the archive, reopened.
        pass.reopens = pass.text;
        last = std::move(pass);
        lastPath = path;
        ++opened;
    }
    if (last)
        session_.ShowPass(*last);
    if (!failures.isEmpty())
        session_.Say(failures.join(QStringLiteral("; ")));
    else if (opened == 1)
        session_.Say(QStringLiteral("Opened %1").arg(QDir::toNativeSeparators(lastPath)));
    else if (opened > 1)
        session_.Say(QStringLiteral("Opened %1 files").arg(opened));
    if (!claimed.isEmpty())
        openClaimed_(claimed);
    return failures;
}

bool PassFiles::SavePassAs(const QString& path) {
    return WriteFile(path, Utf16ToUtf8(face_.InputText().toStdU16String()),
                     QStringLiteral("Pass saved to %1").arg(QDir::toNativeSeparators(path)));
}

bool PassFiles::ExportValues(const QString& path, const ValueFormat& format) {
    return WriteFile(path, format.write(state_),
                     QStringLiteral("Values exported to %1").arg(QDir::toNativeSeparators(path)));
}

bool PassFiles::WriteFile(const QString& path, const std::string& bytes, const QString& done) {
    bool written = false;
    const QString said = ExportToFile(
        path,
        [&bytes](QIODevice& out, QString&) {
            const auto size = static_cast<qint64>(bytes.size());
            return out.write(bytes.data(), size) == size;
        },
        done, &written);
    session_.Say(said);
    if (!written)
        dialogs_.warn(said);
    return written;
}

void PassFiles::Warn(const QStringList& failures) {
    if (!failures.isEmpty())
        dialogs_.warn(failures.join(QLatin1Char('\n')));
}

void PassFiles::OpenPassDialog() {
    const QStringList paths = dialogs_.askOpenFiles();
    if (!paths.isEmpty())
        Warn(Open(paths));
}

void PassFiles::SavePassDialog() {
    QString filter = QStringLiteral("Text files (*.txt)");
    const QString path =
        dialogs_.askSaveFile(QStringLiteral("Save Pass As"),
                             QStringLiteral("Text files (*.txt);;All files (*)"), filter);
    if (!path.isEmpty())
        SavePassAs(path);
}

void PassFiles::ExportValuesDialog() {
    QString filter = Filter(kCsvValues);
    const QString path =
        dialogs_.askSaveFile(QStringLiteral("Export Values"), ValueFormatFilters(), filter);
    if (!path.isEmpty())
        ExportValues(path, ValueFormatFor(path, filter));
}

bool PassFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &face_.Window())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (LocalPaths(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalPaths(drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Opened once the drop is over: a warning must not hold up the drag's
        // source while it waits for the drop to end.
        QMetaObject::invokeMethod(
            this, [this, paths] { Warn(Open(paths)); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace kestivo::ui
