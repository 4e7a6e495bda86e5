// What the main window offers the features fitted onto it (the archive,
// pass files, live sources, later a receiver window): File menu sections,
// the status line, the input box and one ordered shutdown. An add-on works
// through this face only; it never looks a control up by its name, and the
// face hides how the box keeps a long line in pieces.
#pragma once

#include "kestivo/settings_parser.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

namespace kestivo::ui {

class InputTextBox;

// The File menu's sections, in their order above Exit: what works on the
// pass in the box, the windows that show the archive, the live sources.
// A separator stands before the sources and before Exit.
enum class MenuSection { Pass, Windows, Sources };

// The steps of leaving the program, in their order: the live source stops
// (what it held back reaches the box), the current pass is handed over,
// the archive writes what it holds.
enum class ShutdownStep { StopSource, FlushPass, FinishArchive };

// One change of the input box's text, counted in the text's characters as
// the box hands it over (a line break is one), whatever pieces the box
// keeps a long line in.
struct InputEdit {
    int position = 0;     // where the edit began
    int removed = 0;      // characters removed there
    int added = 0;        // characters inserted there
    qsizetype length = 0; // the length of the whole text after the edit
};

class WindowFace : public QObject {
    Q_OBJECT
public:
    // `window` is the main window; the others are its controls, and
    // `decodedText` the box's text as the window last decoded it.
    WindowFace(QWidget& window, InputTextBox& input, const std::u16string& decodedText,
               QLineEdit& status, QMenu& fileMenu, QAction& exit,
               const settings::Settings& settings);
    ~WindowFace() override;

    QWidget& Window() const { return window_; }
    // What conf.ini set, as main read it at start.
    const settings::Settings& Settings() const { return settings_; }

    // Adds an item to the end of `section` of the File menu; the menu owns it.
    // `text` marks its access key with "&" ("&Open Pass..."): a letter of
    // its own in the menu, so that Alt and the letter work from the box.
    QAction* AddMenuItem(MenuSection section, const QString& text, const QString& objectName);

    // The status line.
    void Say(const QString& text);
    QString Said() const;

    // The box's text with CR LF line breaks, as the window last decoded it:
    // while InputEdited is sent, the text before the edit.
    QString InputText() const;
    // Appends `text` at the end of the box as an edit (it decodes as typing
    // does), keeping the operator's view and cursor unless the cursor was at
    // the end with the end in view; a long line is kept in pieces as a typed
    // one is. Returns the appended text as the box hands it over (CR LF
    // breaks).
    QString Append(const QString& text);
    // Replaces the whole text of the box with `text` (one edit); the cursor
    // goes to its start, or to its end for `cursorAtEnd`.
    void Replace(const QString& text, bool cursorAtEnd = false);
    // Moves the keyboard focus and the window forward.
    void Raise();

    // Adds `action` to `step` of the shutdown; steps run in their order,
    // actions of one step in the order they were added.
    void OnShutdown(ShutdownStep step, std::function<void()> action);
    // Leaves the program's work in order: runs every shutdown action once.
    // File > Exit, closing the window and quitting (SIGTERM, SIGINT) call
    // it; later calls do nothing.
    void Shutdown();
    bool ShutDown() const { return shutDown_; }

signals:
    // The box's text changed by `edit`. Sent while InputText() and the
    // window's decoded text still hold the text before it.
    void InputEdited(const InputEdit& edit);

private:
    void RebuildFileMenu();
    void OnContentsChange(int position, int removed, int added);

    QWidget& window_;
    InputTextBox& input_;
    const std::u16string& decodedText_;
    QLineEdit& status_;
    QMenu& fileMenu_;
    QAction& exit_;
    settings::Settings settings_;
    std::array<std::vector<QAction*>, 3> sections_;
    QAction* beforeSources_ = nullptr;
    QAction* beforeExit_ = nullptr;
    std::array<std::vector<std::function<void()>>, 3> shutdown_;
    bool shutDown_ = false;
    qsizetype length_ = 0; // the text's length as last reported
};

// A menu caption as a title reads it: without its access key marker
// ("&Follow File..." gives "Follow File..."; "&&" stays one "&").
QString WithoutMnemonic(const QString& caption);

} // namespace kestivo::ui
