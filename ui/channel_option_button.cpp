/*
 * A radio button whose arrow keys move the focus to the next or previous enabled button of the
 * same class and parent, and click it. It walks the focus chain and wraps around. Other keys go to
 * QRadioButton.
 */
#include "kestivo/ui/channel_option_button.h"

#include <QKeyEvent>

namespace kestivo::ui {

ChannelOptionButton* ChannelOptionButton::Neighbour(bool forward) const {
    // The focus chain is the tab order, closed into a ring.
    for (QWidget* w = forward ? nextInFocusChain() : previousInFocusChain(); w != this;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        auto* button = qobject_cast<ChannelOptionButton*>(w);
        if (button != nullptr && button->parentWidget() == parentWidget() && button->isEnabled())
            return button;
    }
    // When no other enabled sibling is found, the button itself is returned, and the arrow clicks
    // it again.
    return const_cast<ChannelOptionButton*>(this);
}

void ChannelOptionButton::keyPressEvent(QKeyEvent* event) {
    bool forward = false;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        forward = true;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        break;
    default:
        QRadioButton::keyPressEvent(event);
        return;
    }
    ChannelOptionButton* next = Neighbour(forward);
    // Tab and Backtab reasons tell the new button the focus arrived as if by the tab order.
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    next->click();
    event->accept();
}

} // namespace kestivo::ui
