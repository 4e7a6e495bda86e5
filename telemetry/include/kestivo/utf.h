// UTF-8 <-> UTF-16 for the command-line tools; invalid input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kestivo {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-8 that arrives in pieces (a file that grows, a network reply). A
// sequence cut between two pieces waits for its rest instead of becoming
// U+FFFD, so decoding piece by piece gives exactly what Utf8ToUtf16 gives for
// the whole.
class Utf8StreamDecoder {
public:
    // Appends the text of `bytes` to `out`; the bytes of a sequence that may
    // still be completed by the next piece wait (at most three).
    void Decode(std::string_view bytes, std::u16string& out);
    // Ends the stream: a sequence left unfinished becomes U+FFFD. The decoder
    // is then ready for a new stream.
    void Finish(std::u16string& out);
    // Bytes waiting for the rest of their sequence.
    std::size_t Waiting() const { return waiting_.size(); }

private:
    std::string waiting_;
};

} // namespace kestivo
