// Following a live source from the window: the File menu's "Follow File..."
// and "Follow fldigi" items (checkable, one source at a time, choosing the
// checked one stops), and the way received text reaches the input box.
//
// Received text goes through the line maker, then is appended at the end of
// the box as an edit (the box's change decodes and refreshes as typing does),
// without moving the operator's view or cursor unless the cursor was at the
// end. A new pass replaces the box's text. The status line shows the source's
// status. The window only hands over its box, status line and File menu.
#pragma once

#include "kestivo/line_maker.h"
#include "kestivo/text_source.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kestivo::ui {

class FollowController : public QObject {
    Q_OBJECT
public:
    // Puts the two items into `fileMenu` before `before` (Exit).
    FollowController(QPlainTextEdit& box, QLineEdit& statusLine, QMenu& fileMenu, QAction* before,
                     QObject* parent = nullptr);
    ~FollowController() override;

    // Follows the file at `path`, or fldigi at `address` (HOST:PORT; empty:
    // the FLDIGI setting, else 127.0.0.1:7362). False with the status line
    // saying why when the address cannot be read.
    void FollowFile(const QString& path);
    bool FollowFldigi(const QString& address);
    void Stop();

    // The source being followed, or null.
    live::TextSource* Source() const { return source_.get(); }
    // The kind of the current pass ("follow", "fldigi") and the arrival time
    // of each piece of text received in it, for whoever archives the pass.
    struct Arrival {
        QDateTime receivedUtc;
        int boxEnd = 0; // length of the box's text after the piece went in
    };
    QString PassKind() const { return passKind_; }
    const std::vector<Arrival>& Arrivals() const { return arrivals_; }

    // The FLDIGI value of conf.ini, read at start-up by the caller.
    void SetFldigiSetting(const QString& address) { fldigiSetting_ = address; }

private:
    void Follow(std::unique_ptr<live::TextSource> source, QAction* item);
    void OnNewPass(const QString& text);
    void OnText(const QString& text);
    void AppendAtEnd(const QString& text);
    void ChooseFile();
    void UpdateChecks(QAction* checked);

    QPlainTextEdit& box_;
    QLineEdit& statusLine_;
    QAction* followFile_ = nullptr;
    QAction* followFldigi_ = nullptr;
    std::unique_ptr<live::TextSource> source_;
    LineMaker lines_;
    std::u16string made_;
    QString fldigiSetting_;
    QString passKind_;
    std::vector<Arrival> arrivals_;
};

} // namespace kestivo::ui
