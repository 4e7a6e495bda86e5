// A dialog that chooses files to open by their names as the bytes they are.
// Qt's own file dialog reads a folder through names decoded as UTF-8: a file
// whose name is not UTF-8 (pass-\xe9t\xe9.txt, written by a Latin-1 system)
// is not even listed, and a name given back with U+FFFD names no file. This
// one lists a folder through files::FolderNames, shows each name as far as it
// is text (odd bytes as U+FFFD) and gives back the names byte for byte.
//
// The folder's path on top (PathLine), its subfolders and then the files the
// chosen filter takes (FileList; ".." first, hidden names left out), the
// filter (FileFilter), Open and Cancel (OpenButton, CancelButton). A double
// click or Enter on a folder goes into it, on a file opens it; several files
// can be chosen. The name line (FileNameLine) shows the names chosen in the
// list, or takes a typed name or path (under the folder shown, absolute, or
// "~/..." under the home folder): Enter or Open opens that file or goes into
// that folder, and a name that is not there is said on the dialog
// (FileProblem).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestivo::ui {

class ExactFileDialog : public QDialog {
    Q_OBJECT
public:
    // `filters` as Qt's dialogs take them: "Text files (*.txt *.log);;All
    // files (*)"; the first is chosen. Starts in `folder` (byte for byte),
    // else in the folder the last such dialog ended in, else the current one.
    ExactFileDialog(QWidget* parent, const QString& caption, const QString& filters,
                    const QString& folder = {});

    // The folder shown, byte for byte.
    const QString& Folder() const { return folder_; }
    // Shows `folder` (byte for byte); false, with the reason on the dialog,
    // when it cannot be read.
    bool GoTo(const QString& folder);
    // The files chosen when the dialog was accepted, byte for byte.
    const QStringList& SelectedFiles() const { return chosen_; }

    // Asks with a dialog of its own; the files chosen, none when cancelled.
    static QStringList GetOpenFileNames(QWidget* parent, const QString& caption,
                                        const QString& filters);

    // The names shown for `name` (byte for byte): as far as it is UTF-8, each
    // odd byte as U+FFFD, as Qt shows such names.
    static QString Shown(const QString& name);

private:
    void List();
    void Activated(QListWidgetItem* item);
    void OpenChosen();
    void OpenTyped(const QString& typed);
    void FillName();
    void UpdateOpen();

    QString folder_;
    QStringList chosen_;
    QList<QStringList> patterns_; // of each filter
    QLabel* path_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QString filled_; // what the list's choice put into name_
    QComboBox* filter_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* open_ = nullptr;
};

} // namespace kestivo::ui
