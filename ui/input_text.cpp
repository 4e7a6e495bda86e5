#include "input_text.h"

#include "input_layout.h"
#include "kestivo/line_breaks.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <QTextDocument>

namespace kestivo::ui {

void ToCrLfText(const QString& text, std::u16string& out) {
    HandOverLineBreaks(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
        out);
}

InputTextBox::InputTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // Long lines wrap at the box width wherever the width ends: looking for
    // a space to break at re-reads a whole long line at every keystroke, and
    // a line without spaces would still have to break anywhere. The layout
    // keeps what it shaped of the long line being edited.
    auto* text = new QTextDocument(this);
    text->setDocumentLayout(new InputDocumentLayout(text));
    setDocument(text);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setTabChangesFocus(true);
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
