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
// - An edit that removes text after text was added (the first BackSpace
//   after typing, typing over a selection) keeps the text before it as a
//   version of the pass, handed over with the pass's next write: one
//   version per removal, not per keystroke, and at most
//   kMaxVersionsPerPass of them waiting.
// - An empty box is never archived. Emptying the box by deleting its last
//   character ends the pass; an archived pass keeps the text it had before
//   the removal began (already archived as it stood, or written now).
// - Undoing an edit that replaced the whole text (select all, Delete, then
//   Undo) brings the text of the pass it ended back: that pass continues,
//   with its row and time, instead of a new pass of the same text.
// - So does undoing a typing over the whole text (select all, type, then
//   Undo), and what was typed over it is taken back: never archived, or its
//   row deleted, unless it kept earlier texts of its own (it was edited
//   beyond typing on), in which case it stays a pass as it stood before
//   the undo. A redo types it again, a new pass.
#pragma once

#include "kestivo/archive/box_edit.h"
#include "kestivo/archive/live_line_times.h"
#include "kestivo/archive/pass_snapshot.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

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
    // The text as read from the archive, when `text` is put into the box in
    // its place (a restored version); empty: `text` is the archived text.
    std::optional<QString> archivedText;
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
    // edits update the archived one. A pass whose archivedText is set (an
    // earlier version put back) is written with `text` at once, the text
    // it replaces kept as a version. Later writes find the row as read
    // here, or another station changed it (ArchiveWriter::PassConflict).
    void Continue(const ArchivedPass& pass);
    // Call before the window puts `pass` (a file read in, say: key, source,
    // time and text set) into the box, and do not report that edit: the
    // current pass is archived and ended, `pass` is handed to the writer now
    // and becomes the current pass, so later edits update it.
    void Take(const PassSnapshot& pass);
    // Hands the current pass to the writer now if it changed since it was
    // last handed over (the window then waits for the writer's Flush).
    void Flush();
    // The current pass's row was deleted: the pass ends without being
    // archived again. The box keeps its text; an edit of it begins a new
    // pass.
    void Forget();
    // The archived row of the current pass (once the writer said so, or the
    // pass continues one); 0 when there is none yet.
    qint64 ArchivedId() const { return archivedId_; }

    // The pass as it would be archived now; key 0 when there is none.
    PassSnapshot Snapshot() const;
    bool HasPass() const { return key_ != 0; }
    // Whether the text changed since it was last handed to the writer.
    bool Unarchived() const { return dirty_; }

private:
    // A pass ended by an edit that replaced its whole text, as it stood.
    struct Ended {
        PassKey key = 0;
        qint64 archivedId = 0;
        QDateTime receivedUtc;
        PassSource source = PassSource::Typed;
        QString text;
        QList<QDateTime> lineArrivals;
        // The pass begun by the edit that ended this one (what was typed
        // over it), until it is ended in turn.
        PassKey next = 0;
    };
    // The pass that typed over the ended one, ended by an edit that may be
    // the undo bringing the ended one back: as it stood before that edit,
    // archived or taken back once the box shows which it was.
    struct TypedOver {
        PassSnapshot pass;
        bool dirty = false;       // changed since it was last handed over
        bool handedOver = false;  // a version went to the writer
        bool keptEarlier = false; // it kept an earlier text of its own
    };

    void Begin(PassSource source, const QDateTime& receivedUtc);
    void End(bool archive);
    // The edit emptied the box.
    void Emptied();
    void ArchiveNow();
    // Keeps the text before this edit as an earlier text when it removes
    // after an addition.
    void KeepEarlier(const BoxEdit& edit);
    // The pass just begun continues the ended one when the box holds its
    // text again (an undo).
    void ResolveResume();
    // The pass held as typed over ends as it stood (not an undo).
    void KeepTypedOver();
    // Hands the held pass over if it changed since; whether it ever was.
    bool SubmitTypedOver(TypedOver& over);
    void Submit(PassSnapshot pass);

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
    bool handedOver_ = false;     // a version of the pass went to the writer
    bool addedSinceKept_ = false; // text was added since an earlier text was kept
    QList<EarlierText> earlier_;  // kept since the last hand-over
    std::optional<QString> seenText_;
    std::optional<QString> reopens_; // a file's text as read (PassSnapshot::reopens)
    std::optional<Ended> ended_;
    std::optional<TypedOver> typedOver_;
    bool keptEarlier_ = false;     // the current pass kept an earlier text
    bool resumeCandidate_ = false; // the pass begun may be the ended one
    QTimer resumeCheck_;
};

} // namespace kestivo::archive
