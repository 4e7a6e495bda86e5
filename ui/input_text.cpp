#include "input_text.h"

#include "input_layout.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <QTextDocument>

namespace kestivo::ui {

void ToCrLfText(const QString& text, std::u16string& out) {
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    const auto size = static_cast<std::size_t>(text.size());
    out.clear();
    out.reserve(size + size / 8 + 16);
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = src[i];
        if (c == u'\n' || c == u'\u2028' || c == u'\u2029') {
            out.append(src + start, i - start);
            out.append(u"\r\n", 2);
            start = i + 1;
        }
    }
    out.append(src + start, size - start);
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
