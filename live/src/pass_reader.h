// The bytes of the pass being followed: how far they were read, their last
// bytes, and their text. Both the file follower and the fldigi client read a
// buffer that only grows while the pass lasts; the last bytes read tell
// whether the buffer still holds what was read (a file truncated and written
// again, fldigi restarted and grown past the old length).
#pragma once

#include "kestivo/utf.h"

#include <QByteArray>
#include <QString>

namespace kestivo::live {

class PassReader {
public:
    // The most bytes kept to compare with the buffer before the position.
    static constexpr qsizetype kTailSize = 64;

    // A new pass from position 0.
    void reset();
    // Bytes read so far.
    qint64 position() const { return position_; }
    // The last `count` bytes read (count at most kTailSize and position()).
    QByteArray tail(qsizetype count) const { return tail_.right(count); }
    // How many of the last bytes read can be compared.
    qsizetype tailSize() const { return tail_.size(); }
    // Takes the bytes that follow the position and gives their text, which
    // is empty while a UTF-8 sequence waits for its rest. A byte order mark
    // at the start of the pass is dropped.
    QString take(const QByteArray& bytes);
    // Ends the pass: a UTF-8 sequence left unfinished becomes U+FFFD.
    QString finish();

private:
    QString toText(const std::u16string& text);

    qint64 position_ = 0;
    QByteArray tail_;
    Utf8StreamDecoder decoder_;
    bool textBegun_ = false;
};

} // namespace kestivo::live
