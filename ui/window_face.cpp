#include "kestivo/ui/window_face.h"

#include "input_long_lines.h"
#include "input_text.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>

namespace kestivo::ui {

WindowFace::WindowFace(QWidget& window, InputTextBox& input, const std::u16string& decodedText,
                       QLineEdit& status, QMenu& fileMenu, QAction& exit,
                       const settings::Settings& settings)
    : QObject(&window), window_(window), input_(input), decodedText_(decodedText), status_(status),
      fileMenu_(fileMenu), exit_(exit), settings_(settings) {
    beforeSources_ = new QAction(&fileMenu_);
    beforeSources_->setSeparator(true);
    beforeExit_ = new QAction(&fileMenu_);
    beforeExit_->setSeparator(true);
    length_ = input_.TextLength();
    connect(input_.document(), &QTextDocument::contentsChange, this, &WindowFace::OnContentsChange);
    RebuildFileMenu();
}

WindowFace::~WindowFace() = default;

QAction* WindowFace::AddMenuItem(MenuSection section, const QString& text,
                                 const QString& objectName) {
    auto* action = new QAction(text, &fileMenu_);
    action->setObjectName(objectName);
    action->setShortcutContext(Qt::WindowShortcut);
    sections_[static_cast<std::size_t>(section)].push_back(action);
    RebuildFileMenu();
    return action;
}

void WindowFace::RebuildFileMenu() {
    // The menu is laid out again from the sections: pass and windows items,
    // a separator, the sources, a separator, Exit. A separator stands only
    // between groups that hold items.
    for (QAction* action : fileMenu_.actions())
        fileMenu_.removeAction(action);
    const auto& pass = sections_[static_cast<std::size_t>(MenuSection::Pass)];
    const auto& windows = sections_[static_cast<std::size_t>(MenuSection::Windows)];
    const auto& sources = sections_[static_cast<std::size_t>(MenuSection::Sources)];
    for (const auto* group : {&pass, &windows})
        for (QAction* action : *group)
            fileMenu_.addAction(action);
    const bool archiveItems = !pass.empty() || !windows.empty();
    if (archiveItems && !sources.empty())
        fileMenu_.addAction(beforeSources_);
    for (QAction* action : sources)
        fileMenu_.addAction(action);
    if (archiveItems || !sources.empty())
        fileMenu_.addAction(beforeExit_);
    fileMenu_.addAction(&exit_);
}

void WindowFace::Say(const QString& text) {
    status_.setText(text);
}

QString WindowFace::Said() const {
    return status_.text();
}

QString WindowFace::InputText() const {
    return QString::fromUtf16(decodedText_.data(), static_cast<qsizetype>(decodedText_.size()));
}

QString WindowFace::Append(const QString& text) {
    if (text.isEmpty())
        return {};
    return input_.Append(text);
}

void WindowFace::Replace(const QString& text, bool cursorAtEnd) {
    input_.Replace(text);
    if (cursorAtEnd)
        input_.moveCursor(QTextCursor::End);
}

void WindowFace::Raise() {
    window_.raise();
    window_.activateWindow();
}

// The document's count of removed characters may hold joins that are gone
// now; what the text lost follows from its lengths before and after.
void WindowFace::OnContentsChange(int position, int /*removed*/, int added) {
    const QTextDocument& document = *input_.document();
    // A long line cut into pieces anew is the same text.
    if (IsRecut(document))
        return;
    // Positions and counts leave out the joins of long lines: those before
    // the edit and those among what it inserted (an undo puts back joins).
    const JoinCounts joins = CountJoins(document, position, added);
    InputEdit edit;
    edit.position = position - joins.before;
    edit.added = added - joins.inAdded;
    edit.length = document.characterCount() - 1 - joins.total;
    edit.removed = static_cast<int>(length_ + edit.added - edit.length);
    length_ = edit.length;
    emit InputEdited(edit);
}

void WindowFace::OnShutdown(ShutdownStep step, std::function<void()> action) {
    shutdown_[static_cast<std::size_t>(step)].push_back(std::move(action));
}

void WindowFace::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    for (const auto& step : shutdown_)
        for (const auto& action : step)
            action();
}

QString WithoutMnemonic(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i >= caption.size())
            break;
        plain += caption[i];
    }
    return plain;
}

} // namespace kestivo::ui
