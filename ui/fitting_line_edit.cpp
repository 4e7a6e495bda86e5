/*
 * Keeps a line edit's text readable from its start. On every text change, resize and outside font
 * change, Fit measures the text against the room inside the frame and switches to the condensed
 * face of the given font when that face is narrower. regular_ remembers the given font, and
 * applying_ stops Fit's own setFont from being taken as a newly given font.
 */
#include "fitting_line_edit.h"

#include "kestivo/ui/fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace kestivo::ui {
namespace {

// A line edit keeps this many pixels free on each side of its text, and one
// more for the cursor after it.
constexpr int kLineEditInnerMargin = 2;
constexpr int kCursorRoom = 1;

} // namespace

FittingLineEdit::FittingLineEdit(QWidget* parent) : QLineEdit(parent), regular_(font()) {
    connect(this, &QLineEdit::textChanged, this, &FittingLineEdit::Fit);
}

int FittingLineEdit::TextRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    // Example: contents 100 pixels wide leave 100 - 4 - 1 = 95 pixels.
    return contents.width() - 2 * kLineEditInnerMargin - kCursorRoom;
}

int FittingLineEdit::TextWidth(const QFont& font) const {
    // Rounded to whole pixels so it can be compared with TextRoom.
    return static_cast<int>(std::lround(QFontMetricsF(font).horizontalAdvance(text())));
}

void FittingLineEdit::Fit() {
    const int room = TextRoom();
    QFont chosen = regular_;
    if (TextWidth(regular_) > room) {
        const QFont condensed = CondensedFace(regular_);
        // The condensed face is taken only when it measures narrower; otherwise the regular font
        // stays.
        if (TextWidth(condensed) < TextWidth(regular_))
            chosen = condensed;
    }
    if (font() != chosen) {
        applying_ = true;
        setFont(chosen);
        applying_ = false;
    }
    // The tooltip is cleared whenever the chosen font fits.
    setToolTip(TextWidth(chosen) > room ? text() : QString());
    // Moving the cursor to 0 scrolls the view back to the first character.
    setCursorPosition(0);
}

void FittingLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // Without the applying_ check, Fit's own switch to the condensed face would be stored as the
    // regular font.
    if (event->type() == QEvent::FontChange && !applying_) {
        regular_ = font();
        Fit();
    }
}

void FittingLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    Fit();
}

} // namespace kestivo::ui
