// The "Kestivo Pass Versions" window of one pass: its earlier texts, oldest
// first, each with when and why it was kept; the chosen one's text below.
// Restore makes the chosen text the pass's text again (the text it replaces
// is kept as a version in turn) and puts the pass into the input box.
#pragma once

#include "kestivo/archive/pass_versions.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kestivo::archive {
class ArchiveReader;
}

namespace kestivo::ui {

class PassVersionsWindow : public QWidget {
    Q_OBJECT
public:
    // Reads the versions of pass `passId` (named `title`) through `reader`.
    PassVersionsWindow(archive::ArchiveReader& reader, qint64 passId, const QString& title,
                       QWidget* parent = nullptr);

    qint64 PassId() const { return passId_; }
    const QList<archive::PassVersion>& Versions() const { return versions_; }
    bool Reading() const { return reading_; }
    // Reads the versions again.
    void Reload();
    void Say(const QString& text);

signals:
    void RestoreRequested(qint64 passId, qint64 versionId);

private:
    void Show(int row);

    archive::ArchiveReader& reader_;
    qint64 passId_;
    QList<archive::PassVersion> versions_;
    bool reading_ = false;
    QListWidget* list_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* restore_ = nullptr;
    QLabel* status_ = nullptr;
};

// One line of the list: "2026-12-12 21:04:05 UTC, DL1ABC: before an edit
// removed text (3 lines)".
QString VersionLine(const archive::PassVersion& version);

} // namespace kestivo::ui
