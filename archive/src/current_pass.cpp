#include "kestivo/archive/current_pass.h"

#include "kestivo/archive/archive_writer.h"

namespace kestivo::archive {

CurrentPass::CurrentPass(ArchiveWriter* writer, QObject* parent)
    : QObject(parent), writer_(writer), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(kArchiveDelay);
    connect(&timer_, &QTimer::timeout, this, &CurrentPass::ArchiveNow);
}

void CurrentPass::Edited(const BoxEdit& edit) {
    Apply(edit);
}

void CurrentPass::Arrived(const BoxEdit& edit, const QDateTime& utc, PassSource source) {
    const bool started = key_ == 0;
    Apply(edit);
    if (key_ == 0)
        return;
    if (started)
        receivedUtc_ = utc; // the pass began with its first live line
    source_ = source;
    live_.Arrived(edit, utc);
}

void CurrentPass::Apply(const BoxEdit& edit) {
    if (edit.text == text_)
        return; // the box shows what the pass holds (a pass put back, say)
    // The whole earlier text went at once: selected and typed over, pasted
    // over or deleted. Deleting a last single character is ordinary typing.
    const bool replacesAll = editorLength_ > 0 && edit.position == 0 &&
                             edit.removed >= editorLength_ && (edit.added > 0 || edit.removed > 1);
    if (replacesAll)
        End(true);
    if (edit.text.isEmpty()) {
        End(false);
        return;
    }
    if (key_ == 0)
        Begin(PassSource::Typed, QDateTime::currentDateTimeUtc());
    text_ = edit.text;
    editorLength_ = EditorLength(text_);
    dirty_ = true;
    if (!timer_.isActive())
        timer_.start();
}

void CurrentPass::Begin(PassSource source, const QDateTime& receivedUtc) {
    key_ = NewPassKey();
    archivedId_ = 0;
    source_ = source;
    receivedUtc_ = receivedUtc;
    live_.Clear();
}

void CurrentPass::End(bool archive) {
    if (archive)
        ArchiveNow();
    timer_.stop();
    key_ = 0;
    archivedId_ = 0;
    text_.clear();
    editorLength_ = 0;
    live_.Clear();
    dirty_ = false;
}

void CurrentPass::NewPass() {
    End(true);
}

void CurrentPass::Continue(const ArchivedPass& pass) {
    End(true);
    Begin(pass.source, pass.receivedUtc);
    archivedId_ = pass.id;
    text_ = pass.text;
    editorLength_ = EditorLength(text_);
    live_.Restore(pass.text, pass.lineArrivals);
}

void CurrentPass::Flush() {
    ArchiveNow();
}

void CurrentPass::ArchiveNow() {
    timer_.stop();
    if (key_ == 0 || !dirty_ || text_.isEmpty())
        return;
    dirty_ = false;
    if (writer_ != nullptr)
        writer_->Submit(Snapshot());
}

PassSnapshot CurrentPass::Snapshot() const {
    PassSnapshot pass;
    if (key_ == 0)
        return pass;
    pass.key = key_;
    pass.archivedId = archivedId_;
    pass.receivedUtc = receivedUtc_;
    pass.source = source_;
    pass.text = text_;
    pass.lineArrivals = live_.LineArrivals(text_);
    return pass;
}

} // namespace kestivo::archive
