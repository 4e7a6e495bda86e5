// The Receiver window fitted onto the main window: File > "Receiver..." in
// the windows section opens it (or raises it when open), and it watches the
// audio feed of whatever source is followed. Connect the follow controller's
// SourceChanged to SourceChanged here; a source without audio (a file,
// fldigi) or none at all leaves the window saying "Not listening" until one
// with audio begins.
#pragma once

#include "kestivo/audio_feed.h"
#include <QObject>
#include <QPointer>

class QAction;

namespace kestivo::live {
class TextSource;
}

namespace kestivo::ui {

class ReceiverWindow;
class WindowFace;

class Receiver : public QObject {
    Q_OBJECT
public:
    static Receiver* Install(WindowFace& face);
    explicit Receiver(WindowFace& face, QObject* parent = nullptr);
    ~Receiver() override;

    // The followed source changed (null: following stopped).
    void SourceChanged(kestivo::live::TextSource* source);
    // File > Receiver...: shows the window, made when first needed.
    void Show();
    // The window while it is open, else null.
    ReceiverWindow* Window() const;

private:
    WindowFace& face_;
    QPointer<live::AudioFeed> feed_;
    QPointer<ReceiverWindow> window_;
};

} // namespace kestivo::ui
