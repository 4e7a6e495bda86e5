#include "kestivo/archive/current_pass.h"

#include "kestivo/archive/archive_writer.h"

namespace kestivo::archive {

CurrentPass::CurrentPass(ArchiveWriter* writer, BoxText boxText, QObject* parent)
    : QObject(parent), writer_(writer), boxText_(std::move(boxText)), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(kArchiveDelay);
    connect(&timer_, &QTimer::timeout, this, &CurrentPass::ArchiveNow);
}

void CurrentPass::Edited(const BoxEdit& edit) {
    begunByLastEdit_ = false;
    // The whole earlier text went at once: selected and typed over, pasted
    // over or deleted. Deleting a last single character is ordinary typing.
    const bool replacesAll = length_ > 0 && edit.position == 0 && edit.removed >= length_ &&
                             (edit.added > 0 || edit.removed > 1);
    if (replacesAll)
        End(true);
    length_ = edit.length;
    if (length_ == 0) {
        End(false);
        return;
    }
    if (key_ == 0) {
        Begin(PassSource::Typed, QDateTime::currentDateTimeUtc());
        begunByLastEdit_ = true;
    }
    dirty_ = true;
    if (!timer_.isActive())
        timer_.start();
}

void CurrentPass::Recounted(qsizetype length) {
    length_ = length;
}

void CurrentPass::Arrived(const QString& piece, const QDateTime& utc, PassSource source) {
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
}

void CurrentPass::End(bool archive) {
    if (archive)
        ArchiveNow();
    timer_.stop();
    key_ = 0;
    archivedId_ = 0;
    audioPath_.clear();
    length_ = 0;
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
    length_ = EditorLength(pass.text);
    live_.Restore(pass.text, pass.lineArrivals);
}

void CurrentPass::Take(const PassSnapshot& pass) {
    End(true);
    if (pass.text.isEmpty())
        return;
    key_ = pass.key;
    archivedId_ = pass.archivedId;
    source_ = pass.source;
    receivedUtc_ = pass.receivedUtc;
    audioPath_ = pass.audioPath;
    length_ = EditorLength(pass.text);
    live_.Restore(pass.text, pass.lineArrivals);
    if (writer_ != nullptr)
        writer_->Submit(pass);
}

void CurrentPass::Flush() {
    ArchiveNow();
}

void CurrentPass::ArchiveNow() {
    timer_.stop();
    if (key_ == 0 || !dirty_)
        return;
    dirty_ = false;
    if (writer_ == nullptr)
        return;
    PassSnapshot pass = Snapshot();
    if (!pass.text.isEmpty())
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
    pass.audioPath = audioPath_;
    return pass;
}

} // namespace kestivo::archive
