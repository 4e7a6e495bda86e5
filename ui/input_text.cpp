#include "input_text.h"

#include "input_long_lines.h"
#include "kestivo/line_breaks.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

namespace kestivo::ui {

void ToCrLfText(const QString& text, std::u16string& out) {
    HandOverLineBreaks(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
        out);
}

InputTextBox::InputTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // Long lines wrap at the box width wherever the width ends: looking for
    // a space to break at re-reads a whole long line at every keystroke, and
    // a line without spaces would still have to break anywhere.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setTabChangesFocus(true);
}

void InputTextBox::HandOver(std::u16string& out) const {
    HandOverInput(*document(), out);
}

QString InputTextBox::Append(const QString& text) {
    const QTextCursor view = textCursor();
    // The operator follows the end while the cursor is there and the view
    // shows it (a box not shown has no view to keep); scrolling away or
    // putting the cursor elsewhere stops that.
    const bool cursorAtEnd = view.atEnd() && !view.hasSelection() &&
                             (!isVisible() || viewport()->rect().intersects(cursorRect(view)));
    const int anchor = view.anchor();
    const int position = view.position();
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    const int start = end.position();
    end.insertText(text);
    // Cursors follow the joins that the cut adds or removes before them:
    // where the piece begins, and the operator's selection.
    QTextCursor pieceStart(document());
    pieceStart.setPosition(start);
    QTextCursor kept(document());
    kept.setPosition(anchor);
    QTextCursor keptEnd(document());
    keptEnd.setPosition(position);
    QTextCursor step(document());
    CutEditedLines(step, start, end.position(), RowWidth());

    if (cursorAtEnd) {
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
    } else {
        kept.setPosition(keptEnd.position(), QTextCursor::KeepAnchor);
        setTextCursor(kept);
        verticalScrollBar()->setValue(top);
        horizontalScrollBar()->setValue(left);
    }
    pieceStart.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // A long line the box holds in pieces is one line of the text.
    return WithoutJoins(pieceStart, pieceStart.selectedText())
        .replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

void InputTextBox::Replace(const QString& text) {
    setPlainText(text);
    QTextCursor step(document());
    CutEditedLines(step, 0, document()->characterCount() - 1, RowWidth());
    moveCursor(QTextCursor::Start);
}

qsizetype InputTextBox::TextLength() const {
    const int count = document()->characterCount() - 1;
    return count - JoinsIn(*document(), 0, count);
}

double InputTextBox::RowWidth() const {
    // The plain-text layout wraps at the viewport's width less the margins.
    if (lineWrapMode() == QPlainTextEdit::NoWrap)
        return 0;
    return viewport()->width() - 2 * document()->documentMargin();
}

bool InputTextBox::MayCut() const {
    // Only an edit in a piece followed by another, an edit over more than
    // one block or a piece grown to the size where it is cut can need a cut.
    const QTextCursor cursor = textCursor();
    const QTextDocument& text = *document();
    const QTextBlock block = text.findBlock(cursor.selectionStart());
    return block != text.findBlock(cursor.selectionEnd()) || ContinuesLine(block) ||
           ContinuesLine(block.next()) || block.length() >= 2 * kPieceLength - 8;
}

void InputTextBox::EditAtCursor(const std::function<void(QTextCursor&)>& edit) {
    // The edit and its cuts make one step of undo. The document reports the
    // edit and then, when a line was cut anew, the cut.
    QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    cursor.beginEditBlock();
    edit(cursor);
    cursor.endEditBlock();
    QTextCursor step(document());
    CutEditedLines(step, std::min(from, cursor.position()), cursor.position(), RowWidth());
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool InputTextBox::EditAtCursor(const QKeyEvent& event) {
    std::function<void(QTextCursor&)> edit;
    const QString text = event.text();
    const bool plainKey = (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (event.key() == Qt::Key_Backspace && plainKey)
        edit = [](QTextCursor& c) { c.deletePreviousChar(); };
    else if (event.matches(QKeySequence::Delete))
        edit = [](QTextCursor& c) { c.deleteChar(); };
    else if (event.matches(QKeySequence::InsertParagraphSeparator))
        edit = [](QTextCursor& c) { c.insertBlock(); };
    else if (event.matches(QKeySequence::InsertLineSeparator))
        edit = [](QTextCursor& c) { c.insertText(QString(QChar::LineSeparator)); };
    else if (event.matches(QKeySequence::Cut) && textCursor().hasSelection()) {
        copy();
        edit = [](QTextCursor& c) { c.removeSelectedText(); };
    } else if (plainKey && !text.isEmpty() && text.at(0).isPrint())
        edit = [text](QTextCursor& c) { c.insertText(text); };
    else
        return false;
    EditAtCursor(edit);
    return true;
}

void InputTextBox::BeforeDelete(const QKeyEvent& event) {
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    const bool back = event.key() == Qt::Key_Backspace &&
                      (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (back && cursor.atBlockStart() && ContinuesLine(cursor.block())) {
        cursor.movePosition(QTextCursor::PreviousCharacter);
        setTextCursor(cursor);
    } else if (event.matches(QKeySequence::Delete) && cursor.atBlockEnd() &&
               ContinuesLine(cursor.block().next())) {
        cursor.movePosition(QTextCursor::NextCharacter);
        setTextCursor(cursor);
    }
}

void InputTextBox::AfterMove(const QKeyEvent& event, int before) {
    const bool select = event.matches(QKeySequence::SelectNextChar) ||
                        event.matches(QKeySequence::SelectPreviousChar);
    const bool next = select ? event.matches(QKeySequence::SelectNextChar)
                             : event.matches(QKeySequence::MoveToNextChar);
    const bool previous = select ? event.matches(QKeySequence::SelectPreviousChar)
                                 : event.matches(QKeySequence::MoveToPreviousChar);
    QTextCursor cursor = textCursor();
    const auto mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    if (next && cursor.position() == before + 1 && cursor.atBlockStart() &&
        ContinuesLine(cursor.block()))
        cursor.movePosition(QTextCursor::NextCharacter, mode);
    else if (previous && cursor.position() == before - 1 && cursor.atBlockEnd() &&
             ContinuesLine(cursor.block().next()))
        cursor.movePosition(QTextCursor::PreviousCharacter, mode);
    else
        return;
    setTextCursor(cursor);
}

void InputTextBox::keyPressEvent(QKeyEvent* event) {
    BeforeDelete(*event);
    const int before = textCursor().position();
    // Where the edit may cut a long line, the box makes it itself; the
    // editor makes any other edit and moves the cursor.
    if (!isReadOnly() && MayCut() && EditAtCursor(*event))
        event->accept();
    else
        QPlainTextEdit::keyPressEvent(event);
    AfterMove(*event, before);
}

void InputTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const int from = textCursor().selectionStart();
    QPlainTextEdit::inputMethodEvent(event);
    if (event->commitString().isEmpty())
        return;
    const int to = textCursor().position();
    QTextCursor step(document());
    CutEditedLines(step, std::min(from, to), to, RowWidth());
}

void InputTextBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    EditAtCursor([&text](QTextCursor& c) { c.insertText(text); });
}

QMimeData* InputTextBox::createMimeDataFromSelection() const {
    QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
    const QString text = data->text();
    QString joined = WithoutJoins(textCursor(), text);
    if (joined.size() == text.size())
        return data;
    delete data;
    auto* plain = new QMimeData;
    plain->setText(joined);
    return plain;
}

void InputTextBox::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}
void InputTextBox::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
}
void InputTextBox::dropEvent(QDropEvent* event) {
    event->ignore();
}

} // namespace kestivo::ui
