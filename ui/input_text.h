// The input box Text8 and the hand-over of its text to the decoder.
#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <string>

namespace kestivo::ui {

// Copies the editor's text into `out` in the form the decoder splits at,
// through the line rule that every source of text shares (HandOverLineBreaks):
// the editor's paragraph and line separators, and any CR or LF, become CR LF;
// a leading byte order mark goes. `out` is reused from call to call, so a
// steady text size allocates nothing.
void ToCrLfText(const QString& text, std::u16string& out);

// A multi-line box that takes text typed or pasted, never dropped. A long
// line is kept in pieces (input_long_lines.h) that the box hides: the text
// handed over, copied or cut has no trace of them, and the keys that move or
// delete one character step over a join as over nothing.
class InputTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InputTextBox(QWidget* parent = nullptr);

    // The text with CR LF breaks, as the decoder reads it. `out` is reused.
    void HandOver(std::u16string& out) const;
    // Appends `text` at the end as one edit, long lines kept in pieces,
    // without moving the view or the cursor unless the cursor was at the
    // end with the end in view. Returns the appended text with CR LF breaks.
    QString Append(const QString& text);
    // Replaces the whole text with `text`, long lines kept in pieces; the
    // cursor goes to the start.
    void Replace(const QString& text);
    // The length of the text as handed over, a line break counting one.
    qsizetype TextLength() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // True when an edit at the cursor may need a long line cut anew.
    bool MayCut() const;
    // Runs `edit` on the text cursor and cuts the lines it touched, as one
    // step of undo.
    void EditAtCursor(const std::function<void(QTextCursor&)>& edit);
    // Makes the edit of a key that types, deletes or breaks a line; false
    // for any other key.
    bool EditAtCursor(const QKeyEvent& event);
    // Moves the cursor over a join where `event` deletes one character, so
    // it deletes a character of the text.
    void BeforeDelete(const QKeyEvent& event);
    // After `event` moved the cursor one character onto the other side of a
    // join only, moves it one character more.
    void AfterMove(const QKeyEvent& event, int before);
    // The width the box wraps its rows at, in pixels.
    double RowWidth() const;
};

} // namespace kestivo::ui
