/*
 * Decodes the bytes of a pass as one UTF-8 stream, counting them and keeping their last kTailSize
 * bytes, and drops a byte order mark only at the start of the text.
 */
#include "pass_reader.h"

#include <string_view>

namespace kestivo::live {

void PassReader::reset() {
    *this = PassReader();
}

QString PassReader::take(const QByteArray& bytes) {
    position_ += bytes.size();
    // After 10 bytes are taken with 64 already kept, the tail holds the 54 newest old bytes
    // followed by the 10 new ones.
    tail_ = bytes.size() >= kTailSize ? bytes.right(kTailSize) : (tail_ + bytes).right(kTailSize);
    std::u16string text(Utf8StreamDecoder::MaxUnits(static_cast<std::size_t>(bytes.size())), u'\0');
    text.resize(decoder_.Feed(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), text));
    return toText(text);
}

QString PassReader::finish() {
    std::u16string text(1, u'\0');
    text.resize(decoder_.Finish(text));
    return toText(text);
}

QString PassReader::toText(const std::u16string& text) {
    std::u16string_view view = text;
    // textBegun_ is set by the first non-empty text, so an empty take, made while a sequence waits
    // for its rest, does not use up the check.
    if (!textBegun_ && !view.empty()) {
        textBegun_ = true;
        if (view.front() == u'\uFEFF')
            view.remove_prefix(1); // byte order mark written by some editors
    }
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace kestivo::live
