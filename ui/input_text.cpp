#include "input_text.h"

#include "kestivo/line_breaks.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>

namespace kestivo::ui {

void ToCrLfText(const QString& text, std::u16string& out) {
    HandOverLineBreaks(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
        out);
}

InputTextBox::InputTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
