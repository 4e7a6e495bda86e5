// The current pass: the text of the input box, archived by itself. The
// window reports every edit of the box and calls Flush on every way out; the
// text itself is read from the box only when a pass is handed to the writer,
// so typing costs nothing here.
//
// - An edit starts a pass when there is none; the pass is archived at most
//   ArchiveDelay after its first edit that is not yet archived (so also at
//   most that long after the last one), and again after later edits.
// - An edit that replaces the whole text (all of it selected, then typed
//   over, pasted over or deleted) ends the pass: it is archived as it stood
//   before that edit, and the new text, if any, is a new pass.
// - New Pass ends the pass the same way.
// - An empty box is never archived. Emptying the box by deleting its last
//   character ends the pass; what it held when last archived stays.
#pragma once

#include "kestivo/archive/box_edit.h"
#include "kestivo/archive/live_line_times.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kestivo::archive {

class ArchiveWriter;

// A pass read back from the archive, to be continued in the box.
struct ArchivedPass {
    qint64 id = 0;
    QDateTime receivedUtc;
    QString station;
    QString satellite;
    PassSource source = PassSource::Typed;
    QString text;                  // CR LF line breaks
    QList<QDateTime> lineArrivals; // by line number; invalid: not live
};

class CurrentPass : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kArchiveDelay{2000};
    // The box's whole text with CR LF line breaks.
    using BoxText = std::function<QString()>;

    // Passes go to `writer`; without one (no archive) nothing is archived
    // and the rules still hold.
    CurrentPass(ArchiveWriter* writer, BoxText boxText, QObject* parent = nullptr);
    void SetArchiveDelay(std::chrono::milliseconds delay) { timer_.setInterval(delay); }

    // The box changed. Call it while `boxText` still gives the text before
    // the edit (the editor's contentsChange comes before the window reads
    // the new text): an edit that replaces everything archives that text.
    void Edited(const BoxEdit& edit);
    // The box changed how it holds its text, not the text (a long line cut
    // into pieces anew): only the editor's count of it is now `length`.
    void Recounted(qsizetype length);
    // A live source appended `piece` (CR LF breaks) to the box, which now
    // holds it (after Edited for that edit): its lines arrived at `utc` from
    // `source`, which becomes the pass's source; a pass that began with the
    // piece began at `utc`.
    void Arrived(const QString& piece, const QDateTime& utc, PassSource source);
    // The current pass (one a live source began) is being recorded into
    // `path`: archived with it, at most ArchiveDelay from now.
    void SetAudio(const QString& path);
    // File > New Pass: archives the current pass now and ends it; the window
    // then empties the box (that edit finds no pass to end).
    void NewPass();
    // Call before the window puts an archived pass into the box, and do not
    // report that edit: the current pass is archived and ended, and later
    // edits update the archived one.
    void Continue(const ArchivedPass& pass);
    // Call before the window puts `pass` (a file read in, say: key, source,
    // time and text set) into the box, and do not report that edit: the
    // current pass is archived and ended, `pass` is handed to the writer now
    // and becomes the current pass, so later edits update it.
    void Take(const PassSnapshot& pass);
    // Hands the current pass to the writer now if it changed since it was
    // last handed over (the window then waits for the writer's Flush).
    void Flush();

    // The pass as it would be archived now; key 0 when there is none.
    PassSnapshot Snapshot() const;
    bool HasPass() const { return key_ != 0; }
    // Whether the text changed since it was last handed to the writer.
    bool Unarchived() const { return dirty_; }

private:
    void Begin(PassSource source, const QDateTime& receivedUtc);
    void End(bool archive);
    void ArchiveNow();

    ArchiveWriter* writer_;
    BoxText boxText_;
    QTimer timer_;
    PassKey key_ = 0;
    qint64 archivedId_ = 0;
    QDateTime receivedUtc_;
    QString audioPath_;
    PassSource source_ = PassSource::Typed;
    qsizetype length_ = 0; // the box's length as the editor counts it
    bool begunByLastEdit_ = false;
    LiveLineTimes live_;
    bool dirty_ = false;
};

} // namespace kestivo::archive
