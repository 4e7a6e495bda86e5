// How the input box lays out its lines.
#pragma once

#include <QPlainTextDocumentLayout>

namespace kestivo::ui {

// The plain-text layout, except that a long line being edited keeps its
// shaped glyphs after it is laid out: drawing it and placing the cursor then
// reuse them instead of shaping the whole line again at every keystroke.
// One line at a time holds them.
class InputDocumentLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    int keptBlock_ = -1; // number of the line whose glyphs are kept
};

} // namespace kestivo::ui
