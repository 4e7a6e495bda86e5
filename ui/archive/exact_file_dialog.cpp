/*
 * A modal file-open dialog that reads folders itself and keeps each entry's name, as the listing
 * returned it, in the list item, so opened paths are built from that name and never from the
 * display text Shown makes of it. The constructor picks a start folder, GoTo checks that it can be
 * read, and List fills the list: hidden entries are left out, "../" comes first except at the
 * root, then folders, then files matching the chosen filter, each group sorted for the locale.
 * Activating a folder enters it, and Open either follows a typed name through OpenTyped or takes
 * the selected files. Accepting stores the chosen paths and the folder in LastFolder, where the
 * next dialog starts.
 */
#include "kestivo/ui/exact_file_dialog.h"

#include "kestivo/native_files.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <optional>

namespace kestivo::ui {
namespace {

// Items hold the real name under kNameRole; the "../" item has none, and Activated reads that
// empty name as "go to the folder above".
constexpr int kNameRole = Qt::UserRole;       // the entry's name, byte for byte
constexpr int kFolderRole = Qt::UserRole + 1; // whether it is a folder

// Where the last dialog ended: the next one starts there.
QString& LastFolder() {
    // One function-local static serves every dialog in the process. It stays empty until some
    // dialog accepts.
    static QString folder;
    return folder;
}

// Avoids a doubled slash at the root: "/" and "a" give "/a", while "/home" and "a" give "/home/a".
QString Joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder above `folder` ("/" above "/a").
QString Above(const QString& folder) {
    // Cuts at the last slash, and a slash at index 0 or none at all gives "/". So "/a/b" gives
    // "/a", and both "/a" and "a" give "/".
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// The patterns of "Text files (*.txt *.log)": "*.txt", "*.log".
QStringList Patterns(const QString& filter) {
    // The last parentheses are used. With none, or a ")" before the "(", the filter matches
    // everything through a single "*".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {QStringLiteral("*")};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A typed name as a path: from the home folder for "~" and "~/...", as it
// is when absolute, else under `folder`; "." and ".." taken out.
QString TypedPath(const QString& folder, const QString& typed) {
    // Only "~" and "~/..." are expanded; "~name" is taken as a relative name under `folder`.
    // cleanPath then folds "/a/b/../c" into "/a/c".
    QString path = typed;
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + typed.mid(1);
    else if (!typed.startsWith(QLatin1Char('/')))
        path = Joined(folder, typed);
    return QDir::cleanPath(path);
}

bool Matches(const QString& shown, const QStringList& patterns) {
    // A name matches when any pattern does, ignoring case, so "*.txt" takes "NOTES.TXT".
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                                          QRegularExpression::CaseInsensitiveOption);
        return wildcard.match(shown).hasMatch();
    });
}

} // namespace

QString ExactFileDialog::Shown(const QString& name) {
    return QString::fromUtf8(files::NameToBytes(name));
}

