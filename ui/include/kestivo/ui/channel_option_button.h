// The option button of one channel, Option1(i).
#pragma once

#include <QRadioButton>

namespace kestivo::ui {

// An option button that a click always selects, even when it already is; the
// panel clears the other buttons itself. The buttons sharing a container form
// one group: the arrow keys move the selection within it, Up and Left to the
// previous button in tab order, Down and Right to the next one (wrapping
// round), and the button reached is clicked, as a mouse click would.
class ChannelOptionButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }
    // The whole control reacts to the mouse, not just its indicator and text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The next (or previous) button of the group in tab order; this button
    // itself when it is alone.
    ChannelOptionButton* Neighbour(bool forward) const;
};

} // namespace kestivo::ui
