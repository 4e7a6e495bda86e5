// The main window with the archive fitted, on an SQLite file of its own, for
// the window tests of the archive.
#pragma once

#include "../ui/ui_test_support.h"

#include "archive_peek.h"

#include "kestivo/ui/archive_session.h"

#include <QAction>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace kestivo::ui::test {

struct ArchivedWindow : Window {
    QTemporaryDir dir;
    std::unique_ptr<ArchiveSession> session;

    explicit ArchivedWindow(std::optional<std::string> archive = std::nullopt) {
        if (!archive)
            archive = dir.filePath(QStringLiteral("archive.sqlite")).toStdString();
        session = std::make_unique<ArchiveSession>(form->Face(), archive, std::string("TEST"));
    }
    ~ArchivedWindow() { session.reset(); }

    QPlainTextEdit* Input() const { return Get<QPlainTextEdit>(QStringLiteral("Text8")); }
    QString Status() const { return Get<QLineEdit>(QStringLiteral("Text7"))->text(); }
    QAction* Item(const char* name) const { return Get<QAction>(QString::fromLatin1(name)); }

    // The archived texts, oldest first (CR LF shown as "|"), after the
    // current pass was handed over.
    QStringList Archived() const {
        session->Current().Flush();
        return Written();
    }
    // The same, with only what was handed over so far.
    QStringList Written() const {
        return Select(QStringLiteral("SELECT text FROM passes ORDER BY id"));
    }
    // The rows of `sql` on the archive (see PeekArchive; CR LF shown as
    // "|"), once what was handed over so far is written.
    QStringList Select(const QString& sql) const {
        using namespace std::chrono_literals;
        if (!session->Writer()->Flush(20s))
            qWarning("the archive could not be written");
        QStringList rows = PeekArchive(dir.filePath(QStringLiteral("archive.sqlite")), sql);
        for (QString& row : rows)
            row.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
        return rows;
    }
    // Writes what was handed over so far and delivers the writer's news of
    // it (its signals cross from the writer's thread), so that a window
    // opened next starts from the archive as it is: a reload still on its
    // way would otherwise reset that window in the middle of a test.
    bool Flush() const {
        using namespace std::chrono_literals;
        const bool written = session->Writer()->Flush(20s);
        QCoreApplication::sendPostedEvents();
        return written;
    }
    // Types a pass and ends it with New Pass.
    void TypePass(const QStringList& lines) {
        Type(lines);
        Item("MenuFileNewPass")->trigger();
    }
};

} // namespace kestivo::ui::test
