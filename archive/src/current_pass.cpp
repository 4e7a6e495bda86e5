#include "kestivo/archive/current_pass.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_versions.h"

#include <utility>

namespace kestivo::archive {

CurrentPass::CurrentPass(ArchiveWriter* writer, BoxText boxText, QObject* parent)
    : QObject(parent), writer_(writer), boxText_(std::move(boxText)), timer_(this),
      resumeCheck_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(kArchiveDelay);
    connect(&timer_, &QTimer::timeout, this, &CurrentPass::ArchiveNow);
    // The box holds the edit's text once the event loop runs again.
    resumeCheck_.setSingleShot(true);
    resumeCheck_.setInterval(0);
    connect(&resumeCheck_, &QTimer::timeout, this, &CurrentPass::ResolveResume);
    if (writer_ != nullptr)
        connect(writer_, &ArchiveWriter::PassArchived, this, [this](PassKey key, qint64 id) {
            if (key == key_ && key != 0)
                archivedId_ = id;
            if (ended_ && key == ended_->key)
                ended_->archivedId = id;
        });
}

void CurrentPass::Edited(const BoxEdit& edit) {
    ResolveResume();
    begunByLastEdit_ = false;
    // The whole earlier text went at once: selected and typed over, pasted
    // over or deleted. Deleting a last single character is ordinary typing.
    const bool replacesAll = length_ > 0 && edit.position == 0 && edit.removed >= length_ &&
                             (edit.added > 0 || edit.removed > 1);
    bool endedNow = false;
    if (replacesAll) {
        // The pass that typed over the ended one replaced by text as long as
        // that one's: maybe the undo that brings it back, which the box
        // shows once it holds the new text. Until then this pass is held,
        // neither archived nor dropped.
        const bool mayBeUndo = key_ != 0 && ended_ && ended_->next == key_ &&
                               edit.length == EditorLength(ended_->text);
        if (mayBeUndo) {
            typedOver_ = TypedOver{Snapshot(), dirty_, handedOver_, keptEarlier_};
        } else {
            const QString text = boxText_();
            ArchiveNow();
            if (key_ != 0 && handedOver_) {
                ended_ =
                    Ended{key_, archivedId_, receivedUtc_, source_, text, live_.LineArrivals(text)};
                endedNow = true;
            }
        }
        End(false);
    } else if (key_ != 0) {
        KeepEarlier(edit);
    }
    const bool wasEmpty = length_ == 0;
    length_ = edit.length;
    if (length_ == 0) {
        Emptied();
        return;
    }
    if (key_ == 0) {
        Begin(PassSource::Typed, QDateTime::currentDateTimeUtc());
        begunByLastEdit_ = true;
        if (endedNow)
            ended_->next = key_;
        // The whole text of an ended pass back in the box at once, into the
        // empty box or over what was typed over it: an undo.
        resumeCandidate_ = ended_ && (wasEmpty || typedOver_) && edit.position == 0 &&
                           edit.length == EditorLength(ended_->text);
        if (resumeCandidate_)
            resumeCheck_.start();
    }
    if (edit.added > 0)
        addedSinceKept_ = true;
    dirty_ = true;
    if (!timer_.isActive())
        timer_.start();
}

void CurrentPass::KeepEarlier(const BoxEdit& edit) {
    if (edit.removed <= 0 || !addedSinceKept_)
        return;
    addedSinceKept_ = false;
    keptEarlier_ = true;
    earlier_.append(EarlierText{boxText_(), VersionReason::Edit});
    while (earlier_.size() > kMaxVersionsPerPass)
        earlier_.removeFirst();
}

void CurrentPass::ResolveResume() {
    if (!resumeCandidate_)
        return;
    resumeCandidate_ = false;
    resumeCheck_.stop();
    if (!ended_ || key_ == 0 || boxText_() != ended_->text) {
        KeepTypedOver();
        return;
    }
    // The ended pass goes on; the one begun by the undo never was, and
    // what the undo took away is taken back from the archive too, unless it
    // was edited beyond typing on: then it stays a pass, as it stood.
    if (std::optional<TypedOver> over = std::exchange(typedOver_, std::nullopt)) {
        if (over->keptEarlier)
            SubmitTypedOver(*over);
        else if (over->handedOver && writer_ != nullptr)
            writer_->Withdraw(over->pass.key);
    }
    const Ended ended = *std::exchange(ended_, std::nullopt);
    key_ = ended.key;
    archivedId_ = ended.archivedId;
    receivedUtc_ = ended.receivedUtc;
    source_ = ended.source;
    live_.Restore(ended.text, ended.lineArrivals);
    handedOver_ = true;
    dirty_ = false;
    timer_.stop();
}

void CurrentPass::KeepTypedOver() {
    if (!typedOver_)
        return;
    // No undo after all: the pass typed over the ended one ends as it stood,
    // archived like any pass whose whole text is replaced, and is the pass
    // an undo may bring back now.
    TypedOver over = *std::exchange(typedOver_, std::nullopt);
    if (!SubmitTypedOver(over))
        return;
    const PassSnapshot& pass = over.pass;
    ended_ = Ended{pass.key,    pass.archivedId, pass.receivedUtc,
                   pass.source, pass.text,       pass.lineArrivals,
                   key_};
}

