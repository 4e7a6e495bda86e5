// The input box Text8 and the hand-over of its text to the decoder.
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace kestivo::ui {

// Copies the editor's text into `out` in the form the decoder splits at,
// through the line rule that every source of text shares (HandOverLineBreaks):
// the editor's paragraph and line separators, and any CR or LF, become CR LF;
// a leading byte order mark goes. `out` is reused from call to call, so a
// steady text size allocates nothing.
void ToCrLfText(const QString& text, std::u16string& out);

// A multi-line box that takes text typed or pasted, never dropped.
class InputTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InputTextBox(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace kestivo::ui
