/*
 * Puts a Receiver entry in the Windows menu and shows a single top-level ReceiverWindow on demand,
 * handing it the audio feed of the current text source. The feed is kept in feed_ even while no
 * window exists, so a window built later by Show gets it straight away; Show builds a new window
 * whenever window_ is empty.
 */
#include "kestivo/ui/receiver.h"

#include "kestivo/ui/receiver_window.h"
#include "kestivo/ui/window_face.h"

#include "kestivo/audio_feed.h"
#include "kestivo/text_source.h"

#include <QAction>

namespace kestivo::ui {

Receiver* Receiver::Install(WindowFace& face) {
    // The face is both the menu host and the Qt parent, so the Receiver is deleted along with it.
    return new Receiver(face, &face);
}

Receiver::Receiver(WindowFace& face, QObject* parent) : QObject(parent), face_(face) {
    QAction* item = face_.AddMenuItem(MenuSection::Windows, QStringLiteral("&Receiver..."),
                                      QStringLiteral("MenuFileReceiver"));
    connect(item, &QAction::triggered, this, &Receiver::Show);
}

Receiver::~Receiver() {
    // The window is built without a Qt parent, so nothing else deletes it.
    delete window_.data();
}

ReceiverWindow* Receiver::Window() const {
    return window_;
}

void Receiver::SourceChanged(live::TextSource* source) {
    // A null source leaves no feed, and the window then shows "Not listening".
    feed_ = source != nullptr ? source->audioFeed() : nullptr;
    if (window_)
        window_->SetFeed(feed_);
}

void Receiver::Show() {
    if (!window_) {
        // A window of its own (no parent): it closes for good, and a closed
        // one costs nothing while listening goes on.
        window_ = new ReceiverWindow;
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->SetFeed(feed_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace kestivo::ui
