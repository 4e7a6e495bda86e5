// The input box Text8 and the hand-over of its text to the decoder.
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace kestivo::ui {

// Copies the editor's text into `out` with every line break as CR LF, the
// form the decoder splits at. The editor reports breaks as LF (and a pasted
// text may carry U+2028 / U+2029); each becomes CR LF. `out` is reused from
// call to call, so a steady text size allocates nothing.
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