bool CurrentPass::SubmitTypedOver(TypedOver& over) {
    if (over.dirty && !over.pass.text.isEmpty()) {
        over.dirty = false;
        over.handedOver = true;
        if (writer_ != nullptr)
            writer_->Submit(over.pass);
    }
    return over.handedOver;
}

void CurrentPass::Recounted(qsizetype length) {
    length_ = length;
}

void CurrentPass::Arrived(const QString& piece, const QDateTime& utc, PassSource source) {
    ResolveResume();
    if (key_ == 0)
        return;
    if (begunByLastEdit_)
        receivedUtc_ = utc;
    source_ = source;
    live_.Arrived(boxText_(), piece, utc);
}

void CurrentPass::SetAudio(const QString& path) {
    if (key_ == 0 || path == audioPath_)
        return;
    audioPath_ = path;
    dirty_ = true;
    if (!timer_.isActive())
        timer_.start();
}

void CurrentPass::Begin(PassSource source, const QDateTime& receivedUtc) {
    key_ = NewPassKey();
    audioPath_.clear();
    archivedId_ = 0;
    source_ = source;
    receivedUtc_ = receivedUtc;
    live_.Clear();
    handedOver_ = false;
    addedSinceKept_ = true;
    keptEarlier_ = false;
    earlier_.clear();
    seenText_.reset();
    reopens_.reset();
}

void CurrentPass::End(bool archive) {
    resumeCandidate_ = false;
    resumeCheck_.stop();
    if (archive)
        ArchiveNow();
    timer_.stop();
    key_ = 0;
    archivedId_ = 0;
    audioPath_.clear();
    length_ = 0;
    live_.Clear();
    dirty_ = false;
    handedOver_ = false;
    keptEarlier_ = false;
    earlier_.clear();
    seenText_.reset();
    reopens_.reset();
}

void CurrentPass::Emptied() {
    // An archived pass emptied before the text its removal began with was
    // handed over keeps that text: the row holds what the box held then.
    if (key_ != 0 && handedOver_ && !earlier_.isEmpty()) {
        PassSnapshot pass = Snapshot();
        pass.text = earlier_.takeLast().text;
        pass.lineArrivals = live_.LineArrivals(pass.text);
        pass.earlierTexts = std::exchange(earlier_, {});
        Submit(std::move(pass));
    }
    End(false);
}

void CurrentPass::NewPass() {
    ResolveResume();
    ArchiveNow();
    End(false);
}

void CurrentPass::Forget() {
    KeepTypedOver();
    const qsizetype length = length_;
    timer_.stop();
    earlier_.clear();
    dirty_ = false;
    End(false);
    length_ = length; // the box keeps its text
    ended_.reset();
}

void CurrentPass::Continue(const ArchivedPass& pass) {
    ResolveResume();
    ArchiveNow();
    End(false);
    Begin(pass.source, pass.receivedUtc);
    archivedId_ = pass.id;
    handedOver_ = true;
    seenText_ = pass.archivedText.value_or(pass.text);
    length_ = EditorLength(pass.text);
    live_.Restore(pass.text, pass.lineArrivals);
    if (pass.archivedText) {
        // A restored version: it is the pass's text at once, and the text
        // it replaces a version of its own. (The box is given the text
        // after this call.)
        PassSnapshot restored = Snapshot();
        restored.text = pass.text;
        restored.lineArrivals = pass.lineArrivals;
        restored.earlierTexts = {EarlierText{*pass.archivedText, VersionReason::Restore}};
        Submit(std::move(restored));
    }
}

void CurrentPass::Take(const PassSnapshot& pass) {
    ResolveResume();
    ArchiveNow();
    End(false);
    if (pass.text.isEmpty())
        return;
    key_ = pass.key;
    archivedId_ = pass.archivedId;
    source_ = pass.source;
    receivedUtc_ = pass.receivedUtc;
    audioPath_ = pass.audioPath;
    length_ = EditorLength(pass.text);
    live_.Restore(pass.text, pass.lineArrivals);
    addedSinceKept_ = true;
    seenText_ = pass.seenText;
    reopens_ = pass.reopens;
    Submit(pass);
}

void CurrentPass::Flush() {
    ResolveResume();
    ArchiveNow();
}

void CurrentPass::ArchiveNow() {
    timer_.stop();
    if (key_ == 0 || !dirty_)
        return;
    dirty_ = false;
    PassSnapshot pass = Snapshot();
    if (!pass.text.isEmpty()) {
        earlier_.clear();
        Submit(std::move(pass));
    }
}

void CurrentPass::Submit(PassSnapshot pass) {
    handedOver_ = true;
    if (writer_ != nullptr)
        writer_->Submit(pass);
}

PassSnapshot CurrentPass::Snapshot() const {
    PassSnapshot pass;
    if (key_ == 0)
        return pass;
    pass.key = key_;
    pass.archivedId = archivedId_;
    pass.receivedUtc = receivedUtc_;
    pass.source = source_;
    pass.text = boxText_();
    pass.lineArrivals = live_.LineArrivals(pass.text);
    pass.earlierTexts = earlier_;
    pass.seenText = seenText_;
    pass.reopens = reopens_;
    pass.audioPath = audioPath_;
    return pass;
}

} // namespace kestivo::archive
