#include "kestivo/fldigi_rx_text.h"

#include "pass_reader.h"

#include <algorithm>
#include <vector>

namespace kestivo::live {
namespace {

bool IsLineFeed(char b) {
    return b == '\n' || b == '\r';
}

// Spaces and line feeds: what a re-wrap changes.
bool IsLayout(char b) {
    return b == ' ' || IsLineFeed(b);
}

} // namespace

FldigiRxText::FldigiRxText() : utf8_(std::make_unique<PassReader>()) {}

FldigiRxText::~FldigiRxText() = default;

void FldigiRxText::reset() {
    utf8_->reset();
    position_ = 0;
    contentEnd_ = 0;
    contentCount_ = 0;
    tail_.clear();
    spacesSinceContent_ = 0;
    afterSpace_ = true;
}

qint64 FldigiRxText::checkFrom(qint64 length) const {
    return std::max<qint64>(0, std::min(position_, length) - kWindow);
}

qsizetype FldigiRxText::findReadEnd(qint64 start, const QByteArray& bytes) const {
    if (contentCount_ == 0)
        return 0;
    std::vector<qsizetype> at; // where each character of `bytes` stands
    at.reserve(static_cast<std::size_t>(bytes.size()));
    QByteArray content;
    content.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!IsLayout(bytes[i])) {
            at.push_back(i);
            content += bytes[i];
        }
    }
    if (start == 0) {
        // From fldigi's first byte the characters read are the first ones.
        if (content.size() < contentCount_ ||
            content.mid(contentCount_ - tail_.size(), tail_.size()) != tail_)
            return -1;
        return at[static_cast<std::size_t>(contentCount_ - 1)] + 1;
    }
    // A re-wrap only adds line feeds before the read position or turns
    // spaces into them: the characters read end where they ended or a
    // little later. Of several places that hold them, that one is taken.
    qsizetype after = -1;
    qsizetype before = -1;
    for (qsizetype from = content.indexOf(tail_); from >= 0;
         from = content.indexOf(tail_, from + 1)) {
        const qsizetype end = at[static_cast<std::size_t>(from + tail_.size() - 1)] + 1;
        if (start + end >= contentEnd_) {
            after = end;
            break;
        }
        before = end;
    }
    return after >= 0 ? after : before;
}

std::optional<QString> FldigiRxText::take(qint64 start, const QByteArray& bytes) {
    const qsizetype readEnd = findReadEnd(start, bytes);
    if (readEnd < 0)
        return std::nullopt;
    // The spaces given out after the last character may stand behind it
    // again, or have become a line feed: they are not given out twice.
    int given = spacesSinceContent_;
    QByteArray kept;
    kept.reserve(bytes.size() - readEnd);
    for (qsizetype i = readEnd; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (given > 0 && b == ' ') {
            --given;
            continue;
        }
        if (!IsLayout(b))
            given = 0;
        keep(b, start + i, kept);
    }
    position_ = start + bytes.size();
    return utf8_->take(kept);
}

void FldigiRxText::keep(char b, qint64 at, QByteArray& out) {
    if (IsLineFeed(b)) {
        if (afterSpace_)
            return;
        b = ' ';
    }
    out += b;
    if (b == ' ') {
        ++spacesSinceContent_;
        afterSpace_ = true;
        return;
    }
    ++contentCount_;
    tail_ += b;
    if (tail_.size() > kTailSize)
        tail_.remove(0, tail_.size() - kTailSize);
    contentEnd_ = at + 1;
    spacesSinceContent_ = 0;
    afterSpace_ = false;
}

QString FldigiRxText::finish() {
    return utf8_->finish();
}

} // namespace kestivo::live