ExactFileDialog::ExactFileDialog(QWidget* parent, const QString& caption, const QString& filters,
                                 const QString& folder)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExactFileDialog"));
    setWindowTitle(caption);
    resize(560, 420);
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("PathLine"));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FileList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("FileFilter"));
    // Each filter's patterns go into patterns_ at the same index as its combo item, so List finds
    // them by the combo's current index.
    for (const QString& filter : filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        filter_->addItem(filter);
        patterns_ << Patterns(filter);
    }
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("FileNameLine"));
    auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(name_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("FileProblem"));
    open_ = new QPushButton(QStringLiteral("&Open"), this);
    open_->setObjectName(QStringLiteral("OpenButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Enter in the list opens what it activates; no button takes it as well.
    for (QPushButton* button : {open_, cancel})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filter_, 1);
    buttons->addWidget(open_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(list_, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    layout->addLayout(nameRow);
    layout->addWidget(problem_);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::itemActivated, this, &ExactFileDialog::Activated);
    connect(list_, &QListWidget::itemSelectionChanged, this, &ExactFileDialog::FillName);
    // textEdited fires only on the user's typing, not on FillName's setText, which calls
    // UpdateOpen itself.
    connect(name_, &QLineEdit::textEdited, this, &ExactFileDialog::UpdateOpen);
    connect(name_, &QLineEdit::returnPressed, this, &ExactFileDialog::OpenChosen);
    connect(filter_, &QComboBox::currentIndexChanged, this, &ExactFileDialog::List);
    connect(open_, &QPushButton::clicked, this, &ExactFileDialog::OpenChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString start = !folder.isEmpty()         ? folder
                          : !LastFolder().isEmpty() ? LastFolder()
                                                    : QDir::currentPath();
    // If the home folder cannot be read either, folder_ and the list stay empty, and the problem
    // line names the home folder.
    if (!GoTo(start) && start != QDir::homePath())
        GoTo(QDir::homePath());
}

bool ExactFileDialog::GoTo(const QString& folder) {
    QString why;
    // On failure, folder_ and the shown list are left as they were. On success, List reads the
    // listing a second time.
    if (!files::FolderNames(folder, &why)) {
        problem_->setText(QStringLiteral("Cannot read %1: %2").arg(Shown(folder), why));
        return false;
    }
    folder_ = folder;
    problem_->clear();
    List();
    return true;
}

void ExactFileDialog::List() {
    list_->clear();
    path_->setText(Shown(folder_));
    QStringList names = files::FolderNames(folder_).value_or(QStringList());
    // With no filters the combo's index is -1, and value falls back to "*".
    const QStringList patterns = patterns_.value(filter_->currentIndex(), {QStringLiteral("*")});
    QList<QListWidgetItem*> folders;
    QList<QListWidgetItem*> found;
    for (const QString& name : names) {
        // Skips every dot name, "." and ".." included; the "../" item is added separately below.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // An entry whose stamp cannot be read counts as a file and must pass the patterns.
        const std::optional<files::FileStamp> stamp = files::Stamp(Joined(folder_, name));
        const bool isFolder = stamp && stamp->kind == files::FileKind::Folder;
        const QString shown = Shown(name);
        if (!isFolder && !Matches(shown, patterns))
            continue;
        // Folders show a trailing slash and bypass the filter, so they can always be entered.
        auto* item = new QListWidgetItem(isFolder ? shown + QLatin1Char('/') : shown);
        item->setData(kNameRole, name);
        item->setData(kFolderRole, isFolder);
        (isFolder ? folders : found) << item;
    }
    auto byName = [](const QListWidgetItem* a, const QListWidgetItem* b) {
        return QString::localeAwareCompare(a->text(), b->text()) < 0;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(found.begin(), found.end(), byName);
    if (folder_ != QStringLiteral("/")) {
        auto* up = new QListWidgetItem(QStringLiteral("../"));
        up->setData(kFolderRole, true);
        list_->addItem(up);
    }
    for (QListWidgetItem* item : folders + found)
        list_->addItem(item);
    UpdateOpen();
}

void ExactFileDialog::Activated(QListWidgetItem* item) {
    if (item == nullptr)
        return;
    if (item->data(kFolderRole).toBool()) {
        const QString name = item->data(kNameRole).toString();
        // An empty name can only be the "../" item, so it climbs one level; a named folder is
        // entered.
        GoTo(name.isEmpty() ? Above(folder_) : Joined(folder_, name));
        return;
    }
    OpenChosen();
}

void ExactFileDialog::FillName() {
    // The names of the chosen files, as Qt's dialogs show several: each in
    // quotes. What the list filled in opens the list's choice, byte for byte.
    QStringList names;
    for (const QListWidgetItem* item : list_->selectedItems())
        names << item->text();
    // One selection is shown bare, several in quotes such as "a.txt" "b.txt", and none as empty.
    // filled_ keeps this text so OpenChosen can tell the list's fill from typed text.
    filled_ = names.size() == 1
                  ? names.front()
                  : (names.isEmpty() ? QString()
                                     : QLatin1Char('"') + names.join(QStringLiteral("\" \"")) +
                                           QLatin1Char('"'));
    name_->setText(filled_);
    UpdateOpen();
}

void ExactFileDialog::OpenTyped(const QString& typed) {
    const QString path = TypedPath(folder_, typed);
    int error = 0;
    // Stamp reports its failure code through `error`, which strerror turns into the message.
    const std::optional<files::FileStamp> stamp = files::Stamp(path, &error);
    if (!stamp) {
        problem_->setText(QStringLiteral("Cannot open %1: %2")
                              .arg(Shown(path), QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    if (stamp->kind == files::FileKind::Folder) {
        if (GoTo(path)) {
            name_->clear();
            filled_.clear();
            UpdateOpen();
        }
        return;
    }
    chosen_ = {path};
    // A typed file opens alone, and the next dialog starts in its parent folder.
    LastFolder() = Above(path);
    accept();
}

void ExactFileDialog::OpenChosen() {
    // Any text changed from the fill is treated as one typed path; otherwise the selection
    // decides.
    if (const QString typed = name_->text(); !typed.isEmpty() && typed != filled_) {
        OpenTyped(typed);
        return;
    }
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    QStringList paths;
    // Folders in a mixed selection are ignored, and only the files are opened.
    for (const QListWidgetItem* item : chosen)
        if (!item->data(kFolderRole).toBool())
            paths << Joined(folder_, item->data(kNameRole).toString());
    if (paths.isEmpty()) {
        // A folder alone: Open goes into it.
        if (chosen.size() == 1)
            Activated(chosen.front());
        return;
    }
    // In the list's order, which is the order shown.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(Shown(a), Shown(b)) < 0;
    });
    chosen_ = paths;
    LastFolder() = folder_;
    accept();
}

void ExactFileDialog::UpdateOpen() {
    open_->setEnabled(!list_->selectedItems().isEmpty() || !name_->text().isEmpty());
}

QStringList ExactFileDialog::GetOpenFileNames(QWidget* parent, const QString& caption,
                                              const QString& filters) {
    // No folder is passed, so the dialog starts where the last accepted one ended or in the
    // working folder. A cancel gives an empty list.
    ExactFileDialog dialog(parent, caption, filters);
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedFiles() : QStringList();
}

} // namespace kestivo::ui
